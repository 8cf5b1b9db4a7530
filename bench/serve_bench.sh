#!/usr/bin/env bash
# The served hill under load, beside nginx serving the `hill site` export of
# the same hill: wrk with 64 connections on the standings page and on
# /api/hills/NAME, idle and while challenges play on every core; the
# server's memory over the runs; the time from a submission to its result.
#
#   bash bench/serve_bench.sh [BUILD_DIR]      (default: build)
#
# Needs wrk and nginx (scripts/setup.sh). Prints a table; nothing is asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
tool="$(realpath "${1:-build}")/cli/tavik-cli"
[ -x "$tool" ] || { echo "no $tool: build first (bash scripts/test.sh --quick Serve)"; exit 2; }
for needed in wrk nginx curl; do
  command -v "$needed" >/dev/null || { echo "needs $needed (scripts/setup.sh installs it)"; exit 2; }
done
seconds=${SECONDS_PER_RUN:-10}
work=$(mktemp -d /tmp/tavik-serve-bench.XXXXXX)
server=""; proxy=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [ -n "$proxy" ] && kill "$proxy" 2>/dev/null && wait "$proxy" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# Twenty members of differing code: the example programs and variations of
# them, each a program of its own.
program() {  # NAME VARIANT
  printf '%s\nscn\ncmp #1,0\njmp 6\ncmp #1,2\njmp 6\nrnd 2,%d\ntrn #2\njmp -7\nmov\njmp -9\nkll\njmp -%d\n' \
    "$1" $((2 + $2 % 90)) $((11 + $2 % 2 * 0))
}
"$tool" hill new bench.hill --rounds 100 --seed 1 >/dev/null
files=()
for i in $(seq 1 20); do program "M$i" "$i" >"m$i.prg"; files+=("m$i.prg"); done
start=$(date +%s.%N)
"$tool" hill add bench.hill "${files[@]}" --author bench >/dev/null
echo "hill of 20 members made in $(echo "$(date +%s.%N) - $start" | bc) s"
"$tool" hill site bench.hill site >/dev/null

"$tool" hill serve bench.hill --listen 127.0.0.1:0 --workers 64 2>serve.log &
server=$!
until grep -q ' on http://' serve.log; do sleep 0.05; done
port=$(grep -o '127.0.0.1:[0-9]*' serve.log | head -1 | cut -d: -f2)
live="http://127.0.0.1:$port"

nginx_port=$((port + 1))
cat >nginx.conf <<CONF
worker_processes auto;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
$( [ "$(id -u)" = 0 ] && echo "user root;" )
events { worker_connections 1024; }
http {
  access_log off;
  types { text/html html; }
  client_body_temp_path $work/nginx-body;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/site;
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" &
proxy=$!
until curl -sf "http://127.0.0.1:$nginx_port/index.html" >/dev/null; do sleep 0.05; done

rss() { awk '/VmRSS/ { print $2 }' "/proc/$server/status"; }
requests=0
run() {  # LABEL URL
  local out rate p99 count
  out=$(wrk -t4 -c64 -d"${seconds}s" --latency "$2")
  rate=$(awk '/Requests\/sec/ { print $2 }' <<<"$out")
  p99=$(awk '$1 == "99%" { print $2 }' <<<"$out")
  count=$(awk '/requests in/ { print $1 }' <<<"$out")
  errors=$(awk '/Non-2xx|Socket errors/ { print }' <<<"$out" | tr '\n' ' ')
  [ "$1" != "${1#live}" ] && requests=$((requests + count))
  waiting=$(curl -s "$live/api/hills" | grep -o '"queued":[0-9]*' | cut -d: -f2)
  printf '%-44s %10s %10s %10s %8s  %s\n' "$1" "$rate" "$p99" "$(rss) KiB" "$waiting" "$errors"
}

echo
printf '%-44s %10s %10s %10s %8s\n' "wrk -c64, ${seconds} s each" "req/s" "p99" "server RSS" "waiting"
echo "server RSS at the start: $(rss) KiB"
run "live standings /hills/bench/ (idle)" "$live/hills/bench/"
run "live /api/hills/bench (idle)" "$live/api/hills/bench"
run "nginx index.html of hill site (idle)" "http://127.0.0.1:$nginx_port/index.html"

# Challengers enough to keep the hill's worker busy through each of the three
# runs, the queue filled up again before each: copies of examples/flood.prg
# (a few seconds a challenge here), each made a program of its own by entries
# after its end, which no machine reaches.
examples=$repo/examples
made=0
top_up() {
  local waiting
  waiting=$(curl -s "$live/api/hills" | grep -o '"queued":[0-9]*' | cut -d: -f2)
  while [ "$waiting" -lt 10 ]; do
    made=$((made + 1))
    { sed "1s/.*/Flood$made/" "$examples/flood.prg"; for _ in $(seq 1 "$made"); do echo mov; done; } >"flood$made.prg"
    "$tool" hill submit "$live/hills/bench/" "flood$made.prg" --author "author-$made" --no-wait \
      --token-file "$work/tokens.json" >/dev/null
    waiting=$((waiting + 1))
  done
}
top_up
until curl -s "$live/metrics" | grep -q 'tavik_rounds_total [1-9]'; do sleep 0.05; done
rounds_before=$(curl -s "$live/metrics" | awk '/^tavik_rounds_total/ { print $2 }')
run "live standings (challenges playing)" "$live/hills/bench/"
top_up
run "live /api/hills/bench (challenges playing)" "$live/api/hills/bench"
top_up
run "nginx index.html (challenges playing)" "http://127.0.0.1:$nginx_port/index.html"
rounds_after=$(curl -s "$live/metrics" | awk '/^tavik_rounds_total/ { print $2 }')
echo "rounds played during those three runs: $((rounds_after - rounds_before))"
echo "requests to the live server: $requests; its RSS now $(rss) KiB"

# From a submission to its result, the hill's worker otherwise idle.
until curl -s "$live/api/hills" | grep -q '"queued":0'; do sleep 0.2; done
{ sed "1s/.*/Timed/" "$examples/breeder.prg"; echo trn 2; } >timed.prg
start=$(date +%s.%N)
"$tool" hill submit "$live/hills/bench/" timed.prg --author timer --token-file "$work/tokens.json" | head -2
echo "submission to result (examples/breeder.prg, 20 pairs, 100 rounds a pair): $(echo "$(date +%s.%N) - $start" | bc) s"
