#!/usr/bin/env bash
# Runs one command inside a guest kernel under qemu-system-x86_64, for machines
# whose own kernel runs no 32-bit process. The guest sees this machine's root
# read-only, under a tmpfs overlay, so that the command finds the builds, Wine
# and the test suites where they are here, and changes nothing here.
#
#   bash tests/guest/run_in_guest.sh --prepare     fetch Debian's kernel, once
#   bash tests/guest/run_in_guest.sh --way         how the guest would run here
#   bash tests/guest/run_in_guest.sh COMMAND [ARG...]
#
# COMMAND runs as root in the current folder with this environment's PATH; its
# output is streamed here and its exit status is this script's. The kernel is
# kept in $SONDREL_GUEST_CACHE (/var/cache/sondrel-guest).
#
# The guest runs under KVM where /dev/kvm opens and the processor has hardware
# virtualization (vmx or svm), and in software emulation (TCG) elsewhere, or
# where a KVM guest has not booted in $SONDREL_GUEST_BOOT_SECONDS (180).
# SONDREL_GUEST_ACCEL=kvm or tcg chooses; SONDREL_GUEST_CPUS sets its
# processors (by default those this script may use, at least 2).
set -euo pipefail

cache=${SONDREL_GUEST_CACHE:-/var/cache/sondrel-guest}
memory=${SONDREL_GUEST_MEMORY:-8G}
cpus=${SONDREL_GUEST_CPUS:-$(nproc)}
[ "$cpus" -ge 2 ] || cpus=2

# A /dev/kvm without vmx or svm beneath it (a paravirtual KVM inside another
# machine) runs an unmodified kernel only through its instruction emulator:
# this guest did not boot there in minutes, and TCG boots it in seconds.
accelerator() {
  case "${SONDREL_GUEST_ACCEL:-}" in
    kvm | tcg) echo "$SONDREL_GUEST_ACCEL" ;;
    *)
      if [ -r /dev/kvm ] && [ -w /dev/kvm ] && grep -qwE 'vmx|svm' /proc/cpuinfo; then
        echo kvm
      else
        echo tcg
      fi
      ;;
  esac
}
way_of() {
  if [ "$1" = kvm ]; then
    echo "KVM, $cpus processors"
  else
    echo "software emulation (TCG), $cpus processors"
  fi
}

kernel_folder() { find "$cache/root/lib/modules" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1; }

