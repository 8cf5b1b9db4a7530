#!/usr/bin/env bash
# Installs the Debian packages Tavik needs to build and test, when any is
# missing. Quick when everything is there; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  libssl-dev  # OpenSSL's SHA-256: the digests that tie a match's round records to its program files
  libsqlite3-dev  # SQLite: a hill's store and an evolver run's state
  chromium  # a real browser, headless, for the tests of a hill's web pages and the evolver's report
  libcpp-httplib-dev  # cpp-httplib: tavik-cli hill serve, and hill submit's client
  chromium-driver python3-selenium  # the served hill's form and the browser player, clicked in a real browser by the tests
  wrk nginx  # bench/serve_bench.sh: the served pages under load, beside nginx serving the same site
  parallel  # GNU parallel: the tested recipe for sharded matches (docs/sharding.md)
  qt6-base-dev fonts-dejavu-core  # the window, and Qt's face for whatever the next one lacks
  fonts-liberation2  # Liberation Sans, the face of the window's texts
  qt6-tools-dev qt6-l10n-tools  # qt_add_translations: the window's English, built in by lrelease
  libxkbcommon-dev  # Qt6Gui's CMake files look for it; without it every configure warns
  clang libclang-rt-14-dev  # scripts/fuzz.sh: clang++ and libFuzzer's runtime
  slurmctld slurmd slurm-client munge  # scripts/slurm.sh: a real single-node Slurm for the cluster recipes' tests
  xvfb xauth x11-utils imagemagick time  # bench/records_window.sh: the window on a virtual display, seen and timed
  emscripten  # the browser player: core/ and files/ built to WebAssembly (build-web/)
  xdotool  # scripts/window_shots.sh: keys pressed on the window on a virtual display
)

# One dpkg-query for the whole list: this runs before every build.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { printf "%s ", $1 }' || true)"
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "Missing packages (${missing[*]}): run this as root." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
