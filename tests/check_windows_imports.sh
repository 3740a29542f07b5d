#!/usr/bin/env bash
# Checks that Windows programs import only DLLs that every Windows has, so
# that they start without the MinGW runtime beside them.
#
#   bash tests/check_windows_imports.sh OBJDUMP PROGRAM...
#
# TOOL.EXE may import only KERNEL32.dll and msvcrt.dll; the other programs
# also the system's window, shell and dialog libraries.
set -euo pipefail

objdump=$1
shift
command -v "$objdump" >/dev/null || {
  echo "check_windows_imports: $objdump is not installed" >&2
  exit 1
}

converter_dlls="kernel32.dll msvcrt.dll"
system_dlls="$converter_dlls user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll
  advapi32.dll ole32.dll oleaut32.dll shlwapi.dll uxtheme.dll version.dll ntdll.dll"

failed=0
for program in "$@"; do
  allowed=$system_dlls
  [ "$(basename "$program")" = TOOL.EXE ] && allowed=$converter_dlls
  imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$imports" ] || {
    echo "check_windows_imports: $program shows no imports; is it a Windows program?" >&2
    failed=1
  }
  for dll in $imports; do
    lower=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
    case " $(echo $allowed) " in
      *" $lower "*) ;;
      *)
        echo "check_windows_imports: $program imports $dll" >&2
        failed=1
        ;;
    esac
  done
  echo "$program: $(echo $imports)"
done
exit $failed
