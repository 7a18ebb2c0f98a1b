#!/usr/bin/env bash
# The module on another architecture, in its Debian bookworm chroot (made once per
# machine by scripts/arch_chroots.sh): its wheel built with the chroot's CPython 3.11,
# repaired by auditwheel, its manylinux tag checked, installed into a fresh venv, and
# the whole suite run against it, the identity test with the tuple parser included
# (scripts/test.sh, inside the chroot); then every kernel the architecture has, checked
# against this machine's scalar one on the benchmark's texts (bench/kernels_callgrind.py
# --arch), and the one the module dispatches to there named. Foreign architectures run
# under qemu-user, registered for this run alone (scripts/with_qemu.sh); i386 runs
# natively, with the personality of a 32-bit machine.
#
#   bash scripts/arch_check.sh ARCH        ARCH: arm64, armhf, s390x or i386
#
# Under emulation the suite runs some 6-7 times slower than natively: hypothesis keeps
# CI's number of examples but no deadline (conftest.py), and the suite is the same,
# every kernel through the module included (tests/test_kernels.py).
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
. "$root/scripts/lib.sh"

if runs_natively "$arch"; then
  :
elif [ -n "$(native_compiler_binds "${TERMCOLS_CI_ROOT:-/opt/termcols-ci}/$arch" "$arch")" ]; then
  echo "== $arch: g++ there is this machine's cross GCC of the chroot's version, running natively"
else
  echo "== $arch: g++ there is the chroot's own, emulated"
fi

in_chroot=(bash "$root/scripts/with_qemu.sh" "$arch" ${personality[@]+"${personality[@]}"}
  bash "$root/scripts/in_chroot.sh" "$arch")

# 32 bits: every header compiles alone there (the native tests' header_alone target),
# warnings as errors, where Offset and int are one type.
case $arch in
  i386 | armhf)
    echo "== $arch: every header alone"
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    "${in_chroot[@]}" bash -euo pipefail -c '
      cmake -S "$1" -B "$2" -G Ninja -DTERMCOLS_NATIVE_TESTS=ON -DCMAKE_CXX_FLAGS=-Werror \
        -DPython_EXECUTABLE=/usr/bin/python3 >/dev/null
      cmake --build "$2" -j2 --target header_alone | tail -1' _ "$root" "$root/build/header-alone-$arch"
    ;;
esac

start=$SECONDS
# Under emulation test.sh leaves out its native checks (the neon job runs kernels_check
# under qemu-aarch64, and the kernels' answers are checked below) and the second, UTF-16
# build: each would add some ten minutes a job. i386 runs natively and runs them all.
# The properties also run a tenth of their examples there (each example of the command's
# starts emulated processes); the native jobs run them at full count.
extra=()
runs_natively "$arch" ||
  extra=(TERMCOLS_NATIVE_CHECKS="${TERMCOLS_NATIVE_CHECKS:-0}" TERMCOLS_UTF16_CHECK="${TERMCOLS_UTF16_CHECK:-0}"
    TERMCOLS_EXAMPLES_SCALE="${TERMCOLS_EXAMPLES_SCALE:-0.1}")
"${in_chroot[@]}" env TERMCOLS_EXPECT_UNITS=codepoints PYTEST_ADDOPTS="${PYTEST_ADDOPTS:-} --durations=10" \
  ${extra[@]+"${extra[@]}"} bash "$root/scripts/test.sh" python3

work=$("${in_chroot[@]}" bash "$root/scripts/test.sh" --work-dir python3)
grep -q "^platform tag: \"manylinux_[0-9]*_[0-9]*_$wheel_arch\"$" "$work/platform-tag" ||
  { echo "arch_check.sh: the repaired wheel is not tagged manylinux for $wheel_arch" >&2; cat "$work/show.log" >&2; exit 1; }
echo "== $arch: $(cat "$work/platform-tag"); wheel and suite in $((SECONDS - start)) s"

echo "== $arch: the kernels' answers there against this machine's scalar kernel"
mkdir -p "$root/build/kernels-bench-$arch"
python3 "$root/bench/kernels_callgrind.py" --arch "$arch" | tee "$root/build/kernels-bench-$arch/check.log"
grep -q "^dispatched kernel on $arch: $kernel;" "$root/build/kernels-bench-$arch/check.log" ||
  { echo "arch_check.sh: the module would not run the $kernel kernel on $arch" >&2; exit 1; }
