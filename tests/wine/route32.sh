# Sourced by the scripts that run the 32-bit Windows programs: how this
# machine runs them. Wine starts a 32-bit program in a 32-bit process, which
# some kernels cannot run ("Exec format error"); there the run goes into the
# guest kernel of tests/guest instead.
#
#   wine32_route         prints "kernel" or "guest"; SONDREL_GUEST=1 forces "guest"
#   wine32_check         fails, saying why, when the 32-bit Wine is missing

wine32_loader=/usr/lib/wine/wine

wine32_check() {
  # The fifth byte of an ELF file is its class: 1 for 32 bits.
  [ -x "$wine32_loader" ] && [ "$(od -An -tx1 -j4 -N1 "$wine32_loader")" = " 01" ] || {
    echo "the 32-bit Wine is missing: dpkg --add-architecture i386, then install wine32:i386" \
      "(bash tests/install_packages.sh does both)" >&2
    return 1
  }
}

wine32_route() {
  if [ "${SONDREL_GUEST:-0}" = 1 ] || ! "$wine32_loader" --version >/dev/null 2>&1; then
    echo guest
  else
    echo kernel
  fi
}
