#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole suite twice: the normal build (the
# database suites once more against a PostgreSQL server) and the address+undefined
# sanitizer build; the sanitizer stage also runs every fuzz target for a bounded time
# (FUZZ_SECONDS each, default 20).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/setup.sh" --test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# use_tls=0: the leak checker of this compiler misreads the dynamic TLS of libraries a
# host unloaded (dlclose of the module) under this glibc, and crashes at exit ("Tracer
# caught signal 11"). Without TLS as roots it reports more, never less: what only a
# thread's own storage holds counts as leaked (glib's per-thread data, suppressed).
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0:use_tls=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash "$ROOT/scripts/build.sh"
# The database suites run a second time against a throwaway PostgreSQL server, stopped
# whatever the tests do.
PGDIR=$(mktemp -d "${TMPDIR:-/tmp}/r10-pgtest-XXXXXX")
trap 'bash "$ROOT/scripts/pgserver.sh" stop "$PGDIR"; rm -rf "$PGDIR"' EXIT
bash "$ROOT/scripts/pgserver.sh" start "$PGDIR"
R10_PG_CONNINFO=$(cat "$PGDIR/conninfo") ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)"
bash "$ROOT/scripts/pgserver.sh" stop "$PGDIR"
bash "$ROOT/scripts/build.sh" --sanitize
ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$(nproc)"
bash "$ROOT/scripts/build.sh" --fuzz
bash "$ROOT/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}"
