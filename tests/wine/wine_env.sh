# Sourced by the Wine test scripts: a private Wine prefix, time-bounded steps,
# and the end of our own wineserver only.
#
#   wine_setup            creates $WINEPREFIX in a temporary folder, once
#   wine_keep_server      keeps this prefix's wineserver up until wine_teardown
#   wine_run SECONDS ...  runs a Windows program under wine with a time bound
#   wine_seconds SECONDS  a time bound stretched by $SONDREL_TEST_TIME_SCALE
#   wine_teardown         ends this prefix's wineserver and removes the prefix
#   wine_display          starts an Xvfb of our own on a free display, for windows
#   wine_display_end      ends that Xvfb

export WINEDEBUG=-all
# Where the kernel cannot start the 32-bit loader, the 64-bit programs go
# straight to the 64-bit one; the 32-bit programs then run in tests/guest.
if [ -x /usr/lib/wine/wine ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  PATH=$(realpath "$(dirname "${BASH_SOURCE[0]}")")/wine64_only:$PATH
fi
# No Mono or Gecko installers: the tests need neither, and there is no network.
export WINEDLLOVERRIDES="mscoree=;mshtml="

wine_setup() {
  if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$(mktemp -d /tmp/sondrel-wine.XXXXXX)
    export WINEPREFIX
    WINE_PREFIX_OWNED=1
  fi
  # A copy of a prefix made earlier in the run: in the guest kernel a new
  # prefix takes minutes.
  if [ -n "${SONDREL_WINE_TEMPLATE:-}" ] && [ "${WINE_PREFIX_OWNED:-0}" = 1 ]; then
    cp -r "$SONDREL_WINE_TEMPLATE/." "$WINEPREFIX/" && return 0
    echo "wine_setup: cannot copy the prefix $SONDREL_WINE_TEMPLATE" >&2
    return 1
  fi
  if ! timeout "${SONDREL_WINEBOOT_SECONDS:-300}" wine wineboot --init >/dev/null 2>&1; then
    # Wine's loader waits five minutes at most for a new prefix's boot, which
    # in the guest kernel on a busy machine takes longer and yet goes on: the
    # prefix is good once the boot has ended and a program starts in it.
    timeout "${SONDREL_WINEBOOT_SECONDS:-300}" wineserver -w
    timeout 300 wine cmd /c exit >/dev/null 2>&1 || {
      echo "wine_setup: wineboot failed in $WINEPREFIX" >&2
      return 1
    }
  fi
  timeout 120 wineserver -w || true
}

# Started from here, with their output going nowhere: a wineserver, or the
# session's services that the first program starts, would otherwise inherit a
# test's pipes and hold them open after the program under test has ended, so
# that a capture waits for them instead. One trivial program starts them.
wine_keep_server() {
  timeout 60 wineserver -p </dev/null >/dev/null 2>&1 &&
    timeout --kill-after=5 120 wine cmd /c exit </dev/null >/dev/null 2>&1
}

# The bounds are there to end a hang: where programs share the processors, as
# in the test command, they stretch as the suites' own do.
wine_seconds() {
  awk -v seconds="$1" -v scale="${SONDREL_TEST_TIME_SCALE:-1}" \
    'BEGIN { scale += 0; if (scale < 1) scale = 1; printf "%d\n", seconds * scale + 0.5 }'
}

wine_run() {
  local seconds
  seconds=$(wine_seconds "$1")
  shift
  timeout --kill-after=5 "$seconds" wine "$@"
}

wine_teardown() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w >/dev/null 2>&1 || true
  if [ "${WINE_PREFIX_OWNED:-0}" = 1 ]; then
    rm -rf "$WINEPREFIX"
  fi
}

# Xvfb picks a free display number and tells it, so that runs beside others
# never share a display.
wine_display() {
  local display_fd display_number
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  WINE_XVFB_PID=$!
  read -r -t 30 display_number <&"$display_fd" || {
    exec {display_fd}>&-
    echo "wine_display: Xvfb did not start" >&2
    return 1
  }
  exec {display_fd}>&-
  export DISPLAY=:$display_number
}

wine_display_end() {
  [ -n "${WINE_XVFB_PID:-}" ] || return 0
  kill "$WINE_XVFB_PID" 2>/dev/null || true
  wait "$WINE_XVFB_PID" 2>/dev/null || true
  WINE_XVFB_PID=
}
