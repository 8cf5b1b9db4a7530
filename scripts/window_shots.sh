#!/usr/bin/env bash
# Screenshots of the window on a virtual display, as a player sees it: the
# examples loaded and idle, a match started from idle and paused at once
# (before its first cycle), the same at 2x (Ctrl+plus), a match running at
# 2x and at 1x, and the picker at 2x. Taken in the language of LANG; each shot is a PNG in OUT.
#
#   LANG=C bash scripts/window_shots.sh OUT            # Russian
#   LANG=en_US.UTF-8 bash scripts/window_shots.sh OUT  # English
#
# Needs the game built (build/window/tavik) and xvfb-run, xdotool, import.
set -euo pipefail
if [ "${1:-}" = --inside ]; then inside=1; shift; else inside=0; fi
out=${1:?usage: window_shots.sh OUT}
root=$(cd "$(dirname "$0")/.." && pwd)
game=$root/build/window/tavik
[ -x "$game" ] || { echo "window_shots.sh: no game at $game: build it first" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Runs inside the virtual display.
shots() {
  local out=$1 game=$2 examples=$3
  cd "$(mktemp -d)"
  "$game" --seed 7 "$examples"/hunter.prg "$examples"/breeder.prg "$examples"/phalanx.prg "$examples"/flood.prg &
  local pid=$!
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name '^Tavik' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "window_shots.sh: the window did not open" >&2; kill "$pid"; return 1; }
  sleep 0.5
  import -window root "$out/1-idle.png"
  xdotool key --window "$window" s space  # start, and pause before the first cycle
  sleep 0.5
  xdotool getwindowname "$window" > "$out/2-title.txt"
  import -window root "$out/2-started-paused.png"
  xdotool key --window "$window" ctrl+plus
  sleep 0.5
  import -window root "$out/3-started-paused-2x.png"
  xdotool key --window "$window" space
  sleep 1.5
  import -window root "$out/4-running-2x.png"
  xdotool key --window "$window" ctrl+0
  sleep 0.5
  import -window root "$out/5-running-1x.png"
  xdotool key --window "$window" c ctrl+plus o  # cleared, 2x, the picker opened
  sleep 0.5
  import -window root "$out/6-picker-2x.png"
  kill "$pid"
}
if [ "$inside" = 1 ]; then
  shots "$out" "$game" "$root/examples"
  exit
fi
xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" --inside "$out"
echo "window_shots.sh: shots in $out; the title after start and pause: $(cat "$out/2-title.txt")"
