#!/usr/bin/env bash
# The desktop test of the Browser itself: runs quarn_browser_screenshots under Xvfb and checks
# that each screenshot shows content (not a blank or single-colour screen) and that the popup
# menu changed the screen. The screenshots stay in FOLDER for a look.
#
#   browser_screenshots.sh PROGRAM FOLDER
#
# Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run or no ImageMagick, or no display).
set -u
program="$1"
folder="$2"
for tool in xvfb-run import identify compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
rm -rf "$folder"
mkdir -p "$folder"
# A display that does not answer (an Xvfb of an earlier run on its way out, or one not ready
# under load) is tried again.
for attempt in 1 2 3; do
  GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$folder"
  rc=$?
  # 77: no display answered, or the toolkit could not start on it; 5: xvfb-run could not clean
  # up after such a start. Both come from a server that was not ready, and are tried again.
  if ((rc != 77 && rc != 5)); then break; fi
  echo "attempt $attempt: the display did not answer (status $rc); trying again"
  sleep 2
done
if ((rc == 77)); then exit 77; fi
failed=0
if ((rc != 0)); then
  echo "FAIL: $program exited with status $rc"
  failed=1
fi
for shot in welcome browser popup objinput; do
  file="$folder/$shot.png"
  if [[ ! -s "$file" ]]; then
    echo "FAIL: $shot.png was not taken"
    failed=1
    continue
  fi
  colours="$(identify -format '%k' "$file")"
  echo "$shot.png: $colours colours"
  if ((colours < 16)); then
    echo "FAIL: $shot.png shows almost nothing ($colours colours)"
    failed=1
  fi
done
if [[ -s "$folder/browser.png" && -s "$folder/popup.png" ]]; then
  changed="$(compare -metric AE "$folder/browser.png" "$folder/popup.png" null: 2>&1 >/dev/null)"
  changed="${changed%% *}"
  echo "the popup menu changed $changed pixels"
  if [[ ! "$changed" =~ ^[0-9]+$ ]] || ((changed < 500)); then
    echo "FAIL: the popup menu did not show"
    failed=1
  fi
fi
exit "$failed"
