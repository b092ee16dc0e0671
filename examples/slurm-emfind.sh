#!/usr/bin/env bash
# Searches a mass list as a Slurm array job: task i of n searches the i-th of n blocks of
# lines into OUTDIR/part-<i>.tsv; once the array has ended, "merge" prints the parts in
# order under one header, byte for byte what one "emfind --format=tsv OPTIONS MASSES" prints.
#
#   sbatch --array=0-7 slurm-emfind.sh search MASSES OUTDIR [emfind options]
#   slurm-emfind.sh merge OUTDIR > all.tsv
#
# Each task searches its block on the cores Slurm gave it (emfind -j). Needs emfind on the
# PATH of the nodes and MASSES and OUTDIR on a shared file system.
#SBATCH --job-name=emfind
#SBATCH --cpus-per-task=2
set -euo pipefail

case ${1:-} in
search)
  masses=$2 outdir=$3
  shift 3
  task=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))
  tasks=${SLURM_ARRAY_TASK_COUNT:?run as an array job: sbatch --array=0-N}
  # The lines up to the first empty line, where emfind's list ends, in blocks of equal size.
  lines=$(sed -e '/^\r\{0,1\}$/,$d' -- "$masses" | wc -l)
  block=$(((lines + tasks - 1) / tasks))
  first=$((task * block + 1))
  last=$((first + block - 1))
  mkdir -p "$outdir"
  part=$(printf '%s/part-%05d.tsv' "$outdir" "$task")
  sed -e '/^\r\{0,1\}$/,$d' -- "$masses" | sed -n "${first},${last}p" |
    emfind --format=tsv -j "${SLURM_CPUS_PER_TASK:-1}" "$@" - >"$part.tmp"
  mv "$part.tmp" "$part"
  ;;
merge)
  outdir=$2
  parts=("$outdir"/part-*.tsv)
  head -n 1 "${parts[0]}"
  for part in "${parts[@]}"; do
    tail -n +2 "$part"
  done
  ;;
*)
  echo "usage: sbatch --array=0-N $0 search MASSES OUTDIR [emfind options] | $0 merge OUTDIR" >&2
  exit 2
  ;;
esac
