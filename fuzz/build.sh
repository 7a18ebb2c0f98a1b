#!/usr/bin/env bash
# Builds the libFuzzer targets with ASan and UBSan into OUT (default build/fuzz), by
# CMake (TERMCOLS_FUZZ, where their flags are):
#   fuzz_chars        character primitives
#   fuzz_text         text routines, str units as code points; fuzz.sh runs it once for
#                     each kernel this machine runs, pinned by TERMCOLS_KERNEL
#   fuzz_text_utf16   text routines, str units as UTF-16 code units
# and writes OUT/kernels.txt, the kernels this machine runs (from the kernel list, as
# fuzz_text reports it).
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

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$root" -B "$out/cmake" "${generator[@]}" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Debug \
  -DTERMCOLS_FUZZ=ON -DTERMCOLS_PYTHON_MODULE=OFF -DTERMCOLS_COMMAND=OFF >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log" >&2; exit 1; }
cmake --build "$out/cmake" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target fuzz_chars fuzz_text fuzz_text_utf16
for name in fuzz_chars fuzz_text fuzz_text_utf16; do
  cp "$out/cmake/$name" "$out/$name"
done
TERMCOLS_FUZZ_LIST=1 "$out/fuzz_text" >"$out/kernels.txt"
echo "== kernels: $(tr '\n' ' ' <"$out/kernels.txt")"
