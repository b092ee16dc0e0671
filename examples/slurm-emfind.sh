#!/usr/bin/env bash
# Runs emfind as a Slurm array job over a list of inputs: task i of n takes the i-th of n
# blocks of the list's lines and writes OUTDIR/part-<i>.tsv; once the array has ended,
# "merge" prints the parts in order under one header, byte for byte what one emfind run
# over the whole list prints with --format=tsv.
#
#   sbatch --array=0-7 slurm-emfind.sh search MASSES OUTDIR [emfind options]
#   sbatch --array=0-7 slurm-emfind.sh spectra FILES OUTDIR [emfind options]
#   slurm-emfind.sh merge OUTDIR > all.tsv
#   slurm-emfind.sh count FILE...    (the number of spectra the files hold)
#
# search: MASSES is a mass list as emfind reads it; the blocks are its lines up to the first
# empty line. spectra: FILES names one spectra file a line (MGF, MSP, MassBank, mzML), read
# as emfind --spectra reads them; each task also writes part-<i>.count, the number of spectra
# its files hold, so that merge can number the spectra over the whole list.
#
# Each task runs on the cores Slurm gave it (emfind -j). Needs emfind on the PATH of the
# nodes, and the list, its files and OUTDIR on a file system they share. The partition,
# account, time and CPUs of a task are sbatch's own options (see the README).
#SBATCH --job-name=emfind
#SBATCH --cpus-per-task=2
set -euo pipefail
# emfind's status: 1 when it skipped a bad line or spectrum and answered the rest, which
# stay in the part; the task then ends with that status once the part is in place.
status=0

# This task's block of LIST: the lines up to the first empty one, in blocks of equal size.
task_block() {  # LIST
  local task tasks lines block
  task=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))
  tasks=${SLURM_ARRAY_TASK_COUNT:?run as an array job: sbatch --array=0-N}
  # Counted by awk, not wc -l: a last line without its line end is a line all the same.
  lines=$(sed -e '/^\r\{0,1\}$/,$d' -- "$1" | awk 'END { print NR }')
  block=$(((lines + tasks - 1) / tasks))
  sed -e '/^\r\{0,1\}$/,$d' -- "$1" | sed -n "$((task * block + 1)),$(((task + 1) * block))p"
}

part_name() {  # OUTDIR
  printf '%s/part-%05d' "$1" $((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))
}

# The number of spectra in each FILE, counted by the line that opens an entry in its format
# (found as the readers find it, from the first line that is not blank): BEGIN IONS (MGF),
# Name: (MSP), ACCESSION: (MassBank), <spectrum (mzML). emfind --spectra numbers the entries
# of a run 1, 2, ... over its files in this order, those it skips for a fault too, so counting
# them needs no reading of their fields.
count_spectra() {  # FILE...
  local file
  for file in "$@"; do
    awk '{ line = toupper($0) }
         !format && line ~ /[^ \t\r]/ {
           format = line ~ /^[ \t]*<(\?XML|MZML)/ ? "mzml" : line ~ /^[ \t]*(BEGIN IONS|[A-Z_]+=)/ ? "mgf" : \
                    line ~ /^ACCESSION:/ ? "massbank" : "msp" }
         format == "mgf" && line ~ /^[ \t]*BEGIN IONS[ \t\r]*$/ { n++ }
         format == "msp" && line ~ /^NAME:/ { n++ }
         format == "massbank" && line ~ /^ACCESSION:/ { n++ }
         format == "mzml" { n += gsub(/<spectrum[ \t\r>]/, "&") + ($0 ~ /<spectrum\r?$/) }
         END { print n + 0 }' "$file"
  done | awk '{ n += $1 } END { print n + 0 }'
}

# Prints the parts in order under the first part's header. Where the parts carry counts
# (spectra), each part's "spectrum" column is moved on by the spectra of the parts before
# it, so that the numbers run over the whole list as in one run.
merge_parts() {  # OUTDIR
  local part offset=0 header=""
  for part in "$1"/part-*.tsv; do
    if [ -z "$header" ]; then
      header=$(head -n 1 "$part")
      [ -z "$header" ] || printf '%s\n' "$header"
    fi
    if [ -f "${part%.tsv}.count" ]; then
      awk -F '\t' -v OFS='\t' -v offset="$offset" '
        FNR == 1 { for (i = 1; i <= NF; i++) if ($i == "spectrum") column = i; next }
        column { $column += offset } { print }' "$part"
      offset=$((offset + $(cat "${part%.tsv}.count")))
    else
      tail -n +2 "$part"
    fi
  done
}

case ${1:-} in
search)
  masses=$2 outdir=$3
  shift 3
  mkdir -p "$outdir"
  part=$(part_name "$outdir")
  task_block "$masses" | emfind --format=tsv -j "${SLURM_CPUS_PER_TASK:-1}" "$@" - >"$part.tmp" || status=$?
  mv "$part.tmp" "$part.tsv"
  ;;
spectra)
  list=$2 outdir=$3
  shift 3
  mkdir -p "$outdir"
  part=$(part_name "$outdir")
  mapfile -t files < <(task_block "$list")
  if ((${#files[@]})); then
    emfind --format=tsv -j "${SLURM_CPUS_PER_TASK:-1}" "${files[@]/#/--spectra=}" "$@" >"$part.tmp" || status=$?
  else
    : >"$part.tmp"  # more tasks than files: nothing to read
  fi
  count_spectra "${files[@]}" >"$part.count"
  mv "$part.tmp" "$part.tsv"
  ;;
merge)
  merge_parts "$2"
  ;;
count)
  shift
  count_spectra "$@"
  ;;
*)
  echo "usage: sbatch --array=0-N $0 search MASSES OUTDIR [emfind options]" >&2
  echo "       sbatch --array=0-N $0 spectra FILES OUTDIR [emfind options]" >&2
  echo "       $0 merge OUTDIR | $0 count FILE..." >&2
  exit 2
  ;;
esac
exit "$status"
