# Sourced by play.sh and test.sh, from the top of the repository: the one
# place where the build trees' flags are written, and the quiet way of
# configuring, building and testing them.
#
# Quiet means: everything CMake, Ninja and CTest print goes to $log; the
# terminal gets one line per build or test run, and in full what failed.
# With verbose=1 everything is shown as well as logged.

# The release tree, shared by play.sh and test.sh with the same flags, so that
# running one after the other rebuilds nothing.
release_tree=build
release_flags=(-DCMAKE_BUILD_TYPE=Release -DTAVIK_WERROR=ON)
# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize_tree=build-sanitize
sanitize_flags=(-DCMAKE_BUILD_TYPE=Debug -DTAVIK_WERROR=ON -DTAVIK_SANITIZE=ON)

# The browser player's module: core/ and files/ built to WebAssembly with
# Emscripten, a CMake project of its own (web/), so that the release tree
# configures without Emscripten; the release tree embeds what it built.
web_tree=build-web
web_flags=(-DCMAKE_BUILD_TYPE=Release)

jobs=$(nproc)
verbose=${verbose:-0}
log=

# start_log FILE: from here on, the output of every step is kept in FILE.
start_log() {
  log=$1
  mkdir -p "$(dirname "$log")"
  : >"$log"
}

# lock_builds: one script at a time builds in the trees, so a play.sh and a
# test.sh started together do not run two Ninjas in one directory.
lock_builds() {
  mkdir -p "$release_tree"
  exec 9>"$release_tree/.lock"
  if ! flock -n 9; then
    echo "Waiting for another play.sh or test.sh to finish with $release_tree/ ..."
    flock 9
  fi
}

now() { echo "${EPOCHREALTIME/,/.}"; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }

# run_logged OUT COMMAND...: runs COMMAND with its output in OUT and in the
# log (and on the terminal when verbose). On a terminal, while quiet, the
# progress lines of Ninja and CTest are shown on one line that is rewritten.
run_logged() {
  local out=$1 status
  shift
  if [ "$verbose" = 1 ]; then
    "$@" 2>&1 | tee "$out"
    status=${PIPESTATUS[0]}
  elif [ -t 1 ]; then
    local width line
    width=$(($(tput cols 2>/dev/null || echo 80) - 1))
    "$@" 2>&1 | tee "$out" | while IFS= read -r line; do
      # Ninja's "[3/40] Building ..." and CTest's " 3/40 Test #3: ...".
      if [[ "$line" =~ ^(\[[0-9]+/[0-9]+\]|\ *[0-9]+/[0-9]+\ Test\ ) ]]; then
        printf '\r\033[K%s' "${line:0:width}"
      fi
    done
    status=${PIPESTATUS[0]}
    printf '\r\033[K'
  else
    "$@" >"$out" 2>&1
    status=$?
  fi
  cat "$out" >>"$log"
  return "$status"
}

