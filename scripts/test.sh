#!/usr/bin/env bash
# Builds everything and runs the whole test suite: once in the normal build (SQLite and the
# local PostgreSQL server) and once more, the core tests, under Address- and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
ZELTA_TEST_PG=$(bash scripts/pg-test-server.sh | tail -n 1)
export ZELTA_TEST_PG
JOBS=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"
ctest --test-dir build --output-on-failure -j"$JOBS"

if [ "${ZELTA_SEM_SANITIZER:-0}" != "1" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZELTA_SANITIZE=ON -DZELTA_GUI=OFF -DZELTA_BENCH=OFF >/dev/null
  cmake --build build-asan -j"$JOBS"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$JOBS"
fi
