#!/usr/bin/env bash
# Builds the benchmarks in Release, makes the large office once and runs the named benchmarks, or all
# of them: bench/run.sh [NAME...]. Each program (tarvelo-bench-NAME from bench/NAME_bench.cpp) runs
# the names it knows; `PROGRAM --list` tells which.
#
# The data set lives in bench/data/ (ignored by git). It is made only when it is missing or
# bench/generate.cpp is newer than it (not on every relink of the generator); delete the folder
# to force it. It is made under build/ and moved in place, so a failed run leaves no half set.
#
# Output: one line per figure, "NAME key=value ...": ours_ms and ref_ms (medians over the
# repetitions, ours and the reference measured in the same run), ratio = ours/ref, peak_mb = VmHWM.
# Environment: TARVELO_BENCH_REPS=N sets the repetitions; TARVELO_BENCH_VERBOSE=1 prints each
# repetition and where the time went, to stderr.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")
build="$repo/build/bench"
data="$bench/data"

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVELO_BENCH=ON -DTARVELO_TESTS=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target tarvelo-bench-data tarvelo-benches

if [[ ! -f "$data/tarvelo.sqlite" || "$bench/generate.cpp" -nt "$data/tarvelo.sqlite" ]]; then
  fresh="$build/bench/data.new"
  rm -rf "$data" "$fresh"
  "$build/bench/tarvelo-bench-data" "$fresh"
  mv "$fresh" "$data"
  echo "data set moved to $data"
fi

reps=()
[[ -n "${TARVELO_BENCH_REPS:-}" ]] && reps=(--reps "$TARVELO_BENCH_REPS")
mapfile -t programs < "$build/bench/programs.txt"

# Every name asked for must belong to some program.
for name in "$@"; do
  found=0
  for program in "${programs[@]}"; do
    "$program" --list | grep -qx "$name" && found=1
  done
  [[ $found == 1 ]] || { echo "bench/run.sh: unknown benchmark $name" >&2; exit 2; }
done

status=0
for program in "${programs[@]}"; do
  mine=()
  for name in "$@"; do "$program" --list | grep -qx "$name" && mine+=("$name"); done
  [[ $# -gt 0 && ${#mine[@]} -eq 0 ]] && continue
  "$program" --data "$data" "${reps[@]}" "${mine[@]}" || status=1
done
exit $status
