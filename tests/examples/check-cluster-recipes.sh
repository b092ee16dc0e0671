#!/usr/bin/env bash
# The recipes of examples/ that split a list of inputs across processes: GNU parallel on
# this machine, and the split and merge of the Slurm array job over a mass list or a list
# of spectra files (run here task by task, without Slurm). Each merged output must be byte
# for byte the single process's.
#
#   check-cluster-recipes.sh BINDIR SOURCE_ROOT
set -euo pipefail
bindir=$(cd "$1" && pwd)
root=$(cd "$2" && pwd)
export PATH="$bindir:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
same() {  # name expected actual
  if cmp -s "$2" "$3"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $1: the merged output differs from the single run"
    diff "$2" "$3" | head -n 10 || true
  fi
}

# 10,000 masses of compositions, with comments among them, ended by an empty line and lines
# that are not read; narrow ranges keep each search short.
awk 'BEGIN { for (i = 1; i <= 10000; i++) { if (i % 997 == 0) print "; comment " i;
             c = 1 + i % 12; h = (i * 7) % 25; n = i % 4; o = int(i / 7) % 5;
             printf "m%d %.4f\n", i, 12 * c + 1.0078250321 * h + 14.0030740052 * n + 15.9949146221 * o + (i % 5) / 1000 }
             print ""; print "after 1" }' >"$work/masses.txt"
options=(-C0-12 -H0-24 -N0-3 -O0-4 -t 2)
emfind --format=tsv "${options[@]}" "$work/masses.txt" >"$work/single.tsv"
[ "$(wc -l <"$work/single.tsv")" -gt 2000 ] || { echo "FAIL: too few candidates to compare"; exit 1; }

LINES_PER_JOB=700 JOBS=3 bash "$root/examples/parallel-emfind.sh" "$work/masses.txt" "${options[@]}" \
  >"$work/parallel.tsv"
same "GNU parallel" "$work/single.tsv" "$work/parallel.tsv"

# The same list as JSON Lines, read with jq: same objects but for the milliseconds.
emfind --format=json "${options[@]}" "$work/masses.txt" | jq -c 'del(.elapsed_ms)' >"$work/single.json"
parallel --will-cite --pipe --keep-order -N 900 emfind --format=json "${options[@]}" - \
  < <(sed -e '/^$/,$d' "$work/masses.txt") | jq -c 'del(.elapsed_ms)' >"$work/parallel.json"
same "GNU parallel, JSON" "$work/single.json" "$work/parallel.json"

# Seven tasks of a Slurm array with ids 3..9, run one after the other.
for id in 3 4 5 6 7 8 9; do
  SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_MIN=3 SLURM_ARRAY_TASK_COUNT=7 SLURM_CPUS_PER_TASK=2 \
    bash "$root/examples/slurm-emfind.sh" search "$work/masses.txt" "$work/parts" "${options[@]}"
done
bash "$root/examples/slurm-emfind.sh" merge "$work/parts" >"$work/slurm.tsv"
same "Slurm array split and merge" "$work/single.tsv" "$work/slurm.tsv"

