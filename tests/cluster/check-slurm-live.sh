#!/usr/bin/env bash
# Runs examples/slurm-emfind.sh as a real array job on a one-node Slurm that this script
# starts itself in a temporary folder: munged, slurmctld and slurmd on loopback ports that
# are free, no accounting. The merged output must be byte for byte one emfind run's. Every
# daemon started here is stopped on the way out, whatever the outcome; a watcher outside
# the test's process tree stops them too if the test itself is killed (a CTest timeout).
#
#   check-slurm-live.sh BINDIR SOURCE_ROOT
#
# Exits 77 (skipped) without Slurm and munge (Debian: slurm-wlm, munge) or without root,
# which slurmd needs to run the tasks as the submitting user. A run takes about 30 s.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"
self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")

# The processes of the cluster in WORK: those started with MASSTOOLS_SLURM_LIVE=WORK in
# their environment (the daemons, sbatch and the job's tasks), and those with a file open
# in WORK (slurmstepd, which writes its title over its environment, holds its socket there).
cluster_pids() {  # WORK
  {
    grep -lzxF "MASSTOOLS_SLURM_LIVE=$1" /proc/[0-9]*/environ
    find /proc/[0-9]*/fd -lname "$1/*"
  } 2>/dev/null | cut -d / -f 3 | sort -u
}

# Cancels the jobs and asks the controller to stop both Slurm daemons, then ends whatever
# of the cluster is left by its process id: TERM, then KILL, ten seconds apart.
stop_cluster() {  # WORK
  local work=$1 signal pids
  if [ -f "$work/slurm.conf" ]; then
    export SLURM_CONF=$work/slurm.conf
    timeout 10 scancel --user="$(id -u)" >/dev/null 2>&1 || true
    timeout 10 scontrol shutdown >/dev/null 2>&1 || true
  fi
  for signal in "" TERM KILL; do
    pids=$(cluster_pids "$work")
    # shellcheck disable=SC2086
    [ -z "$signal" ] || [ -z "$pids" ] || kill -s "$signal" $pids 2>/dev/null || true
    for _ in $(seq 20); do
      [ -n "$(cluster_pids "$work")" ] || return 0
      sleep 0.5
    done
  done
  return 1
}

if [ "${1:-}" = --watch ]; then  # --watch PID WORK: stop the cluster once PID has ended
  while kill -0 "$2" 2>/dev/null; do sleep 1; done
  stop_cluster "$3" || true
  rm -rf "$3"
  exit 0
fi

bindir=$(cd "$1" && pwd)
root=$(cd "$2" && pwd)
skip() {
  echo "SKIP: $*"
  exit 77
}
for program in munged slurmctld slurmd sbatch sinfo scontrol scancel; do
  command -v "$program" >/dev/null || skip "no $program here: install the Debian packages slurm-wlm and munge"
done
[ "$(id -u)" -eq 0 ] || skip "slurmd must run as root to start the tasks as their user"

