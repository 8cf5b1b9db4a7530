#!/usr/bin/env bash
# The game in a real X window on a virtual display, keys pressed as a player
# presses them (xdotool), the window's own pixels read back (import):
#
# - a match started from idle and paused at once (S, then Space) shows its
#   new picture, not the idle one with a piece painted over: most of the
#   window differs from the idle picture (a piece alone, where the arena-size
#   list was, is some 3,000 pixels of its 357,840), and its title says paused
#   at cycle 0;
# - at 2x (Ctrl+plus) the window is twice as wide and as high, and its
#   picture is the 1x picture with every pixel made a 2 x 2 square; Ctrl+0
#   gives back the 1x picture exactly.
#
#   tests/window_xvfb_test.sh GAME EXAMPLES_DIR
#
# Exits 77 (skipped, saying why) without xvfb-run, xdotool or ImageMagick.
set -euo pipefail
game=$1 examples=$2
for tool in xvfb-run xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
if [ "${3:-}" != --inside ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$game" "$examples" --inside
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
LANG=C "$game" --seed 7 "$examples"/hunter.prg "$examples"/breeder.prg "$examples"/phalanx.prg "$examples"/flood.prg &
pid=$!

# until CONDITION holds, or fail with what was awaited (10 s at the most).
until_true() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  echo "FAILED: $what" >&2
  exit 1
}
window=""
found_window() { window=$(xdotool search --name '^Tavik' 2>/dev/null | head -1 || true); [ -n "$window" ]; }
until_true "the window opens" found_window
title_has() { [[ "$(xdotool getwindowname "$window")" == *"$1"* ]]; }
size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
# The window's pixels, once two looks a moment apart agree (the frame drawn).
shot() {
  local name=$1 previous=""
  for _ in $(seq 40); do
    import -window "$window" "$name.png"
    local now
    now=$(md5sum <"$name.png")
    [ "$now" = "$previous" ] && return 0
    previous=$now
    sleep 0.1
  done
  echo "FAILED: the window's picture settles for $name" >&2
  exit 1
}
until_true "the idle title" title_has "Tavik"
sleep 0.3
shot idle

xdotool key --window "$window" s space
until_true "the title says paused at cycle 0 (it says: $(xdotool getwindowname "$window"))" title_has "пауза, цикл 0"
shot started
small=$(size)

xdotool key --window "$window" ctrl+plus
twice() { local w h; IFS=x read -r w h <<<"${small}"; [ "$(size)" = "$((2 * w))x$((2 * h))" ]; }
until_true "Ctrl+plus makes the window 2x ($small, now $(size))" twice
shot double

xdotool key --window "$window" ctrl+0
back() { [ "$(size)" = "$small" ]; }
until_true "Ctrl+0 makes the window 1x again" back
shot redrawn

differing() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
status=0
d=$(differing idle.png started.png)
if ! [ "$d" -gt 20000 ] 2>/dev/null; then
  echo "FAILED: after S and Space only $d pixels differ from the idle picture: the start is not drawn whole" >&2
  status=1
fi
d=$(differing started.png redrawn.png)
if [ "$d" != 0 ]; then
  echo "FAILED: the picture at 1x again (Ctrl+0) differs from the picture before the zoom in $d pixels" >&2
  status=1
fi
convert started.png -filter point -resize 200% doubled.png
d=$(differing doubled.png double.png)
if [ "$d" != 0 ]; then
  echo "FAILED: the 2x picture differs from the 1x picture doubled in $d pixels" >&2
  status=1
fi
[ "$status" = 0 ] && echo "passed: a start paused at once drawn whole ($small), 2x is 1x doubled, and 1x again is 1x"
exit "$status"
