#!/usr/bin/env bash
# Builds Tarvelo with its tests and runs them all, installing what is missing; then builds the fuzz
# targets with clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/test -j"$(nproc)"
(cd build/test && ctest --output-on-failure -j"$(nproc)")

cmake -S . -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVELO_FUZZ=ON -DTARVELO_TESTS=OFF > /dev/null
cmake --build build/fuzz -j"$(nproc)" --target fuzz-all
(cd build/fuzz && ctest --output-on-failure -j"$(nproc)")