prepare() {
  [ -n "$(kernel_folder)" ] && return 0
  local package download
  kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
      sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -n 1
  }
  package=$(kernel_package)
  # A machine that lacked no package may never have read the package lists.
  [ -n "$package" ] || { apt-get update >/dev/null && package=$(kernel_package); }
  [ -n "$package" ] || { echo "run_in_guest: no kernel package behind linux-image-amd64" >&2; return 1; }
  download=$(mktemp -d)
  (cd "$download" && apt-get download "$package" 2>/dev/null) &&
    rm -rf "$cache/root" && mkdir -p "$cache" && dpkg -x "$download"/*.deb "$cache/root" &&
    depmod -b "$cache/root" "$(basename "$(kernel_folder)")"
  local status=$?
  rm -rf "$download"
  return $status
}

if [ "${1:-}" = --prepare ]; then
  prepare
  exit
fi
if [ "${1:-}" = --way ]; then
  way_of "$(accelerator)"
  exit
fi
[ $# -gt 0 ] || { echo "usage: run_in_guest.sh --prepare | COMMAND [ARG...]" >&2; exit 2; }
modules=$(kernel_folder)
[ -n "$modules" ] || { echo "run_in_guest: no guest kernel; run it with --prepare first" >&2; exit 1; }
release=$(basename "$modules")
busybox=$(command -v busybox) || { echo "run_in_guest: busybox-static is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/sondrel-guest.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The initramfs: busybox, the modules for virtio-9p, overlayfs and the disk of
# /tmp, one /init.
initramfs=$work/initramfs
mkdir -p "$initramfs"/{bin,modules,proc,sys,dev,host,rw,newroot}
cp "$busybox" "$initramfs/bin/busybox"
for module in virtio_pci 9pnet_virtio 9p overlay virtio_blk ext4; do
  modprobe -d "$cache/root" -S "$release" --show-depends "$module" | awk '{ print $2 }'
done | awk '!seen[$0]++' | while read -r path; do
  cp "$path" "$initramfs/modules/"
  basename "$path" >>"$initramfs/modules/order"
done
cat >"$initramfs/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
# A module that this processor cannot serve (crc32c-intel) is left out.
for module in $(cat /modules/order); do insmod "/modules/$module" 2>/dev/null; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=524288 hostroot /host
mount -t tmpfs -o size=90% rw /rw
mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work /newroot
mount -t proc proc /newroot/proc
mount -t sysfs sysfs /newroot/sys
mount -t devtmpfs devtmpfs /newroot/dev
mkdir -p /newroot/dev/pts /newroot/dev/shm /newroot/guest
mount -t devpts devpts /newroot/dev/pts
ln -s /proc/self/fd /newroot/dev/fd
mount -t tmpfs shm /newroot/dev/shm
# A tree under the host's /tmp stays where it was, over the guest's own.
tree=$(cat /tree)
case "$tree" in
  /tmp/*) mkdir -p /tree.host && mount -o bind "/newroot$tree" /tree.host ;;
esac
mount -t ext4 /dev/vda /newroot/tmp
chmod 1777 /newroot/tmp
case "$tree" in
  /tmp/*) mkdir -p "/newroot$tree" && mount -o bind /tree.host "/newroot$tree" ;;
esac
mount -t tmpfs run /newroot/run
mount -t 9p -o trans=virtio,version=9p2000.L results /newroot/guest
: >/newroot/guest/booted
stty -onlcr </dev/ttyS1
chroot /newroot /bin/bash /guest/command.sh </dev/null >/dev/ttyS1 2>&1
echo $? >/newroot/guest/status
umount /newroot/guest
poweroff -f
INIT
chmod +x "$initramfs/init"
printf '%s\n' "$PWD" >"$initramfs/tree"
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"

# /tmp on a disk of its own: Wine keeps a file's attributes (hidden, system) in
# user xattrs, which the guest kernel's tmpfs does not hold. Sparse, so it
# takes here only what the command writes.
truncate -s 32G "$work/tmp.img"
mkfs.ext4 -q -F -O ^has_journal "$work/tmp.img"

# The command, as it would run here. A Windows program is copied into the
# guest's tmpfs before it runs: one mapped from the 9p share reads as zeros.
mkdir -p "$work/share"
{
  echo 'set -u'
  printf 'export PATH=%q HOME=/root TERM=dumb LANG=C.UTF-8\n' "$PATH"
  # The project's own settings go along, such as the test command's time scale.
  for name in $(compgen -e | grep '^SONDREL_'); do
    printf 'export %s=%q\n' "$name" "${!name}"
  done
  printf 'cd %q || exit 1\n' "$PWD"
  cat <<'COPY'
find "$PWD" -xdev -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 2>/dev/null |
  while IFS= read -r -d '' program; do
    cp -p "$program" "$program.guest-copy" && mv -f "$program.guest-copy" "$program"
  done
COPY
  printf 'exec'
  printf ' %q' "$@"
  echo
} >"$work/share/command.sh"

# Under TCG the plain qemu64 processor: under "max" Wine's 64-bit programs
# fault in the kernel at their first return from it. The firmware and the
# kernel talk on the first serial port, the command alone on the second.
# Under TCG a translation cache of 2 GiB rather than QEMU's own size: the
# suites start thousands of processes, and the Unicode paths suite took 8 per
# cent less time with it.
boot() {
  local accel=$1 processor=qemu64 options=,tb-size=2048
  [ "$accel" = tcg ] || { processor=host; options=; }
  rm -f "$work/share/booted" "$work/share/status"
  qemu-system-x86_64 -accel "$accel$options" -cpu "$processor" -smp "$cpus" -m "$memory" -nographic \
    -no-reboot -nic none -monitor none -serial null -serial stdio \
    -kernel "$cache/root/boot/vmlinuz-$release" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 quiet loglevel=0 panic=-1 rdinit=/init" \
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap" \
    -virtfs "local,path=$work/share,mount_tag=results,security_model=none" \
    -drive "file=$work/tmp.img,if=virtio,format=raw,cache=unsafe" </dev/null &
  guest=$!
}
# A time bound on this script ends the guest too.
guest=
trap '[ -z "$guest" ] || kill "$guest" 2>/dev/null; wait; rm -rf "$work"; exit 143' TERM INT HUP

accel=$(accelerator)
echo "run_in_guest: $(way_of "$accel")" >&2
boot "$accel"
if [ "$accel" = kvm ]; then
  waited=0
  while [ ! -f "$work/share/booted" ] && kill -0 "$guest" 2>/dev/null &&
    [ "$waited" -lt "${SONDREL_GUEST_BOOT_SECONDS:-180}" ]; do
    sleep 1
    waited=$((waited + 1))
  done
  if [ ! -f "$work/share/booted" ]; then
    kill -KILL "$guest" 2>/dev/null || true
    wait "$guest" 2>/dev/null || true
    echo "run_in_guest: the guest did not boot under KVM in $waited s;" \
      "$(way_of tcg) instead" >&2
    # Nothing of the command has run: the disk of /tmp starts empty again.
    mkfs.ext4 -q -F -O ^has_journal "$work/tmp.img"
    boot tcg
  fi
fi
wait "$guest" || true
[ -f "$work/share/status" ] || { echo "run_in_guest: the guest ended before the command did" >&2; exit 1; }
exit "$(cat "$work/share/status")"
