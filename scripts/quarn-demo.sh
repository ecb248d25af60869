#!/bin/sh
# Starts QUARN on the bundled demonstration database, creating it on first use.
#
# The database lives in the user's data directory ($XDG_DATA_HOME/quarn/demo, else
# ~/.local/share/quarn/demo). It is made once by init: from the system script and the demo
# world's script (data/demo.qrs: the world Demo with Counter/Demo), then opened at every start
# through a start-up file of its own, so that the user's ~/.tavi is left alone. At every start
# the installation's help files (data/man) are copied into the database's directory man, where
# the database's help manual man.txt/MANUAL names them, so that they follow the installation.
#
#   scripts/quarn-demo.sh            the console on the demo database
#   QUARN_BINARY=/path/to/quarn      the program to run (default: the build tree's, else PATH)
#   QUARN_DEMO_DIR=/some/dir         where the demo database lives
set -eu

here=$(cd "$(dirname "$0")" && pwd)

find_binary() {
  if [ -n "${QUARN_BINARY:-}" ]; then echo "$QUARN_BINARY"; return; fi
  for b in "$here/../build/src/quarn" "$here/../build-release/src/quarn"; do
    if [ -x "$b" ]; then echo "$b"; return; fi
  done
  command -v quarn || { echo "quarn-demo: no quarn program found (set QUARN_BINARY)" >&2; exit 1; }
}

binary=$(find_binary)
bindir=$(cd "$(dirname "$binary")" && pwd)

find_demo_script() {
  for s in "$bindir/../data/demo.qrs" "$bindir/../share/quarn/demo.qrs" "$here/../data/demo.qrs"; do
    if [ -f "$s" ]; then echo "$s"; return; fi
  done
  echo "quarn-demo: demo.qrs not found beside $binary" >&2
  exit 1
}

find_help_dir() {
  for d in "$bindir/../data/man" "$bindir/../share/quarn/man" "$here/../data/man"; do
    if [ -d "$d" ]; then echo "$d"; return; fi
  done
}

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
case "$data_home" in /*) ;; *) data_home=$HOME/.local/share ;; esac
demo_dir=${QUARN_DEMO_DIR:-$data_home/quarn/demo}
db="$demo_dir/db"
start_home="$demo_dir/home"
mkdir -p "$start_home"

# The catalogue and the line editor's history stay in the user's own data directory even
# though HOME points at the demo's start-up directory below.
export XDG_DATA_HOME="$data_home"

if [ ! -f "$db/db.qrn" ]; then
  script=$(find_demo_script)
  echo "quarn-demo: creating the demo database in $db"
  printf '("%s" init: "%s")\n' "$db" "$script" | HOME="$start_home" "$binary" -B >/dev/null
  if [ ! -f "$db/db.qrn" ]; then
    echo "quarn-demo: the demo database could not be created" >&2
    exit 1
  fi
fi

help_dir=$(find_help_dir)
if [ -n "$help_dir" ]; then
  mkdir -p "$db/man"
  cp "$help_dir"/*.rtf "$db/man/"
else
  echo "quarn-demo: no help files found beside $binary; the Help buttons will not find them" >&2
fi

printf '("%s" load: Demo)\n' "$db" > "$start_home/.tavi"
echo "The demo database is open: try (Counter/Demo inc: 1) and (Counter/Demo value:)"
# The database file is named from inside its directory, so that where windows exist the
# Browser opens it at the first click (the console has it open already).
cd "$db"
HOME="$start_home" exec "$binary" "$db/db.qrn" "$@"
