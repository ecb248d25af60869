#!/usr/bin/env bash
# Runs every libFuzzer target for a given time and keeps its corpus under fuzz/corpus/<target>.
#
#   bash scripts/fuzz.sh [--if-available] [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); TARGETs: catalogue_fuzz, reader_fuzz, odb_files_fuzz,
# rtf_fuzz, bmp_fuzz (default all). The targets need clang (libFuzzer): without clang++ the script fails, or with
# --if-available (what CI uses) says so and succeeds. Targets are built into build-fuzz/
# (QUARN_FUZZ_BUILD_DIR). Each run starts from the kept corpus; afterwards the new inputs that
# add coverage are merged into fuzz/corpus/<target>, crashing inputs stay in
# build-fuzz/artifacts/<target>/. Ends with one line per target: executions, crashes, corpus
# size; exits non-zero when a target crashed.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

if_available=0
if [[ "${1:-}" == "--if-available" ]]; then
  if_available=1
  shift
fi
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(catalogue_fuzz reader_fuzz odb_files_fuzz rtf_fuzz bmp_fuzz)
build_dir="${QUARN_FUZZ_BUILD_DIR:-build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1; then
  if ((if_available)); then
    echo "fuzz.sh: clang++ is not installed; fuzzing skipped"
    exit 0
  fi
  echo "fuzz.sh: the fuzz targets need clang++ (apt-get install clang)" >&2
  exit 1
fi

cmake -S fuzz -B "$build_dir" -G Ninja --log-level=WARNING -DCMAKE_CXX_COMPILER=clang++ \
  -DQUARN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"${QUARN_JOBS:-6}" --target "${targets[@]}"

summary=()
failed=0
for t in "${targets[@]}"; do
  name="${t%_fuzz}"
  corpus="fuzz/corpus/$name"
  work="$build_dir/corpus/$name"
  artifacts="$build_dir/artifacts/$name"
  mkdir -p "$corpus" "$work" "$artifacts"
  log="$build_dir/$name.log"
  stamp="$build_dir/$name.start"
  touch "$stamp"
  echo "== $t: $seconds s (log: $log)"
  set +e
  "$build_dir/$t" "$work" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" -close_fd_mask=3 >"$log" 2>&1
  rc=$?
  set -e
  # Only inputs that add coverage go into the kept corpus.
  "$build_dir/$t" -merge=1 "$corpus" "$work" >"$build_dir/$name.merge.log" 2>&1 || true
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
  crashes="$(find "$artifacts" -type f -newer "$stamp" \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  files="$(find "$corpus" -type f | wc -l)"
  summary+=("$(printf '%-16s %12s executions %4s crashes %6s corpus files' "$t" "${runs:-?}" "$crashes" "$files")")
  if ((rc != 0 || crashes > 0)); then failed=1; fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
