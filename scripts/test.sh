#!/usr/bin/env bash
# Installs what is missing, then runs every test stage in turn and ends with a summary:
#   1. the test suite in a g++ build,
#   2. the web page (scripts/web.sh --build) in headless Chromium, against the g++ build's viewer,
#   3. fuzz runs (clang, libFuzzer) of the BMP reader, the picture reader, the face-set loader
#      and make_cubemap's picture path, 150 s in all,
#   4. the test suite again in a clang build with AddressSanitizer and UndefinedBehaviorSanitizer.
# Both suites build with warnings as errors and run under Xvfb when there is no display. A
# failing stage does not stop the later ones; the exit status is 1 if any stage failed. The
# closing lines list the tests that were skipped and why (in a plain clone: those that need
# the outside data of CUBESPHERE_SHARED_DIR).
# CUBESPHERE_JOBS sets the parallel build and test jobs (default: the cores, at most 8);
# CUBESPHERE_SHARED_DIR, when set, names the folder of outside data for all three builds.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test || exit 1

jobs=${CUBESPHERE_JOBS:-$(nproc)}
[ -z "${CUBESPHERE_JOBS:-}" ] && [ "$jobs" -gt 8 ] && jobs=8
# Fast unwinding: the slow unwinder deadlocks inside libgcc once the GL driver's JIT has
# registered its frames. The driver's own leaks are matched by module name, which works only
# while the driver stays mapped; Mesa unloads it when a display closes, so the sanitizer
# suite preloads it (GL_DRIVER_PRELOAD below).
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Without it each build keeps what it was configured with (by default ../shared, if there).
shared_dir_arg=()
[ -n "${CUBESPHERE_SHARED_DIR+set}" ] && shared_dir_arg=(-DCUBESPHERE_SHARED_DIR="$CUBESPHERE_SHARED_DIR")

results=() # "stage: passed|FAILED"
junit_files=()
stage_junit=""       # the results file of the suite the current stage ran, if any
failed_stages_only=0 # failed stages that no failed test case accounts for

# Runs a command with a display: the caller's, or a private Xvfb. The server picks its own free
# display number (-displayfd), so that suites run side by side never share or race for one.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
    return
  fi
  local number status=0 xvfb_pid
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 1024x1024x24 -nolisten tcp 2>/dev/null)
  xvfb_pid=$!
  if ! read -r -t 30 number <&3; then
    echo "Xvfb did not start within 30 s" >&2
    kill "$xvfb_pid" 2>/dev/null
    return 1
  fi
  DISPLAY=:$number "$@" || status=$?
  kill "$xvfb_pid" 2>/dev/null
  exec 3<&-
  return $status
}

# run_suite DIR PRELOAD CMAKE_ARGS...: configures, builds and runs the suite in DIR.
run_suite() {
  local dir=$1 preload=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESPHERE_WERROR=ON \
    -DCUBESPHERE_TESTS=ON "${shared_dir_arg[@]}" "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" &&
    junit_files+=("$dir/ctest-results.xml") &&
    stage_junit="$dir/ctest-results.xml" &&
    with_display env LD_PRELOAD="$preload" ctest --test-dir "$dir" -j "$jobs" \
      --output-on-failure --output-junit ctest-results.xml
}

# stage NAME FUNCTION: runs one stage and records its outcome.
stage() {
  echo "== $1 =="
  local status=0 failed_cases
  stage_junit=""
  "$2" || status=$?
  case $status in
  0) results+=("$1: passed") ;;
  *)
    results+=("$1: FAILED")
    failed_cases=0
    [ -n "$stage_junit" ] && read -r _ failed_cases _ < <(read_results "$stage_junit")
    [ "$failed_cases" -eq 0 ] && failed_stages_only=$((failed_stages_only + 1))
    ;;
  esac
}

gcc_suite() {
  run_suite build "" -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCUBESPHERE_BENCHMARKS=ON
}

# Each target gets its share of 150 s. A corpus grows from run to run; it is seeded with files
# the project writes itself and, when the outside data is there, with the conformance suites'
# images. A finding is saved under build-fuzz/findings/ and fails the stage; the runs and the
# coverage of each target are printed at its end.
fuzz_targets() {
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCUBESPHERE_FUZZ=ON -DCUBESPHERE_TESTS=OFF \
    -DCUBESPHERE_BENCHMARKS=OFF "${shared_dir_arg[@]}" >/dev/null &&
    cmake --build build-fuzz -j "$jobs" --target fuzz_bmp_read fuzz_picture_read fuzz_face_set \
      fuzz_make_cubemap make_fuzz_seeds || return 1
  mkdir -p build-fuzz/findings
  build-fuzz/tests/fuzz/make_fuzz_seeds build-fuzz/seeds || return 1
  local seeds=build-fuzz/seeds shared bmpsuite=() pngsuite=()
  shared=$(sed -n 's/^CUBESPHERE_SHARED_DIR:PATH=//p' build-fuzz/CMakeCache.txt)
  if [ -n "$shared" ]; then
    bmpsuite=("$shared"/bmpsuite/images/{g,q,b,x})
    pngsuite=("$shared"/pngsuite)
  else
    skipped_notes+=("fuzz seeds: only the project's own files; the bmpsuite and pngsuite images need CUBESPHERE_SHARED_DIR")
  fi
  local status=0
  fuzz_one fuzz_bmp_read 30 $seeds/bmp "${bmpsuite[@]}" || status=1
  fuzz_one fuzz_picture_read 60 $seeds/picture "${pngsuite[@]}" "${bmpsuite[@]}" || status=1
  fuzz_one fuzz_face_set 30 $seeds/faceset || status=1
  fuzz_one fuzz_make_cubemap 30 $seeds/picture "${pngsuite[@]}" || status=1
  return $status
}

