#!/usr/bin/env bash
# Sets up the machine, builds, creates the demo plant database and runs report R10:
# the window when there is a display, otherwise a PDF of the demo day.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh"
DEMO="$ROOT/out/demo-plant.db"
mkdir -p "$ROOT/out"
if [[ ! -f "$DEMO" ]]; then
  "$ROOT/build/hostdb/r10-plantdb" create "$DEMO" --demo
fi
export R10_SETTINGS="${R10_SETTINGS:-$DEMO.settings}"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$ROOT/build/host/r10host" --params "$DEMO.params" --window "$@"
else
  "$ROOT/build/host/r10host" --params "$DEMO.params" --pdf "$ROOT/out/R10-demo.pdf" \
    --date "$("$ROOT/build/hostdb/r10-plantdb" demo-date "$DEMO")" "$@"
  echo "Relatório gravado em $ROOT/out/R10-demo.pdf"
fi
