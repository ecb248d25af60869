#!/usr/bin/env bash
# Prepares a Debian 12 machine for QUARN and builds it.
#
#   bash scripts/setup-debian.sh [--sanitize] [--build-dir DIR] [-- CMAKE-ARGS...]
#
# Installs the missing build dependencies with apt-get (as root, or through sudo), then
# configures and builds the tree into DIR (default: build; with --sanitize: build-asan).
# Nothing is installed when every package is present already, so the script also runs offline
# on a prepared machine. Running it again is harmless.
#
# Environment: QUARN_BUILD_DIR (the build directory), QUARN_SANITIZE=1 (same as --sanitize).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

sanitize="${QUARN_SANITIZE:-0}"
build_dir="${QUARN_BUILD_DIR:-}"
cmake_args=()
while (($#)); do
  case "$1" in
    --sanitize) sanitize=1 ;;
    --build-dir)
      [[ $# -ge 2 ]] || { echo "setup-debian.sh: --build-dir needs a directory" >&2; exit 2; }
      build_dir="$2"
      shift
      ;;
    --build-dir=*) build_dir="${1#--build-dir=}" ;;
    --) shift; cmake_args+=("$@"); break ;;
    -h | --help) sed -n '2,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "setup-debian.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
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

# --- Dependencies ---------------------------------------------------------------------------
# libwxgtk3.2-dev: the desktop backend (without it the headless system is built alone);
# xvfb, xauth, imagemagick and the pinned font fonts-dejavu-core: the screenshot test of the
# desktop backend (skipped where xvfb-run or ImageMagick is missing).
packages=(build-essential cmake ninja-build pkg-config libedit-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          lua5.4 python3
          libwxgtk3.2-dev xvfb xauth imagemagick fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup-debian.sh: these packages are missing: ${missing[*]}" >&2
    echo "setup-debian.sh: run this script as root (or install sudo) to install them" >&2
    exit 1
  fi
  echo "Installing the build dependencies: ${missing[*]} ..."
  log="$(mktemp -t quarn-apt.XXXXXX)"
  export DEBIAN_FRONTEND=noninteractive
  if ! { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
         "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
           apt-get install -y -q --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "setup-debian.sh: apt-get failed; the whole log is in $log" >&2
    exit 1
  fi
  rm -f "$log"
fi

# --- Configure and build --------------------------------------------------------------------
jobs="${QUARN_JOBS:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if ((sanitize)); then
  options+=(-DQUARN_SANITIZE=ON -DQUARN_BENCH=OFF)
else
  options+=(-DQUARN_SANITIZE=OFF)
fi

echo "Configuring QUARN in $build_dir ..."
cmake -S . -B "$build_dir" -G Ninja --log-level=WARNING "${options[@]}" "${cmake_args[@]}"
echo "Building QUARN with $jobs jobs ..."
cmake --build "$build_dir" -j"$jobs"
echo "QUARN is built: ./$build_dir/src/quarn"
