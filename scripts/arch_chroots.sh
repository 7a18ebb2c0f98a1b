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
. "$here/lib.sh"
ci=${TERMCOLS_CI_ROOT:-/opt/termcols-ci}
[ $# -gt 0 ] || set -- arm64 armhf s390x i386
mkdir -p "$ci"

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
  local start=$SECONDS
  make_chroot "$dir" bookworm "$arch" "$ci/chroot-$arch.log" \
    python3-dev python3-venv g++ make cmake ninja-build ca-certificates || { echo "== $arch: failed" >&2; return 1; }
  echo "== $arch: made in $((SECONDS - start)) s: $(cat "$dir/.termcols-ready")"
}

foreign=()
for arch in "$@"; do
  runs_natively "$arch" || foreign+=("$arch")
done
# The foreign chroots compile with this machine's cross GCC (lib.sh's
# native_compiler_binds): where the distribution has none of the chroot's version, they
# compile with their own, emulated, and say so.
cross=()
for arch in ${foreign[@]+"${foreign[@]}"}; do cross+=("g++-$(gnu_triplet "$arch")"); done
if [ ${#cross[@]} -gt 0 ]; then
  apt_install --no-install-recommends "${cross[@]}" || echo "== no cross GCC here for ${foreign[*]}: their compilers run emulated"
fi
pids=()
for arch in "$@"; do
  # A subshell each: the chroots are made at the same time.
  if [ ${#foreign[@]} -gt 0 ] && [ ! -e "$ci/$arch/.termcols-ready" ]; then
    bash "$here/with_qemu.sh" "$(IFS=,; echo "${foreign[*]}")" bash -c 'set -euo pipefail; . "$1/lib.sh"; '"$(declare -f make_one)"'; ci=$2; make_one "$3"' _ "$here" "$ci" "$arch" &
  else
    make_one "$arch" &
  fi
  pids+=("$!")
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
