#!/usr/bin/env bash
# Builds Tarvelo in Release and starts it on a demo data directory, installing what is missing.
# After the build it says where the data is and which alias the program follows.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF > /dev/null
cmake --build build/release -j"$(nproc)"
echo

tool=build/release/tools/tarvelo-db/tarvelo-db
data="${XDG_DATA_HOME:-$HOME/.local/share}/tarvelo/demo"
if [[ -f "$data/tarvelo.sqlite" ]]; then
  echo "run.sh: demo data directory $data"
else
  "$tool" create "$data" --demo
fi
# An alias the user defined is kept: the program opens the data it names.
if defined=$("$tool" aliases | grep -i '^TARVELO='); then
  echo "run.sh: the program follows the alias $defined"
else
  "$tool" alias TARVELO "$data"
fi
echo "run.sh: starting build/release/src/tarvelo; closing its main window ends it"
exec build/release/src/tarvelo
