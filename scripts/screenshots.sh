#!/bin/bash
# Pictures for a look by eye: the form framework's windows (preview on a sample report, a
# report form on the printable base), report R10's window with its habilitation picker and
# its preview, both lookup dialogs, and the summary page of a report whose signatures follow
# a totals table taller than the legend (the PDF's page as PNG).
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER] (default /tmp/r10-screenshots)
# BUILD_DIR=DIR takes an existing build instead of configuring build-screenshots.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-screenshots}
OUT=${1:-/tmp/r10-screenshots}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DR10_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" --target forms_screenshots lookup_tests reports_tests -j2
export QT_QPA_PLATFORM=offscreen
"$BUILD/tests/forms/forms_screenshots" "$OUT"
# The tests named here keep their pictures when R10_SCREENSHOTS names a folder.
R10_SCREENSHOTS="$OUT" "$BUILD/tests/lookup/lookup_tests" --gtest_brief=1 \
  --gtest_filter='SingleSelection.SortAndSearchKeepEachOther:MultiSelection.NineDataColumnsWithTheFlagLastOpen'
R10_SCREENSHOTS="$OUT" "$BUILD/tests/reports/reports_tests" --gtest_brief=1 \
  --gtest_filter='WindowTest.ShowsLinesTodayAndTodas:WindowTest.PickerThenPreviewShowsThePickedHabilitation:LayoutTest.SignaturesFollowATotalsTableTallerThanTheLegend'
pdftoppm -png -r 110 -singlefile "$OUT/r10-signatures.pdf" "$OUT/r10-signatures"
ls -1 "$OUT"/*.png