# Small lists split over arrays as Slurm numbers their tasks (IDS), each merge against one run.
small_array() {  # NAME LIST "IDS" [emfind options]
  local name=$1 list=$2 id
  local -a ids
  read -r -a ids <<<"$3"
  shift 3
  emfind --format=tsv "$@" "$list" >"$work/$name.single" 2>/dev/null || true
  for id in "${ids[@]}"; do
    SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_MIN=${ids[0]} SLURM_ARRAY_TASK_MAX=${ids[-1]} \
      SLURM_ARRAY_TASK_COUNT=${#ids[@]} SLURM_ARRAY_TASK_STEP=$((${#ids[@]} > 1 ? ids[1] - ids[0] : 1)) \
      bash "$root/examples/slurm-emfind.sh" search "$list" "$work/$name.parts" "$@" 2>/dev/null || true
  done
  bash "$root/examples/slurm-emfind.sh" merge "$work/$name.parts" >"$work/$name.merged" 2>&1 || true
  same "Slurm array, $name" "$work/$name.single" "$work/$name.merged"
}
printf 'a 180.0634\nb 194.0804\nc 162.1157' >"$work/no-line-end.txt"
small_array "last line without its line end" "$work/no-line-end.txt" "0 1" -t 2
small_array "ids with a step" "$work/no-line-end.txt" "4 6 8" -t 2
# A merge while a task of the three has left no part (running, or failed) prints nothing and
# fails; so does one after a task whose emfind was killed (k: it prints a header and dies).
mkdir -p "$work/killed"
printf '#!/bin/sh\nprintf "label\\tmeasured\\n"\nkill -9 $$\n' >"$work/killed/emfind"
chmod +x "$work/killed/emfind"
for ran in "0 2" "0 1" "0 1k 2"; do
  rm -rf "$work/partial"
  for id in $ran; do
    bin=$PATH
    [ "${id%k}" = "$id" ] || bin=$work/killed:$PATH
    PATH=$bin SLURM_ARRAY_TASK_ID=${id%k} SLURM_ARRAY_TASK_COUNT=3 \
      bash "$root/examples/slurm-emfind.sh" search "$work/no-line-end.txt" "$work/partial" -t 2 2>/dev/null || true
  done
  if bash "$root/examples/slurm-emfind.sh" merge "$work/partial" >"$work/partial.tsv" 2>/dev/null || [ -s "$work/partial.tsv" ]; then
    failed=$((failed + 1))
    echo "FAIL Slurm merge with tasks $ran of 0-2 done: taken for the whole"
  else
    passed=$((passed + 1))
  fi
done

# Small lists through GNU parallel: output and status those of one run.
small_parallel() {  # NAME LIST LINES_PER_JOB [emfind options]
  local name=$1 list=$2 lines=$3 want=0 got=0
  shift 3
  emfind --format=tsv "$@" "$list" >"$work/$name.single" 2>/dev/null || want=$?
  LINES_PER_JOB=$lines bash "$root/examples/parallel-emfind.sh" "$list" "$@" >"$work/$name.merged" 2>/dev/null || got=$?
  same "GNU parallel, $name" "$work/$name.single" "$work/$name.merged"
  [ "$got" = "$want" ] || { failed=$((failed + 1)); echo "FAIL GNU parallel, $name: status $got, one run's $want"; }
}
printf 'a 180.0634\nb 97.0528x\nc 162.1157\nd xx\n' >"$work/two-bad.txt"
small_parallel "an option with spaces" "$work/no-line-end.txt" 1 -t 2 "--elements=C H N O"
small_parallel "bad lines in two blocks" "$work/two-bad.txt" 2 -t 2

# The merge of spectra parts on its own: each part's numbers move on by the spectra of the
# parts before it, whether they had rows, none, or no header at all (a task without files).
mkdir -p "$work/numbered"
part() {  # NAME COUNT ROWS
  printf '%s' "$3" >"$work/numbered/part-$1.tsv"
  echo "$2" >"$work/numbered/part-$1.count"
}
part 00000 0 ""
part 00001 3 $'title\tspectrum\tformula\nx\t1\tCH4\ny\t3\tH2O\ny\t3\tHO\n'
part 00002 2 $'title\tspectrum\tformula\n'
part 00003 4 $'title\tspectrum\tformula\nz\t2\tC2H6\nw\t4\tNH3\n'
part 00004 1 $'title\tspectrum\tformula\nv\t1\tCO2\n'
printf 'title\tspectrum\tformula\nx\t1\tCH4\ny\t3\tH2O\ny\t3\tHO\nz\t7\tC2H6\nw\t9\tNH3\nv\t10\tCO2\n' \
  >"$work/numbered.expected"
bash "$root/examples/slurm-emfind.sh" merge "$work/numbered" >"$work/numbered.tsv"
same "spectra numbered over the parts" "$work/numbered.expected" "$work/numbered.tsv"

# Spectra files split over five tasks, the last with none.
bash "$root/tests/examples/make-spectra-list.sh" "$work" "$root"
mapfile -t spectra <"$work/spectra.txt"
# Each entry counted as its reader opens it.
count=$(bash "$root/examples/slurm-emfind.sh" count "${spectra[@]}")
if [ "$count" = 20 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL spectra counted: $count, not 20"; fi
# Read whole: grep -q would leave emfind writing into a closed pipe, and pipefail would
# take its SIGPIPE for the answer.
if emfind --help 2>&1 | grep -c -e '--spectra' >/dev/null; then
  options=(--top=3)
  emfind --format=tsv "${spectra[@]/#/--spectra=}" "${options[@]}" >"$work/single-spectra.tsv" 2>/dev/null || true
  [ "$(wc -l <"$work/single-spectra.tsv")" -gt 10 ] || { echo "FAIL: too few spectra rows to compare"; exit 1; }
  for id in 0 1 2 3 4; do
    SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_COUNT=5 \
      bash "$root/examples/slurm-emfind.sh" spectra "$work/spectra.txt" "$work/spectra-parts" "${options[@]}" 2>/dev/null || true
  done
  bash "$root/examples/slurm-emfind.sh" merge "$work/spectra-parts" >"$work/slurm-spectra.tsv"
  same "Slurm array over spectra files" "$work/single-spectra.tsv" "$work/slurm-spectra.tsv"

  # Odd files, each split from a record after it: the record's number in the merge is one
  # run's only if the task counted the entries before it as emfind numbers them.
  records=("$root"/tests/unit/spectra/data/massbank/*.txt)
  record=${records[0]}
  entry() {  # TITLE: an MGF entry of the record's precursor and peaks
    printf 'BEGIN IONS\nTITLE=%s\nPEPMASS=%s\n' "$1" "$(awk '/PRECURSOR_M\/Z/ { print $3 }' "$record")"
    awk '/^PK\$PEAK:/ { p = 1; next } /^\/\// { p = 0 } p { print $1, $2 }' "$record"
    printf 'END IONS\n'
  }
  odd=$work/odd
  mkdir -p "$odd/folder"
  { echo "# exported by a tool"; entry a; entry b; } >"$odd/comment.mgf"
  { printf '\357\273\277'; entry a; entry b; } >"$odd/bom.mgf"
  { entry a; entry b; } >"$odd/run=1 a.mgf"
  printf 'Name: a\nPrecursorMZ: 200\nNum Peaks: 1\n100 1\n\nName : b\nPrecursorMZ: 200\n\n100 1\n' >"$odd/keys.msp"
  cp "$odd/comment.mgf" "$odd/folder/B.MGF"
  entry c >"$odd/folder/a.mgf"
  echo "not spectra" >"$odd/folder/notes.dat"
  cd "$odd"  # names as the list gives them, relative ones too
  while IFS='|' read -r ending name; do  # the list's line end, and the odd file
    printf "%s$ending" "$name" "$record" >"$odd/list"
    emfind --format=tsv "--spectra=$name" "--spectra=$record" --top=1 </dev/null >"$odd/single.tsv" 2>/dev/null || true
    rm -rf "$odd/parts"
    for id in 0 1; do
      SLURM_ARRAY_TASK_ID=$id SLURM_ARRAY_TASK_COUNT=2 \
        bash "$root/examples/slurm-emfind.sh" spectra "$odd/list" "$odd/parts" --top=1 </dev/null 2>/dev/null || true
    done
    bash "$root/examples/slurm-emfind.sh" merge "$odd/parts" >"$odd/merged.tsv" 2>&1 || true
    same "Slurm array over spectra files, $name (list lines ending $ending)" "$odd/single.tsv" "$odd/merged.tsv"
  done <<'EOF'
\n|comment.mgf
\n|bom.mgf
\n|run=1 a.mgf
\n|keys.msp
\n|folder
\r\n|comment.mgf
EOF
  cd - >/dev/null
else
  echo "not run: the split of spectra files, until emfind reads spectra (--spectra)"
fi

# The batch screen fails when a program it runs fails, the first one too (its output piped).
mkdir -p "$work/failing"
printf '#!/bin/sh\necho "cannot run" >&2\nexit 1\n' >"$work/failing/emfind-count"
chmod +x "$work/failing/emfind-count"
if PATH="$work/failing:$PATH" sh "$root/examples/screen-masses.sh" >/dev/null 2>&1; then
  failed=$((failed + 1))
  echo "FAIL screen-masses.sh: ended with status 0 though emfind-count failed"
else
  passed=$((passed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
