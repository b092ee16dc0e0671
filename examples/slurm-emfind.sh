#!/usr/bin/env bash
# Runs emfind as a Slurm array job over a list of inputs: task i of n takes the i-th of n
# blocks of the list's lines and writes OUTDIR/part-<i>.tsv; once the array has ended,
# "merge" prints the parts in order under one header, byte for byte what one emfind run
# over the whole list prints with --format=tsv. It prints nothing and fails while a task's
# part is missing (the task still runs, failed, or was killed); OUTDIR/tasks tells it n.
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

# Puts this task's part in place, unless emfind did not run or was killed (a status past 1):
# its output, empty or cut short, would pass for the part, and merge must miss it instead.
publish() {  # PART
  if ((status > 1)); then
    rm -f "$1.tmp"
    echo "slurm-emfind: emfind ended with status $status; no part written" >&2
    exit "$status"
  fi
  mv "$1.tmp" "$1.tsv"
}

# This task's place in the array, 0 to the number of tasks less one; the ids of an array with
# a step (--array=0-30:10) go by that step. An id off the range (a list, --array=1,4,6) would
# take the block of another task and leave one unread, so it is refused.
task_index() {
  local offset=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0})) step=${SLURM_ARRAY_TASK_STEP:-1}
  local tasks=${SLURM_ARRAY_TASK_COUNT:?run as an array job: sbatch --array=0-N}
  if ((step < 1 || offset % step != 0 || offset / step >= tasks)); then
    echo "slurm-emfind: task $SLURM_ARRAY_TASK_ID is not in the range of its array: give --array as 0-N or 0-N:STEP" >&2
    return 2
  fi
  echo $((offset / step))
}

# Readies OUTDIR for this task: the number of tasks noted for merge, and no part of an
# earlier run left in this task's place should it fail. A LIST that cannot be read ends the
# task without a part, rather than with an empty one that merge would take as done.
start_task() {  # LIST OUTDIR
  [ -f "$1" ] && [ -r "$1" ] || { echo "slurm-emfind: $1 cannot be read" >&2; exit 2; }
  shift
  mkdir -p "$1"
  printf '%s\n' "$SLURM_ARRAY_TASK_COUNT" >"$(part_name "$1").tasks"
  mv -f "$(part_name "$1").tasks" "$1/tasks"
  rm -f "$(part_name "$1").tsv" "$(part_name "$1").count"
}

# This task's block of LIST: the lines up to the first empty one, in blocks of equal size.
task_block() {  # LIST
  local task=$index tasks=$SLURM_ARRAY_TASK_COUNT lines block
  # Counted by awk, not wc -l: a last line without its line end is a line all the same.
  lines=$(sed -e '/^\r\{0,1\}$/,$d' -- "$1" | awk 'END { print NR }')
  block=$(((lines + tasks - 1) / tasks))
  sed -e '/^\r\{0,1\}$/,$d' -- "$1" | sed -n "$((task * block + 1)),$(((task + 1) * block))p"
}

part_name() {  # OUTDIR
  printf '%s/part-%05d' "$1" "$index"
}

