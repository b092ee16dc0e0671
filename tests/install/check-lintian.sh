#!/bin/sh
# Builds the Debian packages of a build folder and has lintian check them as Debian checks
# its archive: an error or a warning fails. Informational tags are shown, not counted: those
# left are about the compiler flags of this build (a distribution's build brings its own
# hardening flags), not about the packages.
# Usage: check-lintian.sh BUILD_DIR
set -eu
build=$1

command -v lintian >/dev/null || { echo "lintian not found: apt-get install lintian" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
status=0
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$work"/*.deb >"$work/lintian.txt" 2>&1 ||
  status=$?
# Root gets a notice that lintian need not run as root; the rest is what lintian found.
grep -v '^running with root privileges is not recommended!$' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || { echo "lintian: errors or warnings above (exit status $status)" >&2; exit 1; }
echo "lintian: no errors or warnings in $(cd "$work" && echo *.deb)"
