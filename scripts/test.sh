#!/usr/bin/env bash
# Installs what is missing, builds the project and runs the whole test suite twice: a normal
# g++ build, then a clang build with AddressSanitizer and UndefinedBehaviorSanitizer, both with
# warnings as errors. Without a display the suite runs under Xvfb.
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
