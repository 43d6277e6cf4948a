#!/bin/bash
# Pictures of the form framework's windows (preview on a sample report, a report
# form on the printable base), for a look by eye.
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER] (default /tmp/r10-screenshots)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-screenshots}
OUT=${1:-/tmp/r10-screenshots}
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DR10_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target forms_screenshots -j2
QT_QPA_PLATFORM=offscreen "$BUILD/tests/forms/forms_screenshots" "$OUT"