# configure TREE FLAGS...: configures TREE unless it already has these flags.
# An unchanged tree is left alone: Ninja reruns CMake by itself when a
# CMakeLists.txt changes, and a needless configure costs a second or more.
configure() {
  local tree=$1 flag name value out
  shift
  if [ -f "$tree/build.ninja" ] && [ -f "$tree/CMakeCache.txt" ]; then
    local same=1
    for flag in "$@"; do
      name=${flag#-D}
      value=${name#*=}
      name=${name%%=*}
      grep -qx "$name:[A-Z]*=$value" "$tree/CMakeCache.txt" || same=0
    done
    [ "$same" = 1 ] && return 0
  fi
  out="$tree/last-configure.txt"
  mkdir -p "$tree"
  echo "== cmake -S . -B $tree -G Ninja $*" >>"$log"
  if ! run_logged "$out" cmake -S . -B "$tree" -G Ninja "$@"; then
    [ "$verbose" = 1 ] || cat "$out"
    echo "Configuring $tree/ FAILED (the whole log: $log)"
    return 1
  fi
}

# build TREE LABEL [TARGET...]: builds TARGETs (default: everything) and says
# in one line what was compiled and linked; a failure is shown in full.
build() {
  local tree=$1 label=$2 out="$1/last-build.txt" start
  shift 2
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  start=$(now)
  # On a terminal the progress line says what is being built; elsewhere (CI,
  # a log) a line before a build that may take minutes.
  [ "$verbose" = 1 ] || [ -t 1 ] || echo "$label ..."
  echo "== cmake --build $tree ${targets[*]}" >>"$log"
  if ! run_logged "$out" cmake --build "$tree" -j "$jobs" "${targets[@]}"; then
    # Everything but the progress lines: the compiler's messages and the
    # commands that failed, as they came.
    [ "$verbose" = 1 ] || grep -Ev '^\[[0-9]+/[0-9]+\] ' "$out"
    echo "$label: FAILED after $(since "$start") (the whole log: $log)"
    return 1
  fi
  local compiled linked what
  compiled=$(sed -nE 's|^\[[0-9]+/[0-9]+\] Building CXX object (.*)/CMakeFiles/[^/]+\.dir/(.*)\.o$|\1/\2|p' "$out")
  linked=$(grep -cE '^\[[0-9]+/[0-9]+\] Linking ' "$out" || true)
  if grep -q '^ninja: no work to do' "$out"; then
    what="nothing to do"
  elif [ -z "$compiled" ]; then
    what="compiled nothing, linked $linked"
  elif [ "$(wc -l <<<"$compiled")" -le 4 ]; then
    what="compiled $(echo $compiled | sed 's/ /, /g'), linked $linked"
  else
    what="compiled $(wc -l <<<"$compiled") files, linked $linked"
  fi
  echo "$label: $what, $(since "$start")"
}

# test_programs TREE FILTER: the test programs that hold the tests whose names
# match FILTER, and every test program not built yet (its tests have no names
# until it is built), one a line. Ninja first rereads the tests/ folder, so a
# test file added since the last build is among them.
test_programs() {
  local tree=$1 filter=$2
  cmake --build "$tree" --target build.ninja >>"$log" 2>&1
  {
    ctest --test-dir "$tree" -N | sed -nE 's/^ *Test +#[0-9]+: (.*)_NOT_BUILT$/\1/p'
    ctest --test-dir "$tree" -N -V -R "$filter" | sed -nE 's|^[0-9]+: Test command: ([^ ]*/)?([^ /]+)( .*)?$|\2|p'
  } | sort -u | while read -r program; do
    # Tests run by a program of the system (node, python3) need tavik-cli.
    if grep -q "^build $program: phony" "$tree/build.ninja"; then echo "$program"; else echo tavik-cli; fi
  done | sort -u
}

# run_tests TREE LABEL [CTEST OPTIONS...]: runs the tests of TREE and says in
# one line how many passed; each failing test is shown with its output.
run_tests() {
  local tree=$1 label=$2 out="$1/last-test.txt" start status=0
  shift 2
  start=$(now)
  echo "== ctest --test-dir $tree $*" >>"$log"
  run_logged "$out" ctest --test-dir "$tree" --output-on-failure --no-tests=error -j "$jobs" "$@" || status=$?
  local summary
  summary=$(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' "$out")
  if [ "$status" -eq 0 ] && [ -n "$summary" ]; then
    # CTest counts a test that skips itself (GTEST_SKIP) as passed; say how
    # many did.
    local skipped
    skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$out" || true)
    if [ "$skipped" -gt 0 ]; then
      echo "$label: $((${summary#* } - skipped)) passed, $skipped skipped, $(since "$start")"
    else
      echo "$label: all ${summary#* } passed, $(since "$start")"
    fi
    return 0
  fi
  if grep -q '^No tests were found' "$out"; then
    echo "$label: no test has a name that matches"
    return 1
  fi
  if [ "$verbose" != 1 ]; then
    if [ -n "$summary" ]; then
      # Each test that did not pass, its output, and CTest's list at the end.
      awk '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { show = ($0 !~ / Passed +[0-9.]+ sec$/) }
        /^ +Start +[0-9]+: / { next }
        /^[0-9]+% tests passed/ { show = 0; list = 1 }
        show || list { print }
      ' "$out"
    else
      cat "$out"
    fi
  fi
  if [ -n "$summary" ]; then
    echo "$label: ${summary% *} of ${summary#* } FAILED, $(since "$start") (the whole log: $log)"
  else
    echo "$label: FAILED, $(since "$start") (the whole log: $log)"
  fi
  return 1
}

# build_web: configures (once) and builds the player's module in build-web/.
# Without Emscripten it says so in one line and the pages say the module is
# missing; setup.sh installs it, so this is only a machine set up by hand.
build_web() {
  if ! command -v emcmake >/dev/null 2>&1; then
    echo "browser player: emcmake not found (scripts/setup.sh installs emscripten); its module is not built"
    return 0
  fi
  # Emscripten's tools look for their Node.js modules there when the Node.js
  # on the path is not Debian's own.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  if [ ! -f "$web_tree/build.ninja" ]; then
    local out="$web_tree/last-configure.txt"
    mkdir -p "$web_tree"
    echo "== emcmake cmake -S web -B $web_tree -G Ninja ${web_flags[*]}" >>"$log"
    if ! run_logged "$out" emcmake cmake -S web -B "$web_tree" -G Ninja "${web_flags[@]}"; then
      [ "$verbose" = 1 ] || cat "$out"
      echo "Configuring $web_tree/ FAILED (the whole log: $log)"
      return 1
    fi
  fi
  build "$web_tree" "browser player ($web_tree/)"
}
