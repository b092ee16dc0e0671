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

{
  # The header alone, from an empty list.
  emfind --format=tsv "$@" - </dev/null
  # The list ends at its first empty line, as emfind reads it; each block is a list of its own.
  sed -e '/^\r\{0,1\}$/,$d' -- "$masses" |
    parallel --will-cite --pipe --keep-order -N "${LINES_PER_JOB:-2000}" ${JOBS:+--jobs "$JOBS"} \
      emfind --format=tsv "$@" -
} | awk 'NR == 1 { header = $0; print; next } $0 != header'
