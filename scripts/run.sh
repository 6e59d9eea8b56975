#!/usr/bin/env bash
# Builds the programs, creates the demo databases in ./demo and runs the main job on them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
CLI=./build/dravik-cli
$CLI demo --base demo
$CLI sobre --base demo
# The demo month: November 2026. The generated file's path is printed last.
$CLI gerar --base demo --mes 11 --ano 2026 --opcoes VECKN