# fuzz_one TARGET SECONDS SEED_DIR...: one run, its last lines and its runs and coverage.
fuzz_one() {
  local target=$1 seconds=$2 log=build-fuzz/$1.log status
  shift 2
  mkdir -p "build-fuzz/corpus/$target"
  build-fuzz/tests/fuzz/$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ "build-fuzz/corpus/$target" \
    "$@" >"$log" 2>&1
  status=$?
  [ $status -ne 0 ] && tail -n 40 "$log" >&2
  echo "$target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs," \
    "$(grep -o 'DONE *cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 | sed 's/DONE *//'), exit status $status"
  return $status
}

# At most 10 minutes; a session takes under a minute.
browser_tests() {
  if ! command -v node >/dev/null; then
    echo "browser tests: node is missing: run scripts/install-deps.sh web" >&2
    return 1
  fi
  # The page is where the build's last word says, as a user's script would take it. The copy
  # for the reader appends: opened plainly, /dev/stderr would empty a log file it goes to.
  local built
  built=$(scripts/web.sh --build | tee -a /dev/stderr | tail -n 1) || return 1
  CUBESPHERE_WEB_PAGE="${built##* }" CUBESPHERE_VIEWER="$PWD/build/src/cubesphere" \
    CUBESPHERE_OVERLAY_ORACLE="$PWD/build/tests/web_overlay_oracle" \
    timeout 600 node --test --test-reporter=spec tests/web/
  local status=$?
  [ $status -eq 124 ] && echo "browser tests: stopped after 600 s" >&2
  [ $status -ne 0 ] && echo "browser tests: failed; screenshots of failed checks in build/web-test-failures/" >&2
  return $status
}

sanitizer_suite() {
  local preload
  preload="$(echo /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGLX_mesa.so.0)"
  run_suite build-asan "$preload" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCUBESPHERE_SANITIZE=ON -DCUBESPHERE_BENCHMARKS=OFF
}

# The suites' results: first "PASSED FAILED SKIPPED" over all their test cases, then a line for
# each skipped test with the reason it gave.
read_results() {
  python3 - "$@" <<'EOF'
import re, sys, xml.etree.ElementTree as ET
passed = failed = 0
skipped = []
for path in sys.argv[1:]:
    try:
        cases = list(ET.parse(path).getroot().iter("testcase"))
    except (OSError, ET.ParseError):
        continue
    suite = path.split("/")[0]
    for case in cases:
        if case.get("status") == "notrun" or case.find("skipped") is not None:
            out = case.findtext("system-out") or ""
            reasons = re.findall(r"(?:SKIPPED: |Skipped\n)(.+)", out)
            reason = reasons[0].strip() if reasons else "no reason given"
            skipped.append(f"  {suite}: {case.get('name')}: {reason}")
        elif case.get("status") == "fail" or case.find("failure") is not None:
            failed += 1
        else:
            passed += 1
print(passed, failed, len(skipped))
print("\n".join(skipped))
EOF
}

summary() {
  echo "== Summary =="
  printf '  %s\n' "${results[@]}"
  local report passed failed skipped_count skipped
  report=$(read_results "${junit_files[@]}")
  read -r passed failed skipped_count <<<"$report"
  skipped=$(tail -n +2 <<<"$report")
  if [ -n "$skipped" ] || [ ${#skipped_notes[@]} -gt 0 ]; then
    echo "Skipped:"
    [ -n "$skipped" ] && echo "$skipped"
    [ ${#skipped_notes[@]} -gt 0 ] && printf '  %s\n' "${skipped_notes[@]}"
  else
    echo "Nothing was skipped."
  fi
  # One closing count over both suites; a failed stage that no test case accounts for (a
  # build that broke, the fuzz run, the browser tests) counts as one failure.
  echo "Tests: $passed passed, $((failed + failed_stages_only)) failed, $skipped_count skipped"
  ! printf '%s\n' "${results[@]}" | grep -q FAILED
}

skipped_notes=()
stage "Tests (g++)" gcc_suite
stage "Browser tests (headless Chromium)" browser_tests
stage "Fuzzing the readers for 150 s" fuzz_targets
stage "Tests with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" sanitizer_suite
summary
