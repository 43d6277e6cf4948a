#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize, or build-fuzz/ with
# --fuzz: the libFuzzer targets only, built with clang). --run builds into build/ only
# what running needs: the module, the tools, their man pages (no tests, no benchmarks).
# The prefix is the packages' (/usr); `cmake --install build --prefix DIR` or DESTDIR
# installs elsewhere.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$ROOT/build"; EXTRA=(-DCMAKE_INSTALL_PREFIX=/usr)
if [[ "${1:-}" == "--run" ]]; then
  EXTRA+=(-DR10_BUILD_TESTS=OFF -DR10_BUILD_BENCH=OFF); shift
elif [[ "${1:-}" == "--sanitize" ]]; then
  DIR="$ROOT/build-asan"; EXTRA+=(-DR10_SANITIZE=ON -DR10_BUILD_BENCH=OFF); shift
elif [[ "${1:-}" == "--fuzz" ]]; then
  DIR="$ROOT/build-fuzz"
  EXTRA+=(-DR10_FUZZ=ON -DR10_BUILD_TESTS=OFF -DR10_BUILD_BENCH=OFF
         -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14); shift
else
  EXTRA+=(-DR10_BUILD_TESTS=ON -DR10_BUILD_BENCH=ON)
fi
# ccache, when present, makes rebuilds in other clones of the tree cheap.
command -v ccache >/dev/null && EXTRA+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${EXTRA[@]}" >/dev/null
cmake --build "$DIR" -j "$(nproc)" "$@"
