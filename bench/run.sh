#!/usr/bin/env bash
# Builds the benchmarks in Release, makes the large office once and runs the named benchmarks
# (grid_open grid_last grid_step_back grid_memory), or all of them: bench/run.sh [NAME...]
#
# The data set lives in bench/data/ (ignored by git). It is made only when it is missing or
# bench/generate.cpp is newer than it (not on every relink of the generator); delete the folder
# to force it. It is made under build/ and moved in place, so a failed run leaves no half set.
#
# Output: one line per figure, "NAME key=value ...". ours_ms and ref_ms are medians over the
# repetitions; for grid_step_back they are the total of its 20 Up presses (the *_step_ms keys
# divide by 20). ratio = ours/ref; peak_mb = VmHWM of the process with the grid open.
# Environment: TARVELO_BENCH_REPS=N sets the repetitions; TARVELO_BENCH_VERBOSE=1 prints each
# repetition and where the time of opening and of each key press went, to stderr.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")
build="$repo/build/bench"
data="$bench/data"

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVELO_BENCH=ON -DTARVELO_TESTS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target tarvelo-bench-data tarvelo-bench

if [[ ! -f "$data/tarvelo.sqlite" || "$bench/generate.cpp" -nt "$data/tarvelo.sqlite" ]]; then
  fresh="$build/bench/data.new"
  rm -rf "$data" "$fresh"
  "$build/bench/tarvelo-bench-data" "$fresh"
  mv "$fresh" "$data"
  echo "data set moved to $data"
fi

reps=()
[[ -n "${TARVELO_BENCH_REPS:-}" ]] && reps=(--reps "$TARVELO_BENCH_REPS")
exec "$build/bench/tarvelo-bench" --data "$data" "${reps[@]}" "$@"
