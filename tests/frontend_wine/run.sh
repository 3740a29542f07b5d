#!/usr/bin/env bash
# The window's suite under Wine and Xvfb, for one Windows build: its
# resources read back, then its sondrel.exe driven through its real window by
# its sondrel_ui_driver.exe in Wine's virtual desktop, converting through its
# real TOOL.EXE. The layout case then runs again with "MS Sans Serif" drawn
# in DejaVu Sans, as where Wine's own fonts are missing: wider text, so that the
# labels overlap. Needs the native converter too, for the expected WAV files.
#
#   bash tests/frontend_wine/run.sh [WINDOWS_BUILD [SCREENSHOT.png]]
#
# The defaults are build/win64 and WINDOWS_BUILD/sondrel-window.png; the
# second screenshot goes beside the first, as ...-wide-font.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD

build=$(realpath "${1:-build/win64}")
native_tool=$top/build/native/tool/xa2wav
screenshot=${2:-$build/sondrel-window.png}
for file in "$build/frontend/sondrel.exe" "$build/tool/TOOL.EXE" \
  "$build/tests/frontend_wine/sondrel_ui_driver.exe" "$native_tool"; do
  [ -f "$file" ] || { echo "missing $file: build the native and Windows presets first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/sondrel-frontend.XXXXXX)
xvfb_pid=
source tests/wine/wine_env.sh
cleanup() {
  wine_teardown
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own; Xvfb picks a free number and tells it.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 display_number <&"$display_fd" || { echo "Xvfb did not start" >&2; exit 1; }
exec {display_fd}>&-
export DISPLAY=:$display_number

wine_setup
# Every program of the prefix runs in one virtual desktop, which draws title bars.
timeout "$(wine_seconds 60)" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d sondrel /f >/dev/null 2>&1
timeout "$(wine_seconds 60)" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v sondrel /d 800x600 /f \
  >/dev/null 2>&1
timeout "$(wine_seconds 120)" wineserver -w || true

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

status=0
driver=$build/tests/frontend_wine/sondrel_ui_driver.exe
echo "-- the resources"
wine_run 120 "$driver" resources "$(windows_path "$build/frontend/sondrel.exe")" || status=1

# The fixtures, and what the converter makes of them natively.
mkdir -p "$work/ui/convert/My Music" "$work/expected/My Music"
cp samples/Chord.XA "$work/ui/convert/"
cp samples/Tone.XA "$work/ui/convert/My Music/"
cp samples/Chord.XA "$work/expected/"
cp samples/Tone.XA "$work/expected/My Music/"
(cd "$work/expected" && "$native_tool" Chord.XA >/dev/null && "$native_tool" "My Music/Tone.XA" >/dev/null)

echo "-- the window"
shot=$work/sondrel-window.png
wine_run 600 "$driver" ui \
  "$(windows_path "$build/frontend/sondrel.exe")" "$(windows_path "$build/tool/TOOL.EXE")" \
  "$(windows_path "$work/ui")" "$(windows_path "$shot")" || status=1

echo "-- the layout again, with a wider font for \"MS Sans Serif\""
timeout "$(wine_seconds 60)" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
  /v 'MS Sans Serif' /d 'DejaVu Sans' /f >/dev/null 2>&1
mkdir -p "$work/wide"
wide_shot=$work/sondrel-window-wide-font.png
wine_run 300 "$driver" layout \
  "$(windows_path "$build/frontend/sondrel.exe")" "$(windows_path "$build/tool/TOOL.EXE")" \
  "$(windows_path "$work/wide")" "$(windows_path "$wide_shot")" || status=1

echo "-- the WAV files against the native converter's"
for wav in "Chord.XA#0.wav" "Chord.XA#1.wav" "My Music/Tone.XA#0.wav"; do
  if cmp -s "$work/expected/$wav" "$work/ui/convert/$wav"; then
    echo "ok - $wav"
  else
    echo "not ok - $wav differs from the native converter's"
    status=1
  fi
done

if [ -f "$shot" ]; then
  mkdir -p "$(dirname "$screenshot")"
  cp "$shot" "$screenshot"
  echo "screenshot: $screenshot"
fi
if [ -f "$wide_shot" ]; then
  cp "$wide_shot" "${screenshot%.png}-wide-font.png"
  echo "screenshot: ${screenshot%.png}-wide-font.png"
fi
exit $status
