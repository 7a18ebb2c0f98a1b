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
# Runs at the same time share the mount: under a lock in /run, the first notes what it
# found, and the last to leave (no live run's entries remain; a killed run's are
# removed) restores it.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: with_qemu.sh ARCH[,ARCH...] COMMAND [ARG...]" >&2; exit 2; }
IFS=, read -r -a arches <<<"$1"
shift

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
fs=/proc/sys/fs/binfmt_misc
state=/run/termcols-binfmt
mkdir -p "$state"

qemu_name() {  # Debian architecture -> qemu's name for it; empty where it runs natively
  ! runs_natively "$1" || return 0
  case $1 in
    arm64) echo aarch64 ;;
    armhf | armel) echo arm ;;
    s390x) echo s390x ;;
    ppc64el) echo ppc64le ;;
    riscv64) echo riscv64 ;;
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
  apt_install --no-install-recommends qemu-user-static
fi

ours=()
live_entries() {  # this script's entries whose run is still alive; a killed run's go
  local e pid
  for e in "$fs"/termcols-qemu-*; do
    [ -e "$e" ] || continue
    pid=${e##*-}
    if kill -0 "$pid" 2>/dev/null; then echo "$e"; else echo -1 >"$e"; fi
  done
}

enter() {
  exec 8>"$state/lock"
  flock 8
  if [ ! -e "$state/found" ] || { [ -z "$(live_entries)" ] && ! mountpoint -q "$fs"; }; then
    # The first run notes what it found; the last one to leave restores it.
    if mountpoint -q "$fs"; then echo mounted >"$state/found"; else echo unmounted >"$state/found"; fi
    mountpoint -q "$fs" || mount -t binfmt_misc binfmt_misc "$fs"
    if [ "$(cat "$fs/status")" = enabled ]; then echo 1 >"$state/status"; else echo 0 >"$state/status"; fi
  fi
  echo 1 >"$fs/status"
  local q line
  for q in "${names[@]}"; do
    # Debian's own magic and mask for the architecture, our name, and flags without
    # Debian's O (open-binary): with it the emulator's handle on the program takes the
    # lowest free descriptor, so a program started with stdin closed finds it open.
    line=$(grep -v '^#' "/usr/lib/binfmt.d/qemu-$q.conf" | head -1)
    IFS=: read -r _ _ type offset magic mask interp _ <<<"$line"
    ours+=("termcols-qemu-$q-$$")
    printf ':%s:%s:%s:%s:%s:%s:PF\n' "termcols-qemu-$q-$$" "$type" "$offset" "$magic" "$mask" "$interp" >"$fs/register"
  done
  exec 8>&-  # the command is not to hold the lock's descriptor
}

leave() {
  local status=$? e
  trap - EXIT INT TERM HUP
  exec 8>"$state/lock"
  flock 8
  for e in ${ours[@]+"${ours[@]}"}; do
    if [ -e "$fs/$e" ]; then echo -1 >"$fs/$e"; fi
  done
  if [ -e "$state/found" ] && [ -z "$(live_entries)" ]; then
    if [ -e "$fs/status" ]; then cat "$state/status" >"$fs/status"; fi
    if [ "$(cat "$state/found")" = unmounted ] &&
      [ "$(find "$fs" -mindepth 1 -maxdepth 1 ! -name register ! -name status | wc -l)" -eq 0 ]; then
      umount "$fs"
    fi
    rm -f "$state/found" "$state/status"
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
