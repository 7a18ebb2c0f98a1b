#!/usr/bin/env bash
# Runs a command with Debian's qemu-user-static emulators registered in binfmt_misc for
# the named architectures, and unregisters them after it, whether it passed, failed or
# was interrupted, leaving binfmt_misc as it was found (mounted or not, its own entries
# untouched).
#
#   bash scripts/with_qemu.sh ARCH[,ARCH...] COMMAND [ARG...]    e.g. with_qemu.sh arm64,s390x true
#
# ARCH is a Debian architecture (arm64, armhf, s390x; i386 and amd64 need nothing).
# Each run registers entries of its own, named termcols-qemu-ARCH-PID, with the
# fix-binary flag: the kernel opens the emulator at registration, so a chroot needs no
# copy of it. The kernel tries the newest entry first, so ours win over any older entry
# for the same binaries while they exist, and removing them restores what was there.
# Runs at the same time share the mount: a count under a lock in /run says when the last
# one leaves and whether it should unmount.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: with_qemu.sh ARCH[,ARCH...] COMMAND [ARG...]" >&2; exit 2; }
IFS=, read -r -a arches <<<"$1"
shift

fs=/proc/sys/fs/binfmt_misc
state=/run/termcols-binfmt
mkdir -p "$state"

qemu_name() {  # Debian architecture -> qemu's name for it; empty where it runs natively
  case $1 in
    arm64) echo aarch64 ;;
    armhf | armel) echo arm ;;
    s390x) echo s390x ;;
    ppc64el) echo ppc64le ;;
    riscv64) echo riscv64 ;;
    i386 | amd64) echo ;;
    *) echo "with_qemu.sh: no emulator known for $1" >&2; return 2 ;;
  esac
}

names=()
for arch in "${arches[@]}"; do
  q=$(qemu_name "$arch")
  if [ -n "$q" ]; then names+=("$q"); fi
done
[ ${#names[@]} -gt 0 ] || exec "$@"

if ! [ -e "/usr/lib/binfmt.d/qemu-${names[0]}.conf" ]; then
  echo "== installing qemu-user-static"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends qemu-user-static >/dev/null ||
    { apt-get -o DPkg::Lock::Timeout=900 update -q >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends qemu-user-static >/dev/null; }
fi

ours=()
enter() {
  exec 8>"$state/lock"
  flock 8
  if [ ! -e "$state/users" ]; then
    # The first user notes what it found; the last one restores it.
    if mountpoint -q "$fs"; then echo mounted >"$state/found"; else echo unmounted >"$state/found"; fi
    mountpoint -q "$fs" || mount -t binfmt_misc binfmt_misc "$fs"
    if [ "$(cat "$fs/status")" = enabled ]; then echo 1 >"$state/status"; else echo 0 >"$state/status"; fi
    echo 0 >"$state/users"
  fi
  echo $(($(cat "$state/users") + 1)) >"$state/users"
  echo 1 >"$fs/status"
  local q line
  for q in "${names[@]}"; do
    # Debian's own magic and mask for the architecture, our name, and flags without
    # Debian's O (open-binary): with it the emulator's handle on the program takes the
    # lowest free descriptor, so a program started with stdin closed finds it open.
    line=$(grep -v '^#' "/usr/lib/binfmt.d/qemu-$q.conf" | head -1)
    IFS=: read -r _ _ type offset magic mask interp _ <<<"$line"
    printf ':%s:%s:%s:%s:%s:%s:PF\n' "termcols-qemu-$q-$$" "$type" "$offset" "$magic" "$mask" "$interp" >"$fs/register"
    ours+=("termcols-qemu-$q-$$")
  done
  exec 8>&-  # the command is not to hold the lock's descriptor
}

leave() {
  local status=$? e
  trap - EXIT INT TERM HUP
  exec 8>"$state/lock"
  flock 8
  for e in "${ours[@]}"; do [ -e "$fs/$e" ] && echo -1 >"$fs/$e"; done
  local users
  users=$(($(cat "$state/users" 2>/dev/null || echo 1) - 1))
  if [ "$users" -le 0 ]; then
    [ -e "$fs/status" ] && cat "$state/status" >"$fs/status"
    if [ "$(cat "$state/found")" = unmounted ]; then
      local others
      others=$(find "$fs" -mindepth 1 -maxdepth 1 ! -name register ! -name status | wc -l)
      [ "$others" -eq 0 ] && umount "$fs"
    fi
    rm -f "$state/users" "$state/found" "$state/status"
  else
    echo "$users" >"$state/users"
  fi
  exec 8>&-
  exit "$status"
}

trap leave EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
enter
# Not exec: the registration has to outlive the command to be removed after it.
"$@"
