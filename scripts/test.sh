#!/usr/bin/env bash
# Builds QUARN and runs the whole test suite (unit tests and script tests) with CTest.
#
#   bash scripts/test.sh [--sanitize] [--build-dir DIR] [CTEST-ARGS...]
#
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan
# (benchmarks off) and runs the tests with leak detection; the first report stops the run.
# Further arguments go to ctest, e.g. `bash scripts/test.sh -R script/` for the script tests.
#
# Environment: QUARN_BUILD_DIR (the build directory), QUARN_SANITIZE=1 (same as --sanitize).
# Exits non-zero when the build or any test fails.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

sanitize="${QUARN_SANITIZE:-0}"
build_dir="${QUARN_BUILD_DIR:-}"
ctest_args=()
while (($#)); do
  case "$1" in
    --sanitize) sanitize=1 ;;
    --build-dir)
      [[ $# -ge 2 ]] || { echo "test.sh: --build-dir needs a directory" >&2; exit 2; }
      build_dir="$2"
      shift
      ;;
    --build-dir=*) build_dir="${1#--build-dir=}" ;;
    -h | --help) sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done
case "$sanitize" in
  "" | 0 | OFF | off | no | false) sanitize=0 ;;
  *) sanitize=1 ;;
esac
if [[ -z "$build_dir" ]]; then
  if ((sanitize)); then build_dir=build-asan; else build_dir=build; fi
fi

setup_args=(--build-dir "$build_dir")
if ((sanitize)); then
  setup_args+=(--sanitize)
  # Exported before the build too: test discovery runs the test programs.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
fi

# Both are passed on explicitly.
unset QUARN_SANITIZE QUARN_BUILD_DIR

bash scripts/setup-debian.sh "${setup_args[@]}"

jobs="${QUARN_JOBS:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}"
echo "Running the tests in $build_dir ..."
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error --timeout 600 \
  -j"$jobs" "${ctest_args[@]}"
