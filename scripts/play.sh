#!/usr/bin/env bash
# Builds Tavik and plays: a round-robin tournament of the example programs,
# headless, with tavik-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target tavik-cli
./build/cli/tavik-cli match --pairs --rounds 10 examples/*.prg
