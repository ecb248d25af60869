#!/usr/bin/env bash
# Kills a real quarn process with SIGKILL at hundreds of random moments of a save of a few
# thousand objects, and of the swapping out of changed objects between two saves, and checks
# after each kill that the database opens and holds exactly the old or the new state.
#
#   bash scripts/crash-test.sh [KILLS] [OBJECTS] [SEED]
#
# KILLS per scenario (default 300), OBJECTS in the database (default 3000), SEED of the
# random moments (default: random; printed, so that a failure can be repeated). Builds into
# build/ (QUARN_BUILD_DIR) first. CTest runs the same test with a dozen kills per scenario.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build_dir="${QUARN_BUILD_DIR:-build}"
kills="${1:-300}"
objects="${2:-3000}"
seed="${3:-}"

if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S . -B "$build_dir" -G Ninja --log-level=WARNING -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -j"${QUARN_JOBS:-6}" --target quarn quarn_unit quarn_data

export ERROR="$PWD/$build_dir/data"
export QUARN_CRASH_KILLS="$kills" QUARN_CRASH_OBJECTS="$objects"
[[ -n "$seed" ]] && export QUARN_CRASH_SEED="$seed"
exec "$build_dir/tests/quarn_unit" --gtest_filter='CrashTest.*'
