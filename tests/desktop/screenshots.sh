#!/usr/bin/env bash
# The screenshot test of the desktop backend: runs quarn_screenshots under Xvfb and checks that
# every screenshot shows content (not a blank or single-colour screen) and that the popup menu
# changed the screen. Then QUARN itself runs an event script on the desktop as a user works:
# a break point set in a method window, armed in the Settings dialog, stops a message sent
# from the message input box (method-break.png, the red range) with a bitmap window open
# (bitmap.png after running on). The screenshots stay in FOLDER for a look.
#
#   screenshots.sh PROGRAM FOLDER QUARN
#
# Exit status: 0 passed, 1 failed, 77 skipped (no xvfb-run or no ImageMagick).
# The program itself answers 77 when no display answers.
set -u
program="$1"
folder="$2"
quarn="$3"
for tool in xvfb-run import identify compare convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
rm -rf "$folder"
mkdir -p "$folder"
# A display that does not answer (an Xvfb of an earlier run still on its way out) is tried
# again; xvfb-run is there, so a display that never comes is a failure, not a skip.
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
failed=0
if ((rc != 0)); then
  echo "FAIL: $program exited with status $rc"
  failed=1
fi

# A method window stopped at a break point, and a bitmap window of a paletted picture.
work="$folder/showwin"
mkdir -p "$work"
convert -size 120x80 gradient:red-blue -type Palette -compress none BMP3:"$work/pal.bmp"
cat >"$work/session.ui" <<'EOF_UI'
eval "(db init:) (W mkw:) (TAVI/TAVI new: C/W)"
eval "(C/W am: go: `?n => `(SELF do: (?n +: 1) (?n +: (?n *: 2) (?n -: 3))))"
eval "(C/W show: met go:)"
window "C/W met go:"
shift-click 1001 at 41
pick Break
window TaviWClass
choose 40012
window "QUARN Settings"
click 1009
click 1001
click OK
eval "(\"../pal.bmp\" show:)"
open msg-input
window InputBoxWClass
type 8000 "(C/W go: 5)"
click OK
show window "C/W met go:"
snapshot method-break
key f3
snapshot bitmap
window TaviWClass
answer no
choose 40008
EOF_UI
for attempt in 1 2 3; do
  rm -rf "$work/db"
  (cd "$work" && HOME="$work" QUARN_SNAPSHOTS="$folder" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
     xvfb-run -a -s "-screen 0 1280x1024x24" "$quarn" --ui-desktop session.ui) >"$work/out.txt" 2>&1
  qrc=$?
  if grep -q "needs a display" "$work/out.txt"; then sleep 1; continue; fi
  break
done
if ((qrc != 0)) || ! grep -q "colour 39-66 255,0,0" "$work/out.txt" || ! grep -q "^17" "$work/out.txt"; then
  echo "FAIL: the break-point session on the desktop (status $qrc):"
  cat "$work/out.txt"
  failed=1
fi

# The toolkit's clean-up during the exit closes the Browser once more; the farewell is printed
# once all the same.
farewells="$(grep -c 'Bye Q U A R N' "$work/out.txt")"
if [[ "$farewells" != 1 ]]; then
  echo "FAIL: the farewell was printed $farewells times on the desktop"
  failed=1
fi

for shot in welcome browser popup objinput msginput settings session-popup method-break bitmap; do
  file="$folder/$shot.png"
  if [[ ! -s "$file" ]]; then
    echo "FAIL: $shot.png was not taken"
    failed=1
    continue
  fi
  colours="$(identify -format '%k' "$file")"
  echo "$shot.png: $colours colours"
  # Text, frames and pictures give many colours; a blank screen gives one.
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
