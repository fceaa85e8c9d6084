#!/usr/bin/env bash
# private-folders.sh DIR COMMAND [ARG…]: runs COMMAND with a home and XDG folders of its own, made
# afresh under DIR, so that nothing it writes lands in the user's folders. The test programs on
# GoogleTest make theirs themselves (support/TestMain.cpp); this serves the other tests.
set -euo pipefail
dir=$1
shift
rm -rf "$dir"
mkdir -p "$dir"/{home,config,data,cache}
mkdir -m 0700 "$dir/runtime"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
  XDG_RUNTIME_DIR="$dir/runtime"
exec "$@"
