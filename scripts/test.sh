#!/usr/bin/env bash
# Builds Tavik and runs its tests.
#
#   bash scripts/test.sh                  everything, as CI runs it: the release
#                                         build (warnings as errors, benchmarks
#                                         built, not run) and its tests, then the
#                                         same tests under AddressSanitizer and
#                                         UndefinedBehaviorSanitizer
#   bash scripts/test.sh --quick [FILTER] only the release build and the tests
#                                         whose names match FILTER (a CTest
#                                         regular expression); with a FILTER,
#                                         only the test programs that hold them
#                                         are built
#   --verbose                             show everything CMake, Ninja and CTest
#                                         print, not just the summary lines
#
# The browser player's module is built first in build-web/ (Emscripten). The
# release build is build/, the one play.sh uses, with the same flags; the
# sanitizer build is build-sanitize/. Everything printed goes to build/test.log.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash scripts/test.sh [--quick [FILTER]] [--verbose]" >&2
  exit 2
}

quick=0
filter=
verbose=0
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --verbose) verbose=1 ;;
    -h | --help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) usage ;;
    *) [ -z "$filter" ] || usage; filter=$arg ;;
  esac
done
if [ -n "$filter" ] && [ "$quick" = 0 ]; then
  echo "test.sh: a FILTER goes with --quick; the full run runs every test" >&2
  usage
fi

bash scripts/setup.sh
source scripts/lib.sh
lock_builds
start_log "$release_tree/test.log"

build_web
configure "$release_tree" "${release_flags[@]}"
if [ "$quick" = 1 ] && [ -n "$filter" ]; then
  # Only the test programs that hold the chosen tests (and what they depend
  # on, tavik-cli among it), so a small change is tested in seconds.
  mapfile -t programs < <(test_programs "$release_tree" "$filter")
  build "$release_tree" "release build ($release_tree/: ${programs[*]:-everything})" "${programs[@]}"
else
  build "$release_tree" "release build ($release_tree/)"
fi
if [ "$quick" = 1 ]; then
  if [ -n "$filter" ]; then
    run_tests "$release_tree" "release tests matching '$filter'" -R "$filter"
  else
    run_tests "$release_tree" "release tests"
  fi
  echo "Passed. The whole log: $log"
  exit 0
fi
run_tests "$release_tree" "release tests"

configure "$sanitize_tree" "${sanitize_flags[@]}"
build "$sanitize_tree" "sanitizer build ($sanitize_tree/)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests "$sanitize_tree" "sanitizer tests"
echo "All passed. The whole log: $log"