work=$(mktemp -d)
chmod 700 "$work"
( setsid bash "$self" --watch $$ "$work" </dev/null >/dev/null 2>&1 & )
finish() {
  local status=$?
  if ! stop_cluster "$work"; then
    echo "FAIL: processes of the test cluster still run: $(cluster_pids "$work" | tr '\n' ' ')"
    status=1
  fi
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/*.log "$work"/*.out "$work"/logs/*; do
      [ -f "$log" ] && { echo "--- ${log#"$work"/}"; tail -n 20 "$log"; }
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
export SLURM_CONF=$work/slurm.conf
daemon() {  # LOG PROGRAM ARGS...: in the foreground of its own, outside our terminal
  local log=$1
  shift
  MASSTOOLS_SLURM_LIVE=$work "$@" </dev/null >>"$work/$log" 2>&1 &
}
wait_for() {  # SECONDS WHAT COMMAND...: until COMMAND succeeds
  local seconds=$1 what=$2
  shift 2
  for _ in $(seq $((seconds * 2))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  echo "FAIL: $what within $seconds s"
  exit 1
}

# Two ports nobody listens on, held together so that they differ.
read -r controller_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("", 0))
print(*(x.getsockname()[1] for x in s))')

mkdir -p "$work/state" "$work/spool" "$work/logs"
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
daemon munged.out munged --foreground --force --key-file="$work/munge.key" --socket="$work/munge.socket" \
  --pid-file="$work/munged.pid" --seed-file="$work/munged.seed" --log-file="$work/munged.log"
wait_for 10 "munged to open its socket" test -S "$work/munge.socket"

# This machine's CPUs and memory as slurmd sees them.
hardware=$(slurmd -C | sed -n 1p)  # read whole: under pipefail a SIGPIPE would end the test
cpus=$(sed -n 's/.* CPUs=\([0-9]*\).*/\1/p' <<<"$hardware")
memory=$(sed -n 's/.* RealMemory=\([0-9]*\).*/\1/p' <<<"$hardware")
cpus=${cpus:-$(nproc)} memory=${memory:-1}
# cons_tres where the build has it (Debian's does), else linear.
select=select/linear
[ -z "$(find /usr/lib -path '*slurm*' -name select_cons_tres.so -print -quit)" ] || select=select/cons_tres
cat >"$SLURM_CONF" <<EOF
ClusterName=masstools-live
SlurmctldHost=localhost
SlurmctldPort=$controller_port
SlurmdPort=$node_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=$select
SelectTypeParameters=CR_CPU
ReturnToService=2
MailProg=/bin/true
MpiDefault=none
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=live Nodes=localhost Default=YES MaxTime=10 State=UP
EOF
daemon slurmctld.out slurmctld -D -i
daemon slurmd.out slurmd -D -N localhost
idle() { [ "$(sinfo -h -n localhost -o %t)" = idle ]; }
wait_for 60 "the node to come up idle" idle

# 2,000 masses in the list's own syntax (labels, comments, a malformed line, an empty line
# ending it), searched by five array tasks of one CPU each, and by one emfind: the bad line
# is skipped and both end with status 1.
awk 'BEGIN { for (i = 1; i <= 2000; i++) { if (i % 397 == 0) print "; comment " i; if (i == 1234) print "bad 97.0528x";
             c = 1 + i % 12; h = (i * 7) % 25; n = i % 4; o = int(i / 7) % 5;
             printf "m%d %.4f\n", i, 12 * c + 1.0078250321 * h + 14.0030740052 * n + 15.9949146221 * o + (i % 5) / 1000 }
             print ""; print "after 1" }' >"$work/masses.txt"
options=(-C0-12 -H0-24 -N0-3 -O0-4 -t 2)
status=0
"$bindir/emfind" --format=tsv "${options[@]}" "$work/masses.txt" >"$work/single.tsv" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "FAIL: one emfind run over the list ended with status $status, not 1"; exit 1; }

export PATH="$bindir:$PATH"
# The recipe as README shows it: an array of MODE over LIST into WORK/PARTS, then merge.
# Its status is the highest of its tasks', which must be the single run's (STATUS).
array_job() {  # MODE LIST PARTS STATUS [emfind options]
  local mode=$1 list=$2 parts=$3 expected=$4 status=0
  shift 4
  MASSTOOLS_SLURM_LIVE=$work timeout 180 sbatch --wait --quiet --array=0-4 --partition=live \
    --account=masstools --cpus-per-task=1 --time=5 --chdir="$work" --output="$work/logs/emfind-%A_%a.log" \
    "$root/examples/slurm-emfind.sh" "$mode" "$list" "$work/$parts" "$@" || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL: the array job over the $mode list ended with status $status, not $expected"
    exit 1
  fi
  bash "$root/examples/slurm-emfind.sh" merge "$work/$parts" >"$work/$parts.tsv"
}
same() {  # EXPECTED ACTUAL
  if ! cmp -s "$1" "$2"; then
    echo "FAIL: the merged output of the array job differs from the single run's ($2)"
    diff "$1" "$2" | head -n 10 || true
    exit 1
  fi
  echo "the array job's merged output is the single run's ($(wc -l <"$2") lines of $(basename "$2"))"
}
started=$SECONDS
array_job search "$work/masses.txt" parts 1 "${options[@]}"
same "$work/single.tsv" "$work/parts.tsv"
echo "the cluster came up in $started s, the job took $((SECONDS - started)) s"

# Spectra files, once emfind reads them.
if emfind --help 2>&1 | grep -c -e '--spectra' >/dev/null; then
  bash "$root/tests/examples/make-spectra-list.sh" "$work" "$root"
  mapfile -t spectra <"$work/spectra.txt"
  options=(--top=3)
  status=0
  emfind --format=tsv "${spectra[@]/#/--spectra=}" "${options[@]}" >"$work/single-spectra.tsv" 2>/dev/null || status=$?
  [ "$(wc -l <"$work/single-spectra.tsv")" -gt 10 ] || { echo "FAIL: too few spectra rows to compare"; exit 1; }
  array_job spectra "$work/spectra.txt" spectra-parts "$status" "${options[@]}"
  same "$work/single-spectra.tsv" "$work/spectra-parts.tsv"
else
  echo "not run: the array job over spectra files, until emfind reads spectra (--spectra)"
fi
