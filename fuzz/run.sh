#!/usr/bin/env bash
# Builds the fuzz targets (if needed) and runs each one for a bounded time.
#
#   fuzz/run.sh                    every target, FUZZ_SECONDS (default 60) each
#   fuzz/run.sh fuzz_scanner ...   only the named targets
#
# Each target starts from a scratch copy of its seed corpus, so the committed
# corpus never grows. A crash, a sanitizer report, a hang or a failed check
# (an abort) makes the script exit non-zero; the input that caused it is left in
# the artifact directory and shown as a hex dump.
#
# Environment: FUZZ_SECONDS, FUZZ_BUILD_DIR (default build-fuzz), FUZZ_ARTIFACTS
# (default $FUZZ_BUILD_DIR/artifacts; emptied per target before its run; the
# fuzzer's log goes beside it as <target>.log), FUZZ_CXX (default clang++; it
# counts only when the build directory is first configured), FUZZ_REQUIRED=1 to
# fail instead of skipping when no clang with libFuzzer is available.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
cxx="${FUZZ_CXX:-clang++}"
artifacts="${FUZZ_ARTIFACTS:-$build/artifacts}"
all_targets=(fuzz_scanner fuzz_lwreader fuzz_compare fuzz_roundtrip fuzz_indexkeys)
if [ "$#" -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

skip() {
  echo "fuzz: $1" >&2
  if [ "${FUZZ_REQUIRED:-0}" = 1 ]; then exit 1; fi
  echo "fuzz: skipped" >&2
  exit 0
}

command -v "$cxx" >/dev/null 2>&1 || skip "no $cxx found; the fuzz targets need clang with libFuzzer"

mkdir -p "$build"
CXX="$cxx" cmake -S . -B "$build" -DZORVEN_FUZZ=ON -DZORVEN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/fuzz-configure.log" 2>&1 || {
  cat "$build/fuzz-configure.log" >&2
  exit 1
}
if ! grep -q '^ZORVEN_LIBFUZZER_LINKS:INTERNAL=1$' "$build/CMakeCache.txt" 2>/dev/null; then
  # CXX only counts when the build directory is first configured.
  if ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "fuzz: $build was configured with another compiler; remove it or set FUZZ_BUILD_DIR" >&2
    exit 1
  fi
  skip "$cxx cannot link -fsanitize=fuzzer (see $build/fuzz-configure.log)"
fi
cmake --build "$build" --target zorven_fuzz -j "$(nproc 2>/dev/null || echo 2)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zorven-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

hexdump_of() {
  if command -v xxd >/dev/null 2>&1; then xxd "$1" | head -64; else od -A x -t x1z "$1" | head -64; fi
}

status=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  seeds="fuzz/corpus/$target"
  if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
    echo "fuzz: unknown target $target" >&2
    status=1
    continue
  fi
  corpus="$scratch/$target"
  rm -rf "$artifacts/$target"
  mkdir -p "$corpus" "$artifacts/$target"
  cp "$seeds"/* "$corpus"/
  echo "fuzz: $target for ${seconds}s" >&2
  # -timeout: an input that takes this long counts as a hang, a fault of its own.
  # -dict: the tokens that matter to the scanner and the reader, and the Czech
  # letters in both encodings, which random mutation seldom builds.
  # -entropic_scale_per_exec_time: the inputs stretched past the streams' block
  # (see fuzz_support.h) run some hundred times longer than the rest; without it
  # they fill the corpus and the runs per second drop more than tenfold.
  if "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -entropic_scale_per_exec_time=1 -dict=fuzz/zorven.dict \
      -artifact_prefix="$artifacts/$target/" "$corpus" >"$artifacts/$target.log" 2>&1; then
    echo "fuzz: $target found nothing" >&2
  else
    status=1
    tail -n 60 "$artifacts/$target.log" >&2
    for found in "$artifacts/$target"/*; do
      [ -f "$found" ] || continue
      echo "fuzz: $target: input $found" >&2
      hexdump_of "$found" >&2
    done
    echo "fuzz: $target FAILED" >&2
  fi
done
exit "$status"
