#!/bin/sh
# Every manual page must render without a single warning, both in mandoc's strict lint and in
# groff, which man uses to show the page.
# Usage: lint-man-pages.sh PAGE...
set -eu
status=0
for page in "$@"; do
  mandoc -Tlint "$page" || status=1
  warnings=$(groff -ww -z -man "$page" 2>&1) || status=1
  if [ -n "$warnings" ]; then
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
