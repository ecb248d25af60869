#!/usr/bin/env bash
# Runs the same programs in QUARN, Python and Lua and prints their wall times side by side, with
# the ratios QUARN/Python and QUARN/Lua, all measured in this one run.
#
# Usage: bench/compare/run.sh [build-dir]        (default: the tree's build/)
# Environment: RUNS (timed runs per program, the best counts; default 3), PYTHON (default
# python3), LUA (default lua5.4, else lua), TIMEOUT (seconds per run, default 120), ONLY (the
# rows to run, separated by spaces; default all). A language whose interpreter is missing is
# skipped.
#
# Every program runs in a fresh temporary directory that is its working directory and its HOME;
# QUARN gets ERROR=<build-dir>/data and no QUARNODB. Each program is a template whose @N@ is
# its size (size_of below); QUARN also runs every program at a tenth of its size. Each program's
# answer (the last number it prints; for QUARN the value of its last line) is compared across
# the languages. A run longer than TIMEOUT seconds is stopped and counted so.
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
limit=${TIMEOUT:-120}
benchmarks=(startup fib count sieve queens hanoi send list join objects)
if [[ -n "${ONLY:-}" ]]; then
  read -r -a benchmarks <<<"$ONLY"
fi
# The size of each program (its @N@): the full size, run in all three languages, and the tenth,
# run in QUARN only, so that growth shows. work_of is the ratio of the work of the two sizes
# where it is not 10 (fib: calls, hanoi: moves, sieve: n log log n).
declare -A size_of=([startup]="0 0" [fib]="27 22" [count]="3000000 300000" [sieve]="5000 500"
  [queens]="10 1" [hanoi]="18 15" [send]="1000000 100000" [list]="200000 20000"
  [join]="300000 30000" [objects]="100000 10000")
declare -A work_of=([startup]=1 [fib]=11.09 [sieve]=11.7 [hanoi]=8)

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

# run_program LANG NAME DIR N: runs NAME's program of LANG, with @N@ replaced by N, in DIR, its
# output into DIR/.out, stopped after $limit seconds. Sets `elapsed` (nanoseconds) and returns
# the program's exit status (124 when it was stopped).
run_program() {
  local lang=$1 name=$2 dir=$3 n=$4 start end rc ext
  case $lang in quarn) ext=qs ;; python) ext=py ;; lua) ext=lua ;; esac
  sed "s/@N@/$n/g" "$here/$name.$ext" >"$work/program.$ext"
  start=$(date +%s%N)
  case $lang in
    quarn) (cd "$dir" && HOME="$dir" timeout "$limit" "$quarn" -B <"$work/program.qs" >"$dir/.out" 2>&1) ;;
    python) (cd "$dir" && HOME="$dir" timeout "$limit" "$python" "$work/program.py" </dev/null >"$dir/.out" 2>&1) ;;
    lua) (cd "$dir" && HOME="$dir" timeout "$limit" "$lua" "$work/program.lua" </dev/null >"$dir/.out" 2>&1) ;;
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

# fresh_dir: a new empty directory.
fresh_dir() {
  mktemp -d "$work/run.XXXXXX"
}

langs=(quarn)
[[ -n "$python" ]] && langs+=(python)
[[ -n "$lua" ]] && langs+=(lua)

declare -A best answer
warnings=()
# measure LANG NAME N KEY: the best of $runs runs into best[KEY], the answer into answer[KEY];
# a run that was stopped at the time limit ends the series.
measure() {
  local lang=$1 name=$2 n=$3 key=$4 min= dir rc r
  for ((r = 0; r < runs; r++)); do
    dir=$(fresh_dir)
    run_program "$lang" "$name" "$dir" "$n"
    rc=$?
    if ((rc == 124)); then
      warnings+=("$key: stopped after $limit s")
      min=timeout
      rm -rf "$dir"
      break
    fi
    if ((rc != 0)); then
      warnings+=("$key: exit status $rc (output: $(tail -c 200 "$dir/.out" | tr -d '\r' | tr '\n' ' '))")
    fi
    if [[ -z "$min" || $elapsed -lt $min ]]; then min=$elapsed; fi
    answer[$key]=$(answer_of "$lang" "$dir/.out")
    rm -rf "$dir"
  done
  best[$key]=$min
}

for name in "${benchmarks[@]}"; do
  read -r full tenth <<<"${size_of[$name]}"
  for lang in "${langs[@]}"; do
    measure "$lang" "$name" "$full" "$name,$lang"
  done
  measure quarn "$name" "$tenth" "$name,tenth"
  # The three answers must agree.
  reference=${answer[$name,quarn]:-}
  [[ -n "$reference" || ${best[$name,quarn]} == timeout ]] || warnings+=("$name: QUARN printed no numeric answer")
  for lang in "${langs[@]}"; do
    [[ ${best[$name,$lang]} == timeout || ${best[$name,quarn]} == timeout ]] && continue
    if [[ "${answer[$name,$lang]:-}" != "$reference" ]]; then
      warnings+=("$name: answers differ: QUARN '$reference', $lang '${answer[$name,$lang]:-}'")
    fi
  done
done

cpu=$(grep -m 1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //')
echo "QUARN $("$quarn" --version 2>/dev/null | sed 's/^quarn //') ($build), best of $runs runs," \
  "$(nproc 2>/dev/null || echo '?') CPUs, ${cpu:-unknown CPU}"
echo "python: ${python:-(missing)} $([[ -n "$python" ]] && "$python" -c 'import platform; print(platform.python_version())')"
echo "lua:    ${lua:-(missing)} $([[ -n "$lua" ]] && "$lua" -v 2>&1 | awk '{print $2}')"
echo
echo "growth: the QUARN time of the full size over that of the tenth, scaled to ten times the work"
echo "(work ratio of the two sizes: 10 unless noted); at most 12 is linear enough."
echo
printf '%-8s %9s %9s %9s %9s %13s %10s %8s  %s\n' benchmark "QUARN s" "Python s" "Lua s" \
  "tenth s" "QUARN/Python" "QUARN/Lua" growth answer
for name in "${benchmarks[@]}"; do
  awk -v name="$name" -v q="${best[$name,quarn]}" -v p="${best[$name,python]:-}" \
    -v l="${best[$name,lua]:-}" -v t="${best[$name,tenth]}" -v w="${work_of[$name]:-10}" \
    -v a="${answer[$name,quarn]:-}" 'function secs(x) {
      return x == "" ? "-" : x == "timeout" ? ">limit" : sprintf("%.3f", x / 1e9)
    }
    function ratio(x, y) {
      return (x == "" || y == "") ? "-" : x == "timeout" ? ">" : y == "timeout" ? "<" : sprintf("%.1f", x / y)
    }
    BEGIN {
      g = (w == 1 || q == "timeout" || t == "timeout") ? "-" : sprintf("%.1f", q / t * 10 / w)
      printf "%-8s %9s %9s %9s %9s %13s %10s %8s  %s\n", name, secs(q), secs(p), secs(l), secs(t),
        ratio(q, p), ratio(q, l), g, a
    }'
done
if ((${#warnings[@]} > 0)); then
  echo
  for w in "${warnings[@]}"; do echo "WARNING: $w"; done
  exit 1
fi
