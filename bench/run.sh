#!/usr/bin/env bash
# bench/run.sh [--check] [NAME...]: builds the benchmarks in Release, makes the large office once and
# runs the named figures, or all of them; bench/README.md tells what each one times, beside what,
# and its bar. Each program (tarvelo-bench-NAME from bench/NAME_bench.cpp) runs the names it knows;
# `PROGRAM --list` tells which.
#
# Standard output holds the figure lines alone, "NAME key=value ...", then one line
# "N figures, M within their bars". A figure is within its bar when its ratio is at most its bar
# and each of its limit_X is at least its ours_X. With --check the status is 1 when one is not.
# The build's output goes to build/bench/build.log; the programs say what went wrong on stderr.
#
# The data set lives in bench/data/ (ignored by git). It is made only when it is missing or
# bench/generate.cpp is newer than it (not on every relink of the generator); delete the folder
# to force it. It is made under build/ and moved in place, so a failed run leaves no half set.
# The import's Paradox offices are written once into build/bench/cache/. The office server's figures
# keep their server's cluster, the office loaded, in bench/data-server/ (ignored by git), made again by
# tarvelo-bench-server when the data set changes.
#
# Environment: TARVELO_BENCH_REPS=N sets the repetitions; TARVELO_BENCH_VERBOSE=1 prints each
# repetition and where the time went, to stderr.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$bench")
build="$repo/build/bench"
data="$bench/data"
log="$build/build.log"

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi

mkdir -p "$build"
if ! {
  "$repo/scripts/install-deps.sh"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVELO_BENCH=ON -DTARVELO_TESTS=OFF
  cmake --build "$build" -j"$(nproc)" --target tarvelo-bench-data tarvelo-benches
} > "$log" 2>&1; then
  echo "bench/run.sh: the build failed; see $log" >&2
  exit 2
fi

if [[ ! -f "$data/tarvelo.sqlite" || "$bench/generate.cpp" -nt "$data/tarvelo.sqlite" ]]; then
  fresh="$build/bench/data.new"
  rm -rf "$data" "$fresh"
  "$build/bench/tarvelo-bench-data" "$fresh" >> "$log" 2>&1
  mv "$fresh" "$data"
  echo "data set made in $data" >> "$log"
fi

reps=()
[[ -n "${TARVELO_BENCH_REPS:-}" ]] && reps=(--reps "$TARVELO_BENCH_REPS")
export TARVELO_BENCH_CACHE="$build/cache"
mkdir -p "$TARVELO_BENCH_CACHE"
mapfile -t programs < "$build/bench/programs.txt"

# Every name asked for must belong to some program.
for name in "$@"; do
  found=0
  for program in "${programs[@]}"; do
    "$program" --list | grep -qx "$name" && found=1
  done
  [[ $found == 1 ]] || { echo "bench/run.sh: unknown benchmark $name" >&2; exit 2; }
done

figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
failed=0
for program in "${programs[@]}"; do
  mine=()
  for name in "$@"; do "$program" --list | grep -qx "$name" && mine+=("$name"); done
  [[ $# -gt 0 && ${#mine[@]} -eq 0 ]] && continue
  "$program" --data "$data" "${reps[@]}" "${mine[@]}" | tee -a "$figures" || failed=1
done

# Each line within its bar or not; the names of those that are not go to stderr.
summary=$(awk '
  {
    delete v
    for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
    ok = 1
    if (("ratio" in v) && ("bar" in v) && v["ratio"] + 0 > v["bar"] + 0) ok = 0
    for (k in v)
      if (substr(k, 1, 6) == "limit_" && (("ours_" substr(k, 7)) in v) && v["ours_" substr(k, 7)] + 0 > v[k] + 0) ok = 0
    if (ok) ++within; else print "above its bar: " $1 > "/dev/stderr"
  }
  END { printf "%d figures, %d within their bars\n", NR, within }' "$figures")
echo "$summary"

[[ $failed == 0 ]] || exit 1
if [[ $check == 1 ]]; then
  read -r total _ within _ <<< "$summary"
  [[ $total == "$within" ]] || exit 1
fi
exit 0
