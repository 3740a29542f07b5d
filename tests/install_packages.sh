#!/usr/bin/env bash
# Installs the Debian packages that the builds and tests need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine wine64 wine32:i386 xvfb
  g++-multilib qemu-user-static googletest
  # The window's suite under Wine runs with the fonts of a usual Linux desktop.
  fonts-dejavu-core fonts-liberation
  dpkg-dev lintian man-db unzip
  # A reader of WAV files at the other end of xa2wav --stdout.
  sox
  # The guest kernel for the 32-bit Windows programs (tests/guest).
  qemu-system-x86 busybox-static cpio kmod
  # The web page: built with Emscripten, tested in Chromium (tests/web), with
  # an MP3 file that ffmpeg makes.
  emscripten chromium ffmpeg
  # wav2xa's resampling and loudness; the cross builds make both from Debian's
  # source packages (cmake/audio_libraries.cmake), which apt-get source fetches.
  libsoxr-dev libebur128-dev
)
# The 32-bit Wine comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
# The source packages: a deb-src entry beside each deb entry that this machine
# already has, so that they come from the same archive.
sources=/etc/apt/sources.list.d/sondrel-sources
wanted=$(mktemp)
for file in /etc/apt/sources.list.d/*.sources; do
  [ "$file" = "$sources.sources" ] || [ ! -e "$file" ] ||
    awk -v RS= -v ORS='\n\n' '/(^|\n)Types: deb(\n|$)/ { sub(/Types: deb/, "Types: deb-src"); print }' "$file"
done >"$wanted"
need_update=
if ! cmp -s "$wanted" "$sources.sources"; then
  cp "$wanted" "$sources.sources"
  need_update=yes
fi
if [ -e /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$wanted"
  if ! cmp -s "$wanted" "$sources.list"; then
    cp "$wanted" "$sources.list"
    need_update=yes
  fi
fi
rm -f "$wanted"
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ] || [ -n "$need_update" ]; then
  apt-get update
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
bash "$(dirname "$0")/guest/run_in_guest.sh" --prepare
