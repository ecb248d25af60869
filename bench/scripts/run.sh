#!/usr/bin/env bash
# Times the whole-program benchmark scripts: each bench/scripts/*.qs is piped into `quarn -B`.
# Uses hyperfine when it is installed, else bash's `time`. Usage: bench/scripts/run.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
quarn="$build/src/quarn"
export ERROR="$build/data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp"
for script in "$here"/*.qs; do
  name=$(basename "$script" .qs)
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs 5 -N --input "$script" -n "$name" "$quarn -B" 2>/dev/null ||
      hyperfine --warmup 1 --runs 5 -n "$name" "$quarn -B < '$script'"
  else
    echo "== $name"
    time "$quarn" -B <"$script" >/dev/null
  fi
done
