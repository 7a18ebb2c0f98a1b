#!/usr/bin/env bash
# The module on another architecture, in its Debian bookworm chroot (made once per
# machine by scripts/arch_chroots.sh): its wheel built with the chroot's CPython 3.11,
# repaired by auditwheel, its manylinux tag checked, installed into a fresh venv, and
# the whole suite run against it, the identity test with the tuple parser included
# (scripts/test.sh, inside the chroot). Foreign architectures run under qemu-user,
# registered for this run alone (scripts/with_qemu.sh); i386 runs natively, with the
# personality of a 32-bit machine.
#
#   bash scripts/arch_check.sh ARCH        ARCH: arm64, armhf, s390x or i386
#
# Under emulation the suite runs some 6-7 times slower than natively: hypothesis keeps
# CI's number of examples but no deadline (conftest.py), and the suite is the same.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: arch_check.sh ARCH" >&2; exit 2; }
arch=$1
# Debian's name -> the wheel's platform, and the kernel the module picks there.
case $arch in
  arm64) wheel_arch=aarch64 kernel=neon personality=() ;;
  armhf) wheel_arch=armv7l kernel=words personality=() ;;
  s390x) wheel_arch=s390x kernel=words personality=() ;;
  i386) wheel_arch=i686 kernel=words personality=(setarch i686) ;;
  *) echo "arch_check.sh: unknown architecture $arch" >&2; exit 2 ;;
esac

bash "$root/scripts/arch_chroots.sh" "$arch"

start=$SECONDS
bash "$root/scripts/with_qemu.sh" "$arch" ${personality[@]+"${personality[@]}"} \
  bash "$root/scripts/in_chroot.sh" "$arch" \
  env TERMCOLS_EXPECT_UNITS=codepoints PYTEST_ADDOPTS="${PYTEST_ADDOPTS:-} --durations=10" \
  bash "$root/scripts/test.sh" python3

show=$(ls -d "$root"/build/test-cpython-3.11-debian-*-default | while read -r d; do
  [ -e "$d/show.log" ] && grep -l "manylinux_[0-9]*_[0-9]*_$wheel_arch\"" "$d/show.log"
done | head -1) || true
[ -n "$show" ] || { echo "arch_check.sh: no repaired manylinux wheel for $wheel_arch" >&2; exit 1; }
echo "== $arch: $(basename "$(dirname "$show")")/wheelhouse: $(grep -o 'platform tag: "[^"]*"' "$show" | head -1)," \
  "expected kernel: $kernel; $((SECONDS - start)) s"
