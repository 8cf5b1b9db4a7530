#!/usr/bin/env bash
# Builds Tavik and opens the game window. The picker starts in this
# repository, so examples/ is one double click away.
#
# It builds the game and tavik-cli in build/, the release tree that test.sh
# uses too, with the same flags: one never rebuilds what the other built.
# What the build prints goes to build/play.log; --verbose shows it as well.
set -euo pipefail
cd "$(dirname "$0")/.."

verbose=0
case ${1:-} in
  "") ;;
  --verbose) verbose=1 ;;
  *) echo "usage: bash scripts/play.sh [--verbose]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
source scripts/lib.sh
lock_builds
start_log "$release_tree/play.log"

build_web
configure "$release_tree" "${release_flags[@]}"
build "$release_tree" "release build ($release_tree/)" tavik tavik-cli
exec 9>&-  # the build lock stays here; the game does not hold it
exec ./build/window/tavik
