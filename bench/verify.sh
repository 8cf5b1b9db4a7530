#!/usr/bin/env bash
# What checking shards costs: a round robin of the example programs played
# once whole, then as SHARDS shards, merged with each --verify, every run
# timed as a whole process (/usr/bin/time: wall seconds, peak memory):
#   match          the whole run on one machine, all cores
#   shards         the shards one after another, all cores each
#   merge none     merge --verify none: records read and checked, nothing played
#   merge default  merge (1 % of each shard's rounds played again)
#   merge 0.1      merge --verify 0.1
#   merge all      merge --verify all: the whole run played again
# Every merge must print what the match printed (time aside).
# Needs the release build (bash scripts/test.sh --quick).
#
#   bash bench/verify.sh [ROUNDS] [SHARDS] [CYCLE_LIMIT]   (default 100 8 50000:
#                                                           1,500 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-100}
shards=${2:-8}
limit=${3:-50000}
cli=$PWD/build/cli/tavik-cli
[ -x "$cli" ] || { echo "verify.sh: $cli is missing: bash scripts/test.sh --quick" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples "$work/"
cd "$work"
run=(--pairs --rounds "$rounds" --seed 11 --cycle-limit "$limit" examples/*.prg)

# Runs a command as a whole process; prints its line of the table.
timed() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o time.txt "$@" >out.txt
  read -r seconds kib <time.txt
  printf '%-14s %8.2f s %8d KiB\n' "$label" "$seconds" "$kib"
}
# The output without its time taken, which ends the summary line.
standings() { sed -E '$ s/, [0-9.]+ s$//' out.txt; }

echo "$(nproc) cores; match ${run[*]}; $shards shards"
timed match "$cli" match "${run[@]}"
standings >single.txt
timed shards bash -c 'cli=$1 shards=$2; shift 2
  for i in $(seq "$shards"); do "$cli" match "$@" --shard "$i/$shards" --rounds-out "shard-$i.jsonl"; done' \
  - "$cli" "$shards" "${run[@]}"
for verify in none default 0.1 all; do
  options=()
  [ "$verify" = default ] || options=(--verify "$verify")
  timed "merge $verify" "$cli" merge "${options[@]}" shard-*.jsonl
  standings | cmp -s - single.txt || { echo "verify.sh: merge $verify printed other standings" >&2; exit 1; }
done
