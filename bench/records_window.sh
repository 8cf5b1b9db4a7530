#!/usr/bin/env bash
# How the window opens a large file of round records: a file of ROUNDS rounds
# (default two million, about 260 MB) is made from a short real run of two
# example programs, its round lines repeated under new numbers (each still a
# round that replays as recorded), then `tavik --records FILE` is started
# under Xvfb and measured as a whole process:
#   first paint  seconds until the window shows anything but black (a
#                screenshot of the display, taken every 0.2 s)
#   reading done seconds until a chooser or the round question is up, or,
#                with ROUND, the round is played (the title names its seed)
#   peak memory  the maximum resident size, from /usr/bin/time -v, once both
#                are seen (or after SECONDS, default 120)
# Needs the release build (bash scripts/test.sh --quick), xvfb-run, xauth and
# ImageMagick's import (Debian: xvfb xauth imagemagick).
#
#   bash bench/records_window.sh [ROUNDS] [SECONDS]
#   WINDOW=path/to/tavik bash bench/records_window.sh ...   another build of it
#   ROUND=N bash bench/records_window.sh ...   --round N: done when it plays
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-2000000}
limit=${2:-120}
build=$PWD/build
window=${WINDOW:-$build/window/tavik}
for tool in xvfb-run import xwininfo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "records_window.sh: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/hunter.prg examples/rover.prg "$work/"
(cd "$work" && "$build/cli/tavik-cli" match --seed 3 --rounds 16 --threads 1 --cycle-limit 300 \
  --rounds-out small.jsonl hunter.prg rover.prg >/dev/null)
python3 - "$work/small.jsonl" "$work/big.jsonl" "$rounds" <<'PY'
import json, sys
src, dst, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(src).read().splitlines()
header = json.loads(lines[0])
header["rounds"] = rounds
body = [json.loads(l) for l in lines[1:]]
with open(dst, "w") as out:
    out.write(json.dumps(header, separators=(",", ":")) + "\n")
    for r in range(1, rounds + 1):
        record = dict(body[(r - 1) % len(body)])
        record["round"] = r
        out.write(json.dumps(record, separators=(",", ":")) + "\n")
PY
echo "file: $rounds rounds, $(du -m "$work/big.jsonl" | cut -f1) MB"

cat >"$work/watch.sh" <<'SH'
#!/usr/bin/env bash
# Runs inside xvfb-run: starts the window, takes screenshots until one is not
# all black, then waits until the reading is over or the time is up.
work=$1 window=$2 limit=$3
cd "$work"
/usr/bin/time -v -o "$work/time.txt" "$window" --records big.jsonl ${ROUND:+--round "$ROUND"} &
pid=$!
start=$(date +%s.%N)
painted= done=
while kill -0 "$pid" 2>/dev/null; do
  if [ -z "$painted" ]; then
    import -window root "$work/shot.png" 2>/dev/null || true
    elapsed=$(echo "$(date +%s.%N) - $start" | bc)
    if [ -f "$work/shot.png" ] && [ "$(identify -format "%[fx:maxima]" "$work/shot.png" 2>/dev/null)" != 0 ]; then
      painted=$elapsed
      echo "first paint: ${painted} s"
      cp "$work/shot.png" "$work/first.png"
    fi
  fi
  # The chooser or the round question is up, or the round plays.
  elapsed=$(echo "$(date +%s.%N) - $start" | bc)
  if [ -z "$done" ] && LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -q -E '"(Раунды|Rounds)"|зерно|seed'; then
    done=$elapsed
    echo "reading done: ${done} s"
  fi
  [ -n "$done" ] && [ -n "$painted" ] && break
  if [ "$(echo "$elapsed > $limit" | bc)" = 1 ]; then echo "not done after $limit s"; break; fi
  sleep 0.2
done
import -window root "$work/last.png" 2>/dev/null || true
# The window is the child of time; ending it lets time write its report.
kill "$(pgrep -P "$pid")" 2>/dev/null
wait "$pid" 2>/dev/null
SH
LC_ALL=C xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/watch.sh" "$work" "$window" "$limit" || true
grep -E 'Maximum resident|Elapsed|Percent of CPU' "$work/time.txt" | sed 's/^\t//' || true
mkdir -p "$build/records_window"
cp "$work"/*.png "$build/records_window/" 2>/dev/null || true
echo "screenshots: $build/records_window/"
