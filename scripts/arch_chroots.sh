#!/usr/bin/env bash
# Makes the Debian bookworm chroots of other architectures that CI builds and tests the
# module in, once per machine, outside the clone: $TERMCOLS_CI_ROOT/ARCH (default
# /opt/termcols-ci/ARCH). A chroot that is there is reused; the missing ones are made
# at the same time, each in a few minutes.
#
#   bash scripts/arch_chroots.sh [ARCH...]      (default: arm64 armhf s390x i386)
#
# Foreign ones run through qemu-user (scripts/with_qemu.sh registers it for the run);
# i386 runs natively. Each has Debian's CPython 3.11 with its headers and venv, g++,
# CMake and Ninja (the build wants CMake >= 3.18; bookworm's is 3.25, so no CMake
# wheel is needed from the index where it may have none for the architecture).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ci=${TERMCOLS_CI_ROOT:-/opt/termcols-ci}
[ $# -gt 0 ] || set -- arm64 armhf s390x i386
mkdir -p "$ci"
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends debootstrap >/dev/null
mirror=$(bash "$here/debian_mirror.sh")

make_one() {
  local arch=$1 dir="$ci/$1"
  # One lock a chroot: two clones' CI would make the same folder, and the other chroots
  # under $ci (sid's) keep their own lock.
  exec {lock}>"$ci/.$arch.lock"
  flock "$lock"
  if [ -e "$dir/.termcols-ready" ]; then
    echo "== $arch: $dir ($(cat "$dir/.termcols-ready"))"
    return 0
  fi
  local tmp="$dir.partial" log="$ci/debootstrap-$arch.log"
  # Nothing is ever mounted below the partial folder (mounts live in private namespaces
  # that end with their command), so a leftover of a failed run can go.
  rm -rf "$tmp"
  echo "== $arch: debootstrap bookworm from $mirror into $dir (log: $log)"
  local start=$SECONDS
  {
    debootstrap --arch="$arch" --variant=minbase bookworm "$tmp" "$mirror" &&
      echo 'Acquire::Check-Valid-Until "false";' >"$tmp/etc/apt/apt.conf.d/99termcols" &&
      printf 'deb %s bookworm main\n' "$mirror" >"$tmp/etc/apt/sources.list" &&
      cp -L /etc/resolv.conf "$tmp/etc/resolv.conf" &&
      unshare --mount --propagation private -- bash -euo pipefail -c '
        tmp=$1
        mount -t proc proc "$tmp/proc"
        mount --rbind /dev "$tmp/dev"
        run() { chroot "$tmp" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
                 DEBIAN_FRONTEND=noninteractive "$@"; }
        run apt-get -q update
        run apt-get -q -y --no-install-recommends install python3-dev python3-venv g++ make \
          cmake ninja-build ca-certificates
        run apt-get clean
      ' _ "$tmp"
  } >"$log" 2>&1 || { echo "== $arch: failed" >&2; tail -20 "$log" >&2; return 1; }
  echo "bookworm $(cat "$tmp/etc/debian_version"), $(chroot "$tmp" python3 -V)" >"$tmp/.termcols-ready"
  mv "$tmp" "$dir"
  echo "== $arch: made in $((SECONDS - start)) s: $(cat "$dir/.termcols-ready")"
}

foreign=()
for arch in "$@"; do
  case $arch in i386 | amd64) ;; *) foreign+=("$arch") ;; esac
done
export -f make_one
export ci mirror
pids=()
for arch in "$@"; do
  if [ ${#foreign[@]} -gt 0 ]; then
    bash "$here/with_qemu.sh" "$(IFS=,; echo "${foreign[*]}")" bash -c 'make_one "$1"' _ "$arch" &
  else
    bash -c 'make_one "$1"' _ "$arch" &
  fi
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
