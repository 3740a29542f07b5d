#!/usr/bin/env bash
# Runs the converter's end-to-end suites against a TOOL.EXE under Wine, in a
# private prefix: those that the native build passes (each skips, with its
# reason, what cannot hold under Wine), then the Windows-only cases. Every step
# has a time bound.
#
#   bash tests/wine/run_converter_suites.sh [WINDOWS_BUILD [NATIVE_BUILD [SUITE...]]]
#
# The defaults are the presets' folders, build/win64 and build/native, and
# every suite: end_to_end memory_bound fault_injection windows_end_to_end.
#
# As root it first mounts a small disk of its own (a 1 MiB tmpfs, removed on
# every way out) for the full-disk cases, then runs the suites as nobody: Wine
# as root ignores permissions and the read-only attribute alike.
set -euo pipefail
script=$(realpath "$0")
cd "$(dirname "$script")/../.."

windows_build=$(realpath "${1:-build/win64}")
native_build=$(realpath "${2:-build/native}")
tool=$windows_build/tool/TOOL.EXE
shift $(($# < 2 ? $# : 2))
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(end_to_end memory_bound fault_injection windows_end_to_end)
for needed in "$tool" "${suites[@]/%/_test}"; do
  [ "$needed" = "$tool" ] || needed=$native_build/tests/$needed
  [ -f "$needed" ] || {
    echo "run_converter_suites: $needed is missing; build the presets first" >&2
    exit 1
  }
done
command -v wine >/dev/null || {
  echo "run_converter_suites: wine is not installed" >&2
  exit 1
}

# A signal ends the script through its exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
remove_small_disk() { :; }

if [ "$(id -u)" = 0 ]; then
  runner=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  small_disk=$(mktemp -d /tmp/xa-small-disk.XXXXXX)
  remove_small_disk() {
    if mountpoint -q "$small_disk"; then
      umount --lazy "$small_disk" || true
    fi
    rmdir "$small_disk" 2>/dev/null || true
  }
  trap remove_small_disk EXIT
  if mount -t tmpfs -o size=1m,mode=0700,uid=65534,gid=65534 xa-small-disk "$small_disk"; then
    export XA_WINE_SMALL_DISK=$small_disk
  else
    echo "run_converter_suites: cannot mount a small disk; the full-disk cases will skip" >&2
  fi
  if "${runner[@]}" test -r "$tool" -a -x "$native_build/tests/end_to_end_test" \
    -a -r "$windows_build/tests/windows_helpers/set_attributes.exe"; then
    # HOME: nobody's does not exist, and Wine needs none while WINEPREFIX is set.
    "${runner[@]}" env HOME=/nonexistent bash "$script" "$windows_build" "$native_build" "${suites[@]}"
    exit
  fi
  echo "run_converter_suites: nobody cannot reach the builds, so the suites run as root," \
    "where the read-only cases skip" >&2
fi

# Always a prefix of our own, so that the teardown ends only our wineserver.
unset WINEPREFIX
source tests/wine/wine_env.sh
trap 'wine_teardown; remove_small_disk' EXIT
wine_setup
wine_keep_server

if [ -n "${XA_WINE_SMALL_DISK:-}" ]; then
  ln -s "$XA_WINE_SMALL_DISK" "$WINEPREFIX/dosdevices/x:"
  export XA_WINE_SMALL_DISK_DRIVE=X:
fi

export XA_TOOL_WINE=$tool
for suite in "${suites[@]}"; do
  printf -- '-- %s under Wine\n' "$suite"
  # In the foreground, so that a signal to this script reaches the suite too.
  timeout --foreground --kill-after=10 "$(wine_seconds 900)" "$native_build/tests/${suite}_test"
done
