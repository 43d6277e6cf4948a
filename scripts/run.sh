#!/usr/bin/env bash
# Sets up the machine (the packages building and running need, nothing of the tests),
# builds what running needs (the module and the tools, no tests or benchmarks), creates
# the demo plant database and runs report R10: the window when there is a display,
# otherwise a PDF of the demo day. With --server the demo plant lives on a throwaway
# PostgreSQL server (scripts/pgserver.sh, left running; stop it with
# `bash scripts/pgserver.sh stop out/pgserver`).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/setup.sh" $([[ ${1:-} == --server ]] && echo --server)
bash "$ROOT/scripts/build.sh" --run
DEMO="$ROOT/out/demo-plant.db"
mkdir -p "$ROOT/out"
if [[ ${1:-} == --server ]]; then
  # The same demo plant on a PostgreSQL server of its own (out/pgserver, 127.0.0.1).
  shift
  DEMO="$ROOT/out/demo-server"
  bash "$ROOT/scripts/pgserver.sh" start "$ROOT/out/pgserver"
  if [[ ! -f "$DEMO.params" ]]; then
    # The administrator's password stays in the server's password file: only the file's
    # name (passfile=, PGPASSFILE) reaches a command line, never the secret.
    ADMIN=$(cat "$ROOT/out/pgserver/conninfo")
    export PGPASSFILE="$ROOT/out/pgserver/pgpass"
    # The demo plant has a database of its own, never the maintenance database postgres.
    psql "$ADMIN" -qc "CREATE DATABASE r10demo" 2>/dev/null || true
    "$ROOT/build/bin/r10-plantdb" create "$DEMO" --demo --force --server "${ADMIN/dbname=postgres/dbname=r10demo}"
    unset PGPASSFILE
  fi
elif [[ ! -f "$DEMO" ]]; then
  "$ROOT/build/bin/r10-plantdb" create "$DEMO" --demo
fi
export R10_SETTINGS="${R10_SETTINGS:-$DEMO.settings}"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$ROOT/build/bin/r10host" --params "$DEMO.params" --window "$@"
else
  "$ROOT/build/bin/r10host" --params "$DEMO.params" --pdf "$ROOT/out/R10-demo.pdf" \
    --date "$(if [[ -f $DEMO ]]; then "$ROOT/build/bin/r10-plantdb" demo-date "$DEMO"; else echo 10/05/2024; fi)" "$@"
  echo "Relatório gravado em $ROOT/out/R10-demo.pdf"
fi
