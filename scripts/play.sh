#!/usr/bin/env bash
# Builds Tavik and opens the game window. The picker starts in this
# repository, so examples/ is one double click away.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target tavik tavik-cli
exec ./build/window/tavik
