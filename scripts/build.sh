#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$ROOT/build"; EXTRA=()
if [[ "${1:-}" == "--sanitize" ]]; then
  DIR="$ROOT/build-asan"; EXTRA=(-DR10_SANITIZE=ON -DR10_BUILD_BENCH=OFF); shift
fi
# ccache, when present, makes rebuilds in other clones of the tree cheap.
command -v ccache >/dev/null && EXTRA+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${EXTRA[@]}" >/dev/null
cmake --build "$DIR" -j "$(nproc)" "$@"
