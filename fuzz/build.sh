#!/usr/bin/env bash
# Builds the libFuzzer targets with ASan and UBSan into OUT (default build/fuzz):
#   fuzz_chars        character primitives
#   fuzz_text         text routines, str units as code points
#   fuzz_text_utf16   text routines, str units as UTF-16 code units
#   fuzz_text_KERNEL  text routines with the walks pinned to one kernel (scalar, words,
#                     sse2, avx2 where the compiler targets x86-64)
#
#   bash fuzz/build.sh [OUT]
#
# CXX picks the compiler (default clang++-14, else clang++); libFuzzer comes with
# Debian's clang-14 and libclang-rt-14-dev.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build/fuzz}
mkdir -p "$out"

if [ -z "${CXX:-}" ]; then
  CXX=$(command -v clang++-14 || command -v clang++ || true)
fi
[ -n "$CXX" ] || { echo "fuzz/build.sh: no clang++ found (apt-get install clang-14 libclang-rt-14-dev)" >&2; exit 2; }

# The width index is built at compile time; clang's default constexpr step limit is
# too small for it (g++'s is not).
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fconstexpr-steps=100000000
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -Werror -I"$root/src" -I"$root/fuzz")

build() {  # name source [extra flags...]
  local name=$1 src=$2
  shift 2
  echo "== $name"
  "$CXX" "${flags[@]}" "$@" "$root/fuzz/$src" "$root/src/kernels/dispatch.cpp" "$root/src/kernels/lane_constants.cpp" -o "$out/$name"
}

build fuzz_chars fuzz_chars.cpp
build fuzz_text fuzz_text.cpp -DTERMCOLS_UTF16_UNITS=0
build fuzz_text_utf16 fuzz_text.cpp -DTERMCOLS_UTF16_UNITS=1

# The kernels the target can pin; fuzz.sh reads the list back.
if "$CXX" -dM -E -x c++ /dev/null | grep -q '__x86_64__'; then
  kernels=(scalar words sse2 avx2)
elif "$CXX" -dM -E -x c++ /dev/null | grep -q '__aarch64__'; then
  kernels=(scalar words neon)
else
  kernels=(scalar words)
fi
for kernel in "${kernels[@]}"; do
  build "fuzz_text_$kernel" fuzz_text.cpp -DTERMCOLS_UTF16_UNITS=0 -DTERMCOLS_KERNEL="$kernel"
done
printf '%s\n' "${kernels[@]}" >"$out/kernels.txt"
