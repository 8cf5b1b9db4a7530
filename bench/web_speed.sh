#!/usr/bin/env bash
# The browser player's speed beside the native build's, in one run: machine
# turns a second on the dynamic full arena (30 programs "crt 0,99 / rnd 2,2
# / trn #2 / kll / jmp -4", the round that match --seed 3 --cycle-limit
# 20000 plays first, as cycle_bench's headline figure), natively (tavik-cli
# match on one thread, the whole process timed), in Node.js and in headless
# Chromium (the module timed as it plays), and the time of one of
# watch.html's frames at 30 programs. A benchmark, not a test: figures vary
# with the machine and its load, so it takes the best of several runs.
#
#   bash bench/web_speed.sh [REPEATS]      after scripts/test.sh has built build/ and build-web/
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-5}
cli=build/cli/tavik-cli
module=build-web/tavik-player.js
for f in "$cli" "$module"; do
  [ -f "$f" ] || { echo "web_speed.sh: $f is missing: run bash scripts/test.sh first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'Dynamic\ncrt 0,99\nrnd 2,2\ntrn #2\nkll\njmp -4\n' >"$work/dynamic.prg"
programs=()
for _ in $(seq 30); do programs+=("$work/dynamic.prg"); done

# Native, the whole process: the same round, best of the runs.
best_native=0
for _ in $(seq "$repeats"); do
  start=${EPOCHREALTIME/,/.}
  "$cli" match --seed 3 --cycle-limit 20000 --rounds 1 --threads 1 --rounds-out "$work/round.jsonl" "${programs[@]}" >/dev/null
  end=${EPOCHREALTIME/,/.}
  turns=$(sed -nE 's/.*"machine_turns":([0-9]+).*/\1/p' "$work/round.jsonl")
  best_native=$(awk -v t="$turns" -v a="$start" -v b="$end" -v best="$best_native" \
    'BEGIN { r = t / (b - a); print (r > best ? r : best) }')
done
seed=$(sed -nE 's/.*"round":1,"seed":([0-9]+).*/\1/p' "$work/round.jsonl")
cycles=$(sed -nE 's/.*"cycles":([0-9]+).*/\1/p' "$work/round.jsonl")

NODE_PATH=${NODE_PATH:-/usr/share/nodejs} node bench/web_speed.js "$module" "$work/dynamic.prg" "$seed" 40 20000 "$repeats" \
  >"$work/node.json"
"$cli" watch "$work/round.jsonl" --round 1 --player "$work/player" >"$work/link.txt"
/usr/bin/python3 bench/web_speed.py "$(cat "$work/link.txt")" "$repeats" 500 >"$work/chromium.json"

node -e '
  const [native, cycles, file1, file2] = process.argv.slice(1);
  const n = JSON.parse(require("fs").readFileSync(file1)), c = JSON.parse(require("fs").readFileSync(file2));
  const m = (x) => (x / 1e6).toFixed(1).padStart(7) + " M/s";
  console.log(`dynamic full arena, 30 programs, ${cycles} cycles (${n.turns} machine turns), best of the runs:`);
  console.log(`  native tavik-cli (whole process) ${m(Number(native))}`);
  console.log(`  module in Node.js                ${m(n.best)}   ${(n.best / native).toFixed(2)}x native (median ${m(n.median)})`);
  console.log(`  module in headless Chromium      ${m(c.best)}   ${(c.best / native).toFixed(2)}x native (median ${m(c.median)})`);
  console.log(`  a frame of watch.html (a cycle and its drawing): median ${c.frame_median_ms.toFixed(2)} ms, 95th percentile ${c.frame_p95_ms.toFixed(2)} ms`);
  if (n.cycles !== Number(cycles) || c.cycles !== Number(cycles)) { console.error("the module played another game"); process.exit(1); }
' "$best_native" "$cycles" "$work/node.json" "$work/chromium.json"
