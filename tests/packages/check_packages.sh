#!/usr/bin/env bash
# Checks the release packages as users get them: the Debian package with
# lintian, installed with dpkg (and removed again at the end) and run from the
# PATH; the tarball, and `cmake --install` of the native build, against the
# package; both ZIPs unpacked, their texts and their programs' format and
# imports (check_zip_under_wine.sh runs their programs); the web ZIP's page
# and README (tests/web runs the page). Needs root (dpkg) and
# the native build (for the expected WAV files).
#
#   bash tests/packages/check_packages.sh [PACKAGES_FOLDER]
#
# The default is build/release/packages, where the release workflow puts them.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD

packages=$(realpath "${1:-build/release/packages}")
native_build=$top/build/native
native_tool=$native_build/tool/xa2wav
version=$(sed -n 's/^project(sondrel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=$packages/sondrel_${version}_amd64.deb
tarball=$packages/sondrel-$version-linux-x86_64.tar.gz
zip32=$packages/sondrel-$version-win32.zip
zip64=$packages/sondrel-$version-win64.zip
web_zip=$packages/sondrel-$version-web.zip
for needed in "$deb" "$tarball" "$zip32" "$zip64" "$web_zip" "$native_tool"; do
  [ -f "$needed" ] || {
    echo "check_packages: $needed is missing: run the release workflow and the native build first" >&2
    exit 1
  }
done
[ "$(id -u)" = 0 ] || { echo "check_packages: dpkg -i needs root" >&2; exit 1; }
# One check at a time on a machine: each installs the package and removes it.
exec {lock}>/var/lock/sondrel-check-packages
flock "$lock"
installed() { dpkg-query -W -f='${Status}' sondrel 2>/dev/null | grep -q 'install ok installed'; }
if installed; then
  echo "check_packages: a sondrel package is installed already; remove it first" >&2
  exit 1
fi

source tests/packages/checks.sh
stripped_elf() { ! readelf -S "$1" | grep -q '\.symtab'; }
stripped_pe() { ! "$1" -f "$2" | grep -q HAS_SYMS; }
# Every line of the file ends in CR LF.
crlf_only() {
  [ -s "$1" ] && ! grep -q $'[^\r]$\|^$' "$1" && tail -c 2 "$1" | cmp -s - <(printf '\r\n')
}
# Plain ASCII, which every Notepad shows alike, whatever its code page.
ascii_only() { ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$1"; }
# Plain text as Notepad shows it: no Markdown marks (headings, fences, pipe
# tables, emphasis, code spans, links, comments), every line under 80 columns.
plain_text() {
  local marks
  marks=$(tr -d '\r' <"$1" | grep -nE '^ *(#|```|[|])|[*][*]|`|\]\(|<!--' || true)
  [ -z "$marks" ] || { echo "#   Markdown in $1:"; echo "$marks" | sed 's/^/#     /'; return 1; }
  local long
  long=$(tr -d '\r' <"$1" | awk 'length >= 80 { print FNR ": " length " columns" }')
  [ -z "$long" ] || { echo "#   lines of 80 columns or more in $1:"; echo "$long" | sed 's/^/#     /'; return 1; }
}
# Every one of the texts is in the file.
holds_texts() {
  local file=$1 text missing=0
  shift
  for text in "$@"; do
    grep -qF -- "$text" "$file" || { echo "#   no '$text' in $file"; missing=1; }
  done
  return "$missing"
}
# The regular files of a listing in `tar -tv` form, below the first path component.
files_of_listing() { sed -n 's|^-[^ ]* .* \(\./\)\{0,1\}[^/]*/||p' | sort; }

work=$(mktemp -d /tmp/sondrel-packages.XXXXXX)
# The package was not installed before, so whatever is installed now is ours.
cleanup() {
  if installed; then dpkg -r sondrel >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

expect_sample_wavs "$work" "$native_tool"

echo "-- the Debian package"
deb_files=$(dpkg-deb -c "$deb" | files_of_listing)
programs=(xa2wav wav2xa)
check "lintian: no error, no warning" lintian --fail-on error,warning "$deb"
expected_files=$(
  for program in "${programs[@]}"; do echo "bin/$program" "share/man/man1/$program.1.gz"; done
  echo share/doc/sondrel/README.md share/doc/sondrel/changelog.gz share/doc/sondrel/copyright
)
check "the package holds the programs, their man pages and the documents" \
  same_text "$deb_files" "$(echo $expected_files | tr ' ' '\n' | sort)"
check "dpkg -i installs it" dpkg -i "$deb"
for program in "${programs[@]}"; do
  check "$program is on the PATH" same_text "$(command -v "$program")" "/usr/bin/$program"
  check "$program is stripped" stripped_elf "/usr/bin/$program"
  check "$program --version" same_text "$("$program" --version)" "$program $version"
  page=/usr/share/man/man1/$program.1.gz
  check "man -l renders $program.1" grep -q "^NAME" <(man -l "$page" 2>/dev/null)
  check "man finds no fault in $program.1" same_text "$(man --warnings -l "$page" 2>&1 >/dev/null)" ""
done
# An unquoted name with a blank in a .BR line loses its blank.
check "man xa2wav names the --json compressions" \
  grep -qF '("PCM" or "IMA ADPCM")' <(man -l /usr/share/man/man1/xa2wav.1.gz 2>/dev/null | tr '\n' ' ' | tr -s ' ')
check "the copyright file is in place" grep -q "^License: Expat" /usr/share/doc/sondrel/copyright
mkdir -p "$work/installed"
cp samples/Chord.XA "$work/installed/"
(cd "$work/installed" && xa2wav Chord.XA >/dev/null) || true
check "the installed xa2wav converts the sample as the native build does" same_wavs "$work/installed"
check "dpkg -r removes it" dpkg -r sondrel
check "no xa2wav is left on the PATH" same_text "$(command -v xa2wav || true)" ""

echo "-- the tarball"
check "the tarball holds the package's files" \
  same_text "$(tar -tvzf "$tarball" | files_of_listing)" "$deb_files"
check "the tarball's files lie in one folder" \
  same_text "$(tar -tzf "$tarball" | cut -d/ -f1 | sort -u)" "sondrel-$version-linux-x86_64"
mkdir -p "$work/tarball"
tar -xzf "$tarball" -C "$work/tarball"
unpacked=$work/tarball/sondrel-$version-linux-x86_64
check "the tarball's xa2wav runs" \
  same_text "$("$unpacked/bin/xa2wav" --version)" "xa2wav $version"

echo "-- cmake --install of the native build"
cmake --install "$native_build" --prefix "$work/prefix" >/dev/null
check "cmake --install puts the package's files in place" \
  same_text "$(cd "$work/prefix" && find . -type f | cut -c3- | sort)" "$deb_files"
check "cmake --install strips xa2wav" stripped_elf "$work/prefix/bin/xa2wav"

# The programs of a ZIP: unpacked, in one folder, stripped, and its texts in CR LF.
check_zip() {
  local zip=$1 objdump=$2 folder=sondrel-$version-$3
  local expected="$folder/LICENSE.txt $folder/README.txt $folder/TOOL.EXE $folder/sondrel.exe"
  expected+=" $folder/wav2xa.exe $folder/xa2wav.exe"
  local listed
  listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
  check "$3: the ZIP holds one folder with the programs and texts" \
    same_text "$listed" "$(echo $expected | tr ' ' '\n' | sort)"
  unzip -q "$zip" -d "$work/$3"
  for text in README.txt LICENSE.txt; do
    check "$3: $text has CR LF line ends" crlf_only "$work/$3/$folder/$text"
  done
  local readme=$work/$3/$folder/README.txt
  check "$3: README.txt is plain ASCII" ascii_only "$readme"
  check "$3: README.txt is plain text, no line of 80 columns or more" plain_text "$readme"
  # What the programs do, the window's steps, a whole folder with TOOL.EXE,
  # the copy out of Program Files, and where the WAV files appear.
  check "$3: README.txt tells players what they need" holds_texts "$readme" \
    "Sondrel $version" "Double-click sondrel.exe" '"..."' '"Converter"' \
    'TOOL.EXE "C:\' '\*.XA' "Program Files" "folder of your own" \
    "Music.XA#0.wav" "same folder as the XA file" "wav2xa.exe" "xa2wav.exe -o" "--keep 0"
  for exe in "$work/$3/$folder"/*.exe "$work/$3/$folder"/*.EXE; do
    check "$3: $(basename "$exe") is stripped" stripped_pe "$objdump" "$exe"
  done
}

check_zip_programs() {
  local zip=$1 objdump=$2 format=$3 width=$4
  local folder=$work/$width/sondrel-$version-$width
  check_zip "$zip" "$objdump" "$width"
  for exe in "$folder"/*.exe "$folder"/*.EXE; do
    check "$width: $(basename "$exe") is a $format program" \
      grep -q "file format $format" <("$objdump" -f "$exe")
  done
  check "$width: the programs import only system DLLs" \
    bash tests/check_windows_imports.sh "$objdump" "$folder"/*.exe "$folder"/*.EXE
}

echo "-- the 32-bit ZIP"
check_zip_programs "$zip32" i686-w64-mingw32-objdump pei-i386 win32
echo "-- the 64-bit ZIP"
check_zip_programs "$zip64" x86_64-w64-mingw32-objdump pei-x86-64 win64

echo "-- the web ZIP"
web_folder=sondrel-$version-web
check "web: the ZIP holds one folder with the page and its README" \
  same_text "$(unzip -Z1 "$web_zip" | grep -v '/$' | sort)" \
  "$(printf '%s\n' "$web_folder/README.txt" "$web_folder/sondrel.html")"
unzip -q "$web_zip" -d "$work/web"
web_readme=$work/web/$web_folder/README.txt
check "web: README.txt has CR LF line ends" crlf_only "$web_readme"
check "web: README.txt is plain ASCII" ascii_only "$web_readme"
check "web: README.txt is plain text, no line of 80 columns or more" plain_text "$web_readme"
check "web: README.txt says how to use the page, and that nothing is uploaded" \
  holds_texts "$web_readme" "Sondrel $version" "sondrel.html" "Nothing is uploaded" \
  '"Choose XA files"' '"Choose a folder"' '"Download all as ZIP"' '"Make the XA file"'
# Whatever the page names by an address must be inside it (data: and blob:).
web_page=$work/web/$web_folder/sondrel.html
check "web: the page names no address outside itself" \
  same_text "$(grep -oiE '(src|href|action)=["'"'"']?[a-z]+:' "$web_page" | grep -viE 'data:|blob:' || true)" ""
check "web: the page holds its version" grep -qF "Sondrel $version" "$web_page"

checks_done check_packages
