#!/usr/bin/env bash
# Builds Tarvelo with its tests and runs them all, installing what is missing; then builds the fuzz
# targets with clang and runs each for a bounded time. The last line is the verdict over both runs,
# and the status is non-zero when any test failed.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)
passed=0
failed=0

# ctest's summary line gives the counts (its log copies the terminal's colours); a run that ends
# without one counts as one failure.
run_tests() {
  local log summary
  log=$(mktemp)
  (cd "$1" && ctest --output-on-failure --progress -j"$jobs" --output-log "$log") || true
  summary=$(sed -e 's/\x1b\[[0-9;]*m//g' -n -e 's/.*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$log")
  rm -f "$log"
  if [[ -z "$summary" ]]; then
    failed=$((failed + 1))
    return
  fi
  read -r run_failed run_total <<< "$summary"
  passed=$((passed + run_total - run_failed))
  failed=$((failed + run_failed))
}

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/test -j"$jobs"
run_tests build/test

cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELO_FUZZ=ON \
  -DTARVELO_TESTS=OFF > /dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz-all
run_tests build/fuzz

echo "$passed passed, $failed failed"
((failed == 0))
