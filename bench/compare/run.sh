#!/usr/bin/env bash
# Runs the same programs in QUARN, Python and Lua and prints their wall times side by side, with
# the ratios QUARN/Python and QUARN/Lua, all measured in this one run.
#
# Usage: bench/compare/run.sh [build-dir]        (default: the tree's build/)
# Environment: RUNS (timed runs per program, the best counts; default 3), PYTHON (default
# python3), LUA (default lua5.4, else lua). A language whose interpreter is missing is skipped.
#
# Every program runs in a fresh temporary directory that is its working directory and its HOME;
# QUARN gets ERROR=<build-dir>/data and no QUARNODB. A benchmark with a set-up step (load reads
# the database that create writes) gets a copy of a directory prepared once, untimed, by the
# set-up program of the same language. Each program's answer (the last number it prints; for
# QUARN the value of its last line) is compared across the languages.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-"$here/../../build"}" 2>/dev/null && pwd) || {
  echo "run.sh: no build directory ${1:-"$here/../../build"}" >&2
  exit 2
}
quarn="$build/src/quarn"
if [[ ! -x "$quarn" ]]; then
  echo "run.sh: $quarn is missing; build it first" >&2
  exit 2
fi
runs=${RUNS:-3}
benchmarks=(startup loop send create load)
declare -A setup_of=([load]=create)

export ERROR="$build/data" TERM=dumb LC_ALL=C
unset QUARNODB

# The interpreters; a pyenv-style shim is replaced by the interpreter it starts, so that the
# shim's own start-up is not measured.
python=${PYTHON:-python3}
if command -v "$python" >/dev/null 2>&1; then
  python=$("$python" -c 'import sys; print(sys.executable)' 2>/dev/null) || python=
else
  python=
fi
lua=${LUA:-}
if [[ -z "$lua" ]]; then
  for candidate in lua5.4 lua; do
    if command -v "$candidate" >/dev/null 2>&1; then lua=$candidate; break; fi
  done
elif ! command -v "$lua" >/dev/null 2>&1; then
  lua=
fi
[[ -n "$python" ]] || echo "run.sh: python3 not found; the Python column is skipped" >&2
[[ -n "$lua" ]] || echo "run.sh: lua5.4 not found; the Lua column is skipped" >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run_program LANG NAME DIR: runs NAME's program of LANG in DIR, its output into DIR/.out.
# Sets `elapsed` (nanoseconds) and returns the program's exit status.
run_program() {
  local lang=$1 name=$2 dir=$3 start end rc
  start=$(date +%s%N)
  case $lang in
    quarn) (cd "$dir" && HOME="$dir" "$quarn" -B <"$here/$name.qs" >"$dir/.out" 2>&1) ;;
    python) (cd "$dir" && HOME="$dir" "$python" "$here/$name.py" </dev/null >"$dir/.out" 2>&1) ;;
    lua) (cd "$dir" && HOME="$dir" "$lua" "$here/$name.lua" </dev/null >"$dir/.out" 2>&1) ;;
  esac
  rc=$?
  end=$(date +%s%N)
  elapsed=$((end - start))
  return $rc
}

# The answer in a program's output: for QUARN the last echoed result that is a number (prompts
# such as "7>" stripped), for the others their last line.
answer_of() {
  local lang=$1 file=$2
  if [[ $lang == quarn ]]; then
    tr -d '\r' <"$file" | sed -E 's/^[0-9]+> ?//' | grep -E '^-?[0-9]+(\.[0-9]+)?L?$' | tail -n 1
  else
    tail -n 1 "$file"
  fi
}

# fresh_dir LANG NAME: a new empty directory (with the set-up copy, if NAME has one).
fresh_dir() {
  local lang=$1 name=$2 dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  if [[ -n "${setup_of[$name]:-}" ]]; then cp -a "$work/setup-$lang-$name/." "$dir/"; fi
  echo "$dir"
}

langs=(quarn)
[[ -n "$python" ]] && langs+=(python)
[[ -n "$lua" ]] && langs+=(lua)

declare -A best answer
warnings=()
for name in "${benchmarks[@]}"; do
  for lang in "${langs[@]}"; do
    setup=${setup_of[$name]:-}
    if [[ -n "$setup" ]]; then
      mkdir -p "$work/setup-$lang-$name"
      if ! run_program "$lang" "$setup" "$work/setup-$lang-$name"; then
        warnings+=("$name/$lang: the set-up program $setup failed")
      fi
    fi
    min=
    for ((r = 0; r < runs; r++)); do
      dir=$(fresh_dir "$lang" "$name")
      run_program "$lang" "$name" "$dir"
      rc=$?
      if ((rc != 0)); then
        warnings+=("$name/$lang: exit status $rc (output: $(tail -c 200 "$dir/.out" | tr -d '\r' | tr '\n' ' '))")
      fi
      if [[ -z "$min" || $elapsed -lt $min ]]; then min=$elapsed; fi
      answer[$name,$lang]=$(answer_of "$lang" "$dir/.out")
      rm -rf "$dir"
    done
    best[$name,$lang]=$min
  done
  # The three answers must agree.
  reference=${answer[$name,quarn]}
  [[ -n "$reference" ]] || warnings+=("$name: QUARN printed no numeric answer")
  for lang in "${langs[@]}"; do
    if [[ "${answer[$name,$lang]}" != "$reference" ]]; then
      warnings+=("$name: answers differ: QUARN '$reference', $lang '${answer[$name,$lang]}'")
    fi
  done
done

cpu=$(grep -m 1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //')
echo "QUARN $("$quarn" --version 2>/dev/null | sed 's/^quarn //') ($build), best of $runs runs," \
  "$(nproc 2>/dev/null || echo '?') CPUs, ${cpu:-unknown CPU}"
echo "python: ${python:-(missing)} $([[ -n "$python" ]] && "$python" -c 'import platform; print(platform.python_version())')"
echo "lua:    ${lua:-(missing)} $([[ -n "$lua" ]] && "$lua" -v 2>&1 | awk '{print $2}')"
echo
printf '%-8s %9s %9s %9s %13s %10s  %s\n' benchmark "QUARN s" "Python s" "Lua s" "QUARN/Python" "QUARN/Lua" answer
for name in "${benchmarks[@]}"; do
  awk -v name="$name" -v q="${best[$name,quarn]}" -v p="${best[$name,python]:-}" \
    -v l="${best[$name,lua]:-}" -v a="${answer[$name,quarn]}" 'BEGIN {
      qs = q / 1e9
      ps = p == "" ? "-" : sprintf("%.3f", p / 1e9)
      ls = l == "" ? "-" : sprintf("%.3f", l / 1e9)
      rp = p == "" ? "-" : sprintf("%.1f", q / p)
      rl = l == "" ? "-" : sprintf("%.1f", q / l)
      printf "%-8s %9.3f %9s %9s %13s %10s  %s\n", name, qs, ps, ls, rp, rl, a
    }'
done
if ((${#warnings[@]} > 0)); then
  echo
  for w in "${warnings[@]}"; do echo "WARNING: $w"; done
  exit 1
fi
