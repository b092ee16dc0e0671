#!/usr/bin/env bash
# Searches a mass list in several processes at once with GNU parallel, on this machine or
# on others reached by ssh (parallel --sshlogin), and prints the TSV rows in the order of the
# list, byte for byte what one "emfind --format=tsv OPTIONS MASSES" prints.
#
#   parallel-emfind.sh MASSES [emfind options]
#
# LINES_PER_JOB lines go to each process (default 2000); JOBS processes run at once
# (default: one per core). The status is 1 when a process skipped a line. Needs emfind and
# GNU parallel on the PATH; each line number in a message counts from its block's start.
set -euo pipefail
masses=$1
shift
# The status of each process, for the run's own.
joblog=$(mktemp "${TMPDIR:-/tmp}/parallel-emfind.XXXXXX")
trap 'rm -f -- "$joblog"' EXIT

set +e
{
  # The header alone, from an empty list.
  emfind --format=tsv "$@" - </dev/null || exit
  # The list ends at its first empty line, as emfind reads it; each block is a list of its own.
  # -q: parallel hands each option to emfind as given, not to a shell that would split
  # "--elements=C H N O" or expand its characters.
  sed -e '/^\r\{0,1\}$/,$d' -- "$masses" |
    parallel --will-cite -q --pipe --keep-order -N "${LINES_PER_JOB:-2000}" ${JOBS:+--jobs "$JOBS"} \
      --joblog "$joblog" emfind --format=tsv "$@" -
} | awk 'NR == 1 { header = $0; print; next } $0 != header'
statuses=("${PIPESTATUS[@]}")
set -e
((statuses[1] == 0)) || exit "${statuses[1]}"
# parallel's status counts the processes that failed (1 to 101); the run's is theirs, as
# one emfind's would be: 1 for a skipped line however many blocks had one, and an emfind
# that could not run (127) or was killed shown as such.
if ((statuses[0] >= 1 && statuses[0] <= 101)); then
  exit "$(awk -F '\t' -v status="${statuses[0]}" '
    NR > 1 { s = $7 > 0 ? $7 : $8 > 0 ? 128 + $8 : 0; if (s > max) max = s }
    END { print (max > 0 ? max : status) }' "$joblog")"
fi
exit "${statuses[0]}"
