#!/usr/bin/env bash
# Installs what is missing, builds the project and runs the whole test suite twice: a normal
# g++ build, then a clang build with AddressSanitizer and UndefinedBehaviorSanitizer, both with
# warnings as errors; then it fuzzes the BMP reader for a minute. Without a display the suite
# runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
# Slow unwinding: the GL driver has no frame pointers, and its leaks must be matched by name.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESPHERE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  if [ -n "${DISPLAY:-}" ]; then
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure
  else
    xvfb-run -a -s "-screen 0 1024x1024x24" ctest --test-dir "$dir" -j "$jobs" --output-on-failure
  fi
}

echo "== Tests =="
run_suite build -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
echo "== Tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
run_suite build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCUBESPHERE_SANITIZE=ON -DCUBESPHERE_BENCHMARKS=OFF

echo "== Fuzzing the BMP reader for 60 s =="
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCUBESPHERE_FUZZ=ON -DCUBESPHERE_TESTS=OFF \
  -DCUBESPHERE_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_bmp_read
# The corpus grows from run to run, seeded with the conformance suite's images.
# A finding is saved under build-fuzz/findings/ and fails the run.
mkdir -p build-fuzz/corpus build-fuzz/findings
ASAN_OPTIONS="detect_leaks=1" build-fuzz/tests/fuzz/fuzz_bmp_read -max_total_time=60 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
  build-fuzz/corpus ../shared/bmpsuite/images/{g,q,b,x}
