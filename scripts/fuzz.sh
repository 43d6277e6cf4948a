#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ (scripts/build.sh --fuzz) for SECONDS each
# (default 20), starting from the seeds in fuzz/corpus/<target>/. New inputs go to a
# temporary folder, so the seeds stay as they are; a crash leaves its input in
# build-fuzz/crashes/ and fails the run.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECONDS_EACH="${1:-20}"; shift || true
TARGETS=("$@")
if ((${#TARGETS[@]} == 0)); then
  TARGETS=($(cd "$ROOT/fuzz/corpus" && ls -d fuzz_* ))
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tests/lsan.supp:print_suppressions=0:use_tls=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$ROOT/build-fuzz/crashes"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
for target in "${TARGETS[@]}"; do
  mkdir -p "$WORK/$target"
  echo "== $target, ${SECONDS_EACH} s"
  log="$WORK/$target.log"
  if ! nice "$ROOT/build-fuzz/fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/crashes/$target-" \
      "$WORK/$target" "$ROOT/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target failed; the input is in build-fuzz/crashes/"
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units|stat::new_units_added)" "$log" || true
done
