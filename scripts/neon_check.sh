#!/usr/bin/env bash
# Cross-builds the kernel check for aarch64 (NEON is the baseline there) and runs it
# under qemu-user: the NEON kernel against the scalar one. Also compiles
# every header alone for aarch64.
#
#   bash scripts/neon_check.sh [ROUNDS]
#
# Needs g++-aarch64-linux-gnu and qemu-user (Debian packages); installs them as root
# where they are missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-6}
out="$root/build/neon-check"
mkdir -p "$out"

CXX=${CXX_AARCH64:-aarch64-linux-gnu-g++}
if ! command -v "$CXX" >/dev/null || ! command -v qemu-aarch64 >/dev/null; then
  . "$root/scripts/lib.sh"
  apt_install g++-aarch64-linux-gnu qemu-user
fi
command -v "$CXX" >/dev/null || { echo "neon_check.sh: $CXX not found" >&2; exit 2; }
command -v qemu-aarch64 >/dev/null || { echo "neon_check.sh: qemu-aarch64 not found" >&2; exit 2; }

echo "== every header alone, and kernels_check, for aarch64 (CMake, the build's own flags)"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$out/cmake" "${generator[@]}" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
  -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_CXX_FLAGS=-Werror -DTERMCOLS_PYTHON_MODULE=OFF -DTERMCOLS_COMMAND=OFF \
  -DTERMCOLS_NATIVE_TESTS=ON >"$out/configure.log" 2>&1 || { cat "$out/configure.log" >&2; exit 1; }
cmake --build "$out/cmake" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target header_alone kernels_check
cp "$out/cmake/kernels_check" "$out/kernels_check"

echo "== kernels_check under qemu-aarch64"
# NEON alone against the scalar reference: under emulation each kernel's checks take
# minutes (the texts past 2^31 units most), and the scalar and word kernels are the
# same portable code that the native checks run on x86-64 (the arm64 job compares
# their answers there too).
TERMCOLS_CHECK_KERNELS=neon qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/kernels_check" "$rounds" | tee "$out/kernels_check.log"
grep -q "^kernels:.*checked: neon$" "$out/kernels_check.log" || { echo "neon_check.sh: the NEON kernel did not run" >&2; exit 1; }
