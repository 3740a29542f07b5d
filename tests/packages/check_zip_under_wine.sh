#!/usr/bin/env bash
# A release ZIP as a player gets it: unpacked, and its programs run under Wine
# from the unpacked folder, the window included. Needs the native build (for
# the expected WAV files) and the Windows build of the ZIP's width (for the
# window's test driver).
#
#   bash tests/packages/check_zip_under_wine.sh ZIP WINDOWS_BUILD
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD

[ $# = 2 ] || { echo "usage: check_zip_under_wine.sh ZIP WINDOWS_BUILD" >&2; exit 2; }
zip=$(realpath "$1")
ui_driver=$(realpath "$2")/tests/frontend_wine/sondrel_ui_driver.exe
native_tool=$top/build/native/tool/xa2wav
version=$(sed -n 's/^project(sondrel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
for needed in "$zip" "$ui_driver" "$native_tool"; do
  [ -f "$needed" ] || {
    echo "check_zip_under_wine: $needed is missing: run the release workflow and the builds first" >&2
    exit 1
  }
done

source tests/packages/checks.sh
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

work=$(mktemp -d /tmp/sondrel-zip.XXXXXX)
# Always a Wine prefix of our own, so that the teardown ends only our wineserver.
unset WINEPREFIX
source tests/wine/wine_env.sh
cleanup() {
  wine_teardown
  wine_display_end
  rm -rf "$work"
}
trap cleanup EXIT

expect_sample_wavs "$work" "$native_tool"

unzip -q "$zip" -d "$work/unpacked"
folder=$work/unpacked/$(basename "$zip" .zip)
name=$(basename "$zip" .zip)
name=${name##*-}
wine_display
wine_setup
wine_keep_server
check "$name: TOOL.EXE keeps its grammar: no argument" same_text \
  "$(cd "$folder" && wine_run 60 TOOL.EXE | od -An -c | tr -s ' ')" \
  "$(printf 'Incorrect number of parameters.\r\n' | od -An -c | tr -s ' ')"
mkdir -p "$work/wine"
cp samples/Chord.XA "$work/wine/"
(cd "$folder" && wine_run 60 TOOL.EXE "$(windows_path "$work/wine/Chord.XA")" >/dev/null) || true
check "$name: TOOL.EXE converts the sample as the native build does" same_wavs "$work/wine"
check "$name: wav2xa.exe --version" same_text \
  "$(cd "$folder" && wine_run 60 wav2xa.exe --version | tr -d '\r')" "wav2xa $version"
mkdir -p "$work/ui/convert"
cp samples/Chord.XA "$work/ui/convert/"
check "$name: the window finds TOOL.EXE beside it, and the two convert the sample" \
  wine_run 300 "$ui_driver" unpacked "$(windows_path "$folder")" "$(windows_path "$work/ui")"
check "$name: the window's conversion gives the native build's WAV files" same_wavs "$work/ui/convert"

checks_done check_zip_under_wine