# The number of spectra in each FILE, found as emfind's readers find their entries, from the
# first line that is neither blank nor a # comment (a byte-order mark before it left out):
# BEGIN IONS (MGF), a record's first line up to // (MassBank), an entry's first line up to a
# blank line or a Name: after peaks (MSP), <spectrum (mzML). emfind --spectra numbers the
# entries of a run 1, 2, ... over its files in this order, those it skips for a fault too, so
# counting them needs no reading of their fields. A folder counts as emfind reads one: its
# .mgf, .msp, .txt and .mzml files in byte order; a file that cannot be read counts none.
count_spectra() {  # FILE...
  local file entry name LC_ALL=C
  local -a files
  for file in "$@"; do
    if [ -d "$file" ]; then
      files=()
      for entry in "$file"/* "$file"/.*; do
        name=${entry##*/}
        case ${name,,} in
        .mgf | .msp | .txt | .mzml) ;;
        *.mgf | *.msp | *.txt | *.mzml) [ -f "$entry" ] && files+=("$entry") ;;
        esac
      done
      ((${#files[@]} == 0)) || printf '%s\n' "${files[@]}" | sort | while IFS= read -r entry; do count_spectra "$entry"; done
      continue
    fi
    # Read through a redirection: awk takes a name with "=" for an assignment.
    { awk '{ text = $0 }
         NR == 1 { sub(/^\357\273\277/, "", text) }
         { sub(/^[ \t\r\f\v]+/, "", text); sub(/[ \t\r\f\v]+$/, "", text); upper = toupper(text) }
         !format && text != "" && text !~ /^#/ {
           colon = index(text, ":"); equals = index(text, "=")
           format = text ~ /^<(\?xml|mzML|indexedmzML)/ ? "mzml" : upper ~ /^BEGIN IONS/ ? "mgf" : \
                    text ~ /^ACCESSION:/ ? "massbank" : colon > 1 && (!equals || colon < equals) ? "msp" : \
                    equals > 1 ? "mgf" : "none" }
         format == "mgf" && upper == "BEGIN IONS" { n++ }
         format == "massbank" && text == "//" { open = 0; next }
         format == "massbank" && text != "" {
           if (open && accession && $0 ~ /^ACCESSION:/) open = 0
           if (!open) { n++; open = 1; accession = 0 }
           if ($0 ~ /^ACCESSION:/) accession = 1 }
         format == "msp" && text == "" { open = 0; next }
         format == "msp" {
           peaks = text ~ /^[0-9.]/
           if (open && peak && !peaks && upper ~ /^NAME[ \t]*:/) open = 0
           if (!open) { n++; open = 1; peak = 0 }
           if (peaks) peak = 1 }
         format == "mzml" { n += gsub(/<spectrum[ \t\r>]/, "&") + ($0 ~ /<spectrum\r?$/) }
         END { print n + 0 }' <"$file"; } 2>/dev/null || echo 0
  done | awk '{ n += $1 } END { print n + 0 }'
}

# Prints the parts in order under the first part's header. Where the parts carry counts
# (spectra), each part's "spectrum" column is moved on by the spectra of the parts before
# it, so that the numbers run over the whole list as in one run. Nothing is printed unless
# every task's part is in: one still running, or failed, would lose its lines in silence.
merge_parts() {  # OUTDIR
  local part offset=0 header="" tasks="" i=0
  [ ! -f "$1/tasks" ] || tasks=$(cat "$1/tasks")
  for part in "$1"/part-*.tsv; do
    if [ "$part" != "$(printf '%s/part-%05d.tsv' "$1" "$i")" ]; then
      printf 'slurm-emfind: %s/part-%05d.tsv is missing: its task has not ended, or failed\n' "$1" "$i" >&2
      return 1
    fi
    i=$((i + 1))
  done
  if [ -n "$tasks" ] && [ "$i" -ne "$tasks" ]; then
    if [ "$i" -lt "$tasks" ]; then
      printf 'slurm-emfind: %s/part-%05d.tsv is missing: its task has not ended, or failed\n' "$1" "$i" >&2
    else
      echo "slurm-emfind: $1 holds $i parts, its array $tasks tasks: parts of another run are there" >&2
    fi
    return 1
  fi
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
  index=$(task_index)
  start_task "$masses" "$outdir"
  part=$(part_name "$outdir")
  task_block "$masses" | emfind --format=tsv -j "${SLURM_CPUS_PER_TASK:-1}" "$@" - >"$part.tmp" || status=$?
  publish "$part"
  ;;
spectra)
  list=$2 outdir=$3
  shift 3
  index=$(task_index)
  start_task "$list" "$outdir"
  part=$(part_name "$outdir")
  block=$(task_block "$list")
  files=()
  [ -z "$block" ] || mapfile -t files <<<"$block"
  files=("${files[@]%$'\r'}")  # a list written with CRLF line ends
  if ((${#files[@]})); then
    emfind --format=tsv -j "${SLURM_CPUS_PER_TASK:-1}" "${files[@]/#/--spectra=}" "$@" >"$part.tmp" || status=$?
  else
    : >"$part.tmp"  # more tasks than files: nothing to read
  fi
  count_spectra "${files[@]}" >"$part.count"
  publish "$part"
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
