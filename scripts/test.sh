#!/usr/bin/env bash
# Installs what is missing, builds the project and runs the whole test suite twice: a normal
# g++ build, then (after fuzzing the BMP reader for a minute) a clang build with
# AddressSanitizer and UndefinedBehaviorSanitizer, both with warnings as errors. The sanitizer
# suite comes last so that the run ends with its summary. Without a display the suite runs
# under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The machine is shared: at most 8 jobs.
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
# Fast unwinding: the slow unwinder deadlocks inside libgcc once the GL driver's JIT has
# registered its frames. The driver's own leaks are matched by module name, which works only
# while the driver stays mapped; Mesa unloads it when a display closes, so the sanitizer
# suite preloads it (GL_DRIVER_PRELOAD below).
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite() {
  local dir=$1 preload=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESPHERE_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  if [ -n "${DISPLAY:-}" ]; then
    env LD_PRELOAD="$preload" ctest --test-dir "$dir" -j "$jobs" --output-on-failure
  else
    xvfb-run -a -s "-screen 0 1024x1024x24" \
      env LD_PRELOAD="$preload" ctest --test-dir "$dir" -j "$jobs" --output-on-failure
  fi
}

echo "== Tests =="
run_suite build "" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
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

echo "== Tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
GL_DRIVER_PRELOAD="$(echo /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGLX_mesa.so.0)"
run_suite build-asan "$GL_DRIVER_PRELOAD" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCUBESPHERE_SANITIZE=ON -DCUBESPHERE_BENCHMARKS=OFF

