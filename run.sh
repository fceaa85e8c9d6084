#!/usr/bin/env bash
# Builds Tarvelo in Release and starts it on a demo data directory, installing what is missing.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARVELO_TESTS=OFF > /dev/null
cmake --build build/release -j"$(nproc)"

tool=build/release/tools/tarvelo-db/tarvelo-db
data="${XDG_DATA_HOME:-$HOME/.local/share}/tarvelo/demo"
[[ -f "$data/tarvelo.sqlite" ]] || "$tool" create "$data" --demo
if ! "$tool" aliases | grep -qi '^TARVELO='; then
  "$tool" alias TARVELO "$data"
fi
exec build/release/src/tarvelo
