#!/usr/bin/env bash
# A single-node Slurm cluster on this machine, for the tests of the cluster
# recipes (docs/sharding.md) and anyone who wants to try them.
#
#   bash scripts/slurm.sh start DIR   starts munged, slurmctld and slurmd with
#                                     everything in DIR (made, and empty or
#                                     absent before): the key, slurm.conf, state,
#                                     spool and logs; returns once the node takes
#                                     jobs. Then: export SLURM_CONF=DIR/slurm.conf
#                                     (DIR/env says so), and sbatch, squeue ... use it
#   bash scripts/slurm.sh stop DIR    stops the daemons started in DIR (by the
#                                     ids in their pid files) and removes DIR
#
# Needs root (slurmd starts jobs as their users) and Debian's slurmctld,
# slurmd, slurm-client and munge (scripts/setup.sh installs them). Nothing
# outside DIR is read or written: the daemons take free ports of their own
# and munge a socket in DIR, so several clusters (two test runs at once)
# never meet, and the machine's own Slurm, if any, is left alone. Processes
# are tracked without cgroups (proctrack/linuxproc, task/none), which is what
# works in a container without systemd.
#
# When the cluster cannot start, one line on standard error says why and the
# exit status is 2 (a test then skips, saying so); whatever did start is
# stopped again.
set -euo pipefail

usage() {
  echo "usage: bash scripts/slurm.sh start|stop DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
verb=$1
dir=$2

fail() {
  echo "slurm.sh: $*" >&2
  exit 2
}

# Stops what start started in dir: each daemon by the id in its pid file,
# only while that id is still the daemon named (a stale file of a dead
# daemon names nobody else's process).
stop_daemons() {
  local name pidfile pid
  for name in slurmd slurmctld munged; do
    pidfile=$dir/run/$name.pid
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    [[ "$pid" =~ ^[0-9]+$ ]] || continue
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] || continue
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      [ -d "/proc/$pid" ] || break
      sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
  done
}

case $verb in
  stop)
    [ -d "$dir" ] || exit 0
    [ -f "$dir/slurm.conf" ] || fail "$dir: no cluster of slurm.sh (no slurm.conf)"
    # Jobs still running are the cluster's own: slurmd's steps go with it.
    SLURM_CONF=$dir/slurm.conf scancel --quiet --user=root 2>/dev/null || true
    stop_daemons
    rm -rf -- "$dir"
    exit 0
    ;;
  start) ;;
  *) usage ;;
esac

[ "$(id -u)" -eq 0 ] || fail "needs root (slurmd starts jobs as their users)"
for program in munged mungekey slurmctld slurmd sbatch sinfo python3; do
  command -v "$program" >/dev/null 2>&1 || fail "$program is not installed (bash scripts/setup.sh installs it)"
done
if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then fail "$dir: not empty"; fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
mkdir -m 0700 "$dir/munge" "$dir/state" "$dir/spool" "$dir/log" "$dir/run"
chmod 0755 "$dir"

# Whatever fails from here stops what has started.
started=0
trap '[ "$started" = 1 ] || { stop_daemons; }' EXIT

log_tail() { tail -n 3 "$1" 2>/dev/null | tr '\n' ' '; }

# munge: a key of this cluster's own, a socket in dir.
mungekey --create --keyfile="$dir/munge/munge.key" 2>"$dir/log/mungekey.log" || fail "mungekey: $(log_tail "$dir/log/mungekey.log")"
chmod 0400 "$dir/munge/munge.key"
socket=$dir/munge/munge.socket
munged --force --socket="$socket" --key-file="$dir/munge/munge.key" --pid-file="$dir/run/munged.pid" \
  --log-file="$dir/log/munged.log" --seed-file="$dir/munge/munged.seed" 2>>"$dir/log/munged.log" ||
  fail "munged did not start: $(log_tail "$dir/log/munged.log")"

# Two ports nobody listens on now.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held: s.bind(("", 0))
print(*(s.getsockname()[1] for s in held))')

# The node as slurmd finds it: its name, cores and memory.
node=$(slurmd -C 2>/dev/null | head -n 1)
[[ "$node" == NodeName=* ]] || fail "slurmd -C does not describe this machine"
host=$(hostname -s)
cat >"$dir/slurm.conf" <<EOF
# A single-node cluster of scripts/slurm.sh; everything lives in $dir.
ClusterName=tavik
SlurmctldHost=$host
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool/%n
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
MinJobAge=30
$node State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
cat >"$dir/env" <<EOF
export SLURM_CONF=$dir/slurm.conf
EOF
export SLURM_CONF=$dir/slurm.conf

slurmctld -i 2>>"$dir/log/slurmctld.log" || fail "slurmctld did not start: $(log_tail "$dir/log/slurmctld.log")"
slurmd 2>>"$dir/log/slurmd.log" || fail "slurmd did not start: $(log_tail "$dir/log/slurmd.log")"

# Up once the node is idle: it has registered and takes jobs (30 s at most).
for _ in $(seq 300); do
  state=$(sinfo --noheader --format=%t 2>/dev/null || true)
  if [ "$state" = idle ]; then
    started=1
    echo "slurm.sh: a cluster of one node ($host, $(sinfo --noheader --format=%c) cores) in $dir; export SLURM_CONF=$dir/slurm.conf"
    exit 0
  fi
  sleep 0.1
done
fail "the node did not come up (state '${state:-none}'): $(log_tail "$dir/log/slurmd.log") $(log_tail "$dir/log/slurmctld.log")"
