#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command where 32-bit Windows programs run: in a Debian bookworm
# userland of its own (amd64 and i386: wine, wine32, wine64), made with
# mmdebstrap from Debian's packages and cached outside the checkout, never in
# this machine's own packages (whose 64-bit Wine an i386 wine32 can break).
#
# Two ways, the first that this machine allows:
#   chroot  the kernel runs 32-bit code: the userland as a read-only chroot in
#           private mount, network (lo up) and PID namespaces;
#   guest   it does not: the userland booted under qemu-system-x86_64 (its
#           own kernel and initrd), the checkout shared over 9p, the disk a
#           snapshot, one job per boot.
# Either way the checkout is at its own path, so build trees work unchanged.
#
# Usage: scripts/userland-i686.sh [--prefix FOLDER] COMMAND [ARGUMENT...]
#   COMMAND runs from the current folder, which is in the checkout. With
#   --prefix, FOLDER (in the checkout) holds a fresh copy of the userland's
#   booted Wine prefix, and a Wine session for it runs around COMMAND
#   (scripts/wine-session.sh): WINEPREFIX and BASEMGR_WINE_BOOTED are set.
# Environment:
#   BASEMGR_I686_WAY=guest|chroot   take that way (guest: to try it anywhere)
#   BASEMGR_I686_ACCEL=tcg|kvm      the guest's accelerator (default: kvm where
#                                   Debian's kernel boots under it, else tcg)
#   BASEMGR_I686_CPUS=N             the guest's processors (default: up to 4)
#   XDG_CACHE_HOME                  the cache is $XDG_CACHE_HOME/basemgr
#                                   (default ~/.cache/basemgr)
# Needs root (mmdebstrap, chroot, namespaces), mmdebstrap, and for the guest
# way qemu-system-x86 (scripts/install-deps.sh i686 and i686-guest).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)

say() { echo "i686 userland: $*" >&2; }
fail() {
  echo "i686 userland: $*" >&2
  exit 1
}

prefix=
if [ "${1:-}" = --prefix ]; then
  prefix=${2:?--prefix needs a folder}
  shift 2
  case "$prefix" in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
  case "$prefix/" in "$tree"/?*) ;; *) fail "the prefix folder must be inside the checkout ($tree), not $prefix" ;; esac
