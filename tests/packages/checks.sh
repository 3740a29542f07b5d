# Sourced by the package checks: one line per check, in TAP's words.
#
#   check NAME CMD...      runs CMD; "ok - NAME" or "not ok - NAME"
#   same_text GOT WANT     fails, showing both, when they differ
#   checks_done PROGRAM    exits 1 when any check failed

failures=0
check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok - $name"
  else
    echo "not ok - $name"
    failures=$((failures + 1))
  fi
}
same_text() { [ "$1" = "$2" ] || { echo "#   got '$1', want '$2'"; return 1; }; }

checks_done() {
  if [ "$failures" -gt 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: every check passed"
}