fi
[ $# -gt 0 ] || fail "usage: userland-i686.sh [--prefix FOLDER] COMMAND [ARGUMENT...]"
cwd=$(pwd)
case "$cwd/" in "$tree"/*) ;; *) fail "run it from inside the checkout ($tree), not $cwd" ;; esac
[ "$(id -u)" -eq 0 ] || fail "needs root: mmdebstrap, chroot and namespaces (or run the test command as root)"
"$here/install-deps.sh" i686 || fail "the userland needs mmdebstrap: apt-get install mmdebstrap"

# Which way. The probe is a static i386 program that only exits: where the
# kernel lacks 32-bit support it fails with "Exec format error".
kernel_runs_i386() {
  local work status=0
  work=$(mktemp -d)
  printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$work/exit.s"
  as --32 -o "$work/exit.o" "$work/exit.s" && ld -m elf_i386 -z noexecstack -o "$work/exit" "$work/exit.o" || status=2
  [ $status -eq 0 ] && { "$work/exit" 2>/dev/null || status=1; }
  rm -rf "$work"
  return $status
}
way=${BASEMGR_I686_WAY:-}
why=
case "$way" in
  guest) why="forced by BASEMGR_I686_WAY=guest" ;;
  chroot)
    kernel_runs_i386 || fail "BASEMGR_I686_WAY=chroot, but this kernel runs no 32-bit programs"
    why="forced by BASEMGR_I686_WAY=chroot"
    ;;
  "")
    if kernel_runs_i386; then
      way=chroot why="this kernel runs 32-bit programs"
    else
      way=guest why="this kernel runs no 32-bit programs (no IA32 emulation)"
    fi
    ;;
  *) fail "BASEMGR_I686_WAY is '$way': guest or chroot" ;;
esac
if [ "$way" = guest ]; then
  "$here/install-deps.sh" i686-guest || fail "the guest way needs qemu-system-x86: apt-get install qemu-system-x86"
fi

# What goes into the userland; the cache is keyed by all of it, so a change
# here makes a new one. The guest way adds a kernel and an initrd.
suite=bookworm
sources=(
  "deb http://deb.debian.org/debian $suite main"
  "deb http://deb.debian.org/debian $suite-updates main"
  "deb http://deb.debian.org/debian-security $suite-security main"
)
# cmake for ctest; python3 for the scripts' helpers; iproute2 to bring lo up
# in the guest; the SIP tools, as the x86-64 suite has them.
packages=(wine wine32:i386 wine64 cmake python3 iproute2 sip-tester sipsak)
[ "$way" = guest ] && packages+=(linux-image-amd64 initramfs-tools kmod)
# The machine's own apt settings on release-file dates, if it has any (a
# mirror snapshot's files are past their date).
apt_options=()
valid_until=$(apt-config dump Acquire::Check-Valid-Until 2>/dev/null | sed -n 's/^Acquire::Check-Valid-Until "\(.*\)";$/\1/p')
[ -n "$valid_until" ] && apt_options+=(--aptopt="Acquire::Check-Valid-Until \"$valid_until\"")
# Where Wine's booted prefix lives in the userland.
booted=/opt/basemgr/wineprefix
recipe=$(printf '%s\n' "recipe 1" "suite $suite" "variant minbase" "architectures amd64,i386" \
  "${sources[@]/#/source }" "${packages[@]/#/package }" "${apt_options[@]/#/option }" "wineprefix $booted")
key=$(sha256sum <<<"$recipe" | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/basemgr
entry=$cache/userland-i686-$way-$key
root=$entry/root
mkdir -p "$cache"

# One lock for the cache: held shared while a userland is in use, exclusive
# while one is made or an old one removed.
exec 9>"$cache/userland-i686.lock"

wine_env=(WINEDEBUG=-all WINEARCH=win64 "WINEDLLOVERRIDES=mscoree,mshtml=")

make_userland() {
  local started=$SECONDS
  say "making the userland in $entry (once; keyed by its recipe $key)"
  rm -rf "$entry.new"
  mkdir -p "$entry.new"
  # The userland's own hosts file: its tests resolve localhost.
  mmdebstrap --quiet --variant=minbase --architectures=amd64,i386 --include="$(IFS=,; echo "${packages[*]}")" \
    "${apt_options[@]}" \
    --customize-hook='printf "127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n" >"$1/etc/hosts"' \
    --customize-hook='rm -rf "$1"/var/cache/apt/archives/*.deb "$1"/var/lib/apt/lists/*_Packages' \
    "$suite" "$entry.new/root" "${sources[@]}" >"$entry.new/mmdebstrap.log" 2>&1 ||
    fail "mmdebstrap failed (log: $entry.new/mmdebstrap.log):
$(tail -20 "$entry.new/mmdebstrap.log")"
  printf '%s\n' "$recipe" >"$entry.new/recipe"
  rm -rf "$entry"
  mv "$entry.new" "$entry"
  say "made in $((SECONDS - started)) s: $(du -sh "$root" | cut -f1)"
}

# Removes userlands of other recipes that no run has used for a day.
prune_old() {
  local old
  for old in "$cache"/userland-i686-*; do
    [ -d "$old" ] && [ "$old" != "$entry" ] || continue
    if [ -z "$(find "$old" -maxdepth 0 -mmin -1440)" ] && [ -z "$(find "$old/used" -mmin -1440 2>/dev/null)" ]; then
      say "removing $old (another recipe, unused for a day)"
      rm -rf "$old"
    fi
  done
}

# The chroot way: COMMAND in the userland, in namespaces of its own, as root.
# writable=1 leaves the userland writable (to boot the prefix into it).
in_chroot() {
  local writable=$1
  shift
  unshare --mount --net --pid --fork --kill-child -- /bin/bash -s "$root" "$tree" "$cwd" "$writable" "$@" <<'EOF'
set -euo pipefail
root=$1 tree=$2 cwd=$3 writable=$4
shift 4
ip link set lo up
mount --bind "$root" "$root"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
for folder in /tmp /var/tmp /run /root; do
  mount -t tmpfs -o mode=1777 tmpfs "$root$folder"
done
# Made after the tmpfs mounts, in case the tree lies under one of them.
mkdir -p "$root$tree"
mount --bind "$tree" "$root$tree"
[ "$writable" = 1 ] || mount -o remount,bind,ro "$root"
# The process stays PID 1 of the namespace: when it ends, everything the
# command left behind (a Wine server) ends with it.
status=0
chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root LANG=C.UTF-8 \
  /bin/bash -c 'cd "$1" && shift && exec "$@"' job "$cwd" "$@" </dev/null || status=$?
exit $status
EOF
}

# The guest way. Its disk is made from the userland once, with a tiny init
# that runs the job of the shared folder "job" and powers off.
guest=$entry/guest
guest_init() {
  cat <<'EOF'
#!/bin/sh
# SPDX-License-Identifier: MIT
# The guest's init: runs /run/job/job.sh of the host's job folder (bash), its output
# on the first serial port, its exit status in /run/job/status; powers off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root
# The initrd hands over /proc, /sys and /dev mounted.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
for folder in /dev/shm /tmp /var/tmp /run; do mount -t tmpfs -o mode=1777 tmpfs "$folder"; done
ip link set lo up
modprobe -a 9pnet_virtio 9p
mkdir -p /run/job
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,cache=loose job /run/job
stty -F /dev/ttyS0 raw -echo 2>/dev/null
status=0
# Through a pipe, as in the chroot: programs see no terminal (no colours).
/bin/bash -c '/bin/bash /run/job/job.sh 2>&1 | cat; exit "${PIPESTATUS[0]}"' </dev/null >/dev/ttyS0 2>&1 || status=$?
echo "$status" >/run/job/status
sync
umount -a -t 9p 2>/dev/null
echo o >/proc/sysrq-trigger
sleep 60
EOF
}
make_guest_disk() {
  local started=$SECONDS size
  say "making the guest's disk from the userland (once)"
  rm -rf "$guest.new"
  mkdir -p "$guest.new"
  mkdir -p "$root/opt/basemgr"
  guest_init >"$root/opt/basemgr/guest-init"
  chmod 755 "$root/opt/basemgr/guest-init"
  cp "$(ls "$root"/boot/vmlinuz-* | sort -V | tail -1)" "$guest.new/vmlinuz"
  cp "$(ls "$root"/boot/initrd.img-* | sort -V | tail -1)" "$guest.new/initrd.img"
  # Room for the booted prefix and the runs' own writes (a snapshot anyway).
  size=$(($(du -sm "$root" | cut -f1) + 2048))
  mke2fs -q -t ext4 -L basemgr -d "$root" -F "$guest.new/disk.img" "${size}M" >/dev/null ||
    fail "mke2fs could not make the guest's disk"
  guest_init | sha256sum >"$guest.new/init.sha256"
  rm -rf "$guest"
  mv "$guest.new" "$guest"
  say "disk made in $((SECONDS - started)) s"
}
accel=${BASEMGR_I686_ACCEL:-}
if [ -z "$accel" ]; then
  # A paravirtual KVM module (kvm_pvm) that Debian's kernel does not boot under.
  if [ -w /dev/kvm ] && [ ! -e /sys/module/kvm_pvm ]; then accel=kvm; else accel=tcg; fi
fi
cpus=${BASEMGR_I686_CPUS:-$(($(nproc) < 4 ? $(nproc) : 4))}
# COMMAND in one boot of the guest; snapshot=0 keeps what it writes on the disk.
in_guest() {
  local snapshot=$1 job status accel_options
  shift
  job=$(mktemp -d "${TMPDIR:-/tmp}/basemgr-guest.XXXXXX")
  {
    echo "set -e"
    printf 'mkdir -p %q\n' "$tree"
    printf 'mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,cache=loose tree %q\n' "$tree"
    printf 'cd %q\n' "$cwd"
    printf 'exec'
    printf ' %q' "$@"
    echo
  } >"$job/job.sh"
  if [ "$accel" = kvm ]; then
    accel_options=(-accel kvm -cpu host)
  else
    # QEMU 7.2 faults on Wine's user-mode iret with SMAP on.
    accel_options=(-accel tcg,thread=multi -cpu max,-smap)
  fi
  local drive="file=$guest/disk.img,if=virtio,format=raw,cache=unsafe"
  [ "$snapshot" = 1 ] && drive+=",snapshot=on"
  status=0
  qemu-system-x86_64 "${accel_options[@]}" -smp "$cpus" -m 4096 -nodefaults -display none -no-reboot \
    -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" \
    -append "root=/dev/vda rw console=ttyS1 loglevel=3 init=/opt/basemgr/guest-init" \
    -drive "$drive" \
    -virtfs "local,path=$tree,mount_tag=tree,security_model=passthrough,id=tree" \
    -virtfs "local,path=$job,mount_tag=job,security_model=passthrough,id=job" \
    -serial stdio -serial "file:$job/console.log" </dev/null || status=$?
  if [ $status -ne 0 ] || [ ! -s "$job/status" ]; then
    echo "i686 userland: the guest ended without the job's status (QEMU $status); its console:" >&2
    tail -40 "$job/console.log" >&2
    rm -rf "$job"
    return 125
  fi
  status=$(cat "$job/status")
  rm -rf "$job"
  return "$status"
}

# Made once, under the exclusive lock: the userland, the guest's disk, and
# Wine's prefix booted in the userland (the first boot takes long emulated).
# A run that finds them made only shares the lock, so runs never wait for
# each other unless one is making them.
guest_disk_made() { [ -e "$guest/init.sha256" ] && [ "$(guest_init | sha256sum)" = "$(cat "$guest/init.sha256")" ]; }
made() { [ -e "$entry/recipe" ] && [ -e "$entry/prefix-booted" ] && { [ "$way" = chroot ] || guest_disk_made; }; }
flock -s 9
if ! made; then
  flock -u 9
  flock 9
  [ -e "$entry/recipe" ] || make_userland
  if [ "$way" = guest ] && ! guest_disk_made; then
    rm -f "$entry/prefix-booted"
    make_guest_disk
  fi
  if [ ! -e "$entry/prefix-booted" ]; then
    say "booting Wine's prefix in the userland (once)"
    boot=(/usr/bin/env "${wine_env[@]}" WINEPREFIX="$booted" /bin/sh -c
      "rm -rf $booted && mkdir -p $booted && wineboot -i && wineserver -w")
    started=$SECONDS
    if [ "$way" = chroot ]; then
      (cwd=/ && in_chroot 1 "${boot[@]}") >"$entry/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -20 "$entry/wineboot.log")"
    else
      (cwd=$tree && in_guest 0 "${boot[@]}") >"$entry/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -20 "$entry/wineboot.log")"
    fi
    touch "$entry/prefix-booted"
    say "prefix booted in $((SECONDS - started)) s"
  fi
  prune_old
  flock -u 9
  # In use: shared, so no other run removes it meanwhile.
  flock -s 9
  made || fail "the userland $entry went away meanwhile; run again"
fi
touch "$entry/used"
say "$way ($why); $entry"

job=("$@")
if [ -n "$prefix" ]; then
  # The command inside a Wine session of its own copy of the booted prefix.
  job=(/bin/bash -c '. "$1/scripts/wine-session.sh" && start_wine_session "$2" "$2.boot.log" &&
    export BASEMGR_WINE_BOOTED=1 && shift 2 && "$@"' session "$tree" "$prefix" "$@")
  # Only a Wine prefix, or an empty folder, is replaced.
  if [ -n "$(ls -A "$prefix" 2>/dev/null)" ] && [ ! -e "$prefix/system.reg" ]; then
    fail "$prefix is not a Wine prefix: not replaced"
  fi
  rm -rf "$prefix"
  mkdir -p "$prefix"
  if [ "$way" = chroot ]; then
    cp -a "$root$booted/." "$prefix/"
  else
    # The guest's disk is a snapshot: the booted prefix is used in place.
    job=(/bin/sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' bind "$booted" "$prefix" "${job[@]}")
  fi
fi
if [ "$way" = chroot ]; then
  in_chroot 0 "${job[@]}"
else
  in_guest 1 "${job[@]}"
fi
