#!/usr/bin/env bash
# Compiles the module, the command and the native checks with g++ and clang++-14 at
# each optimisation level the release build (-O2) does not use, warnings as errors:
# what compiles at -O2 need not at -O1 or -Og, where an always-inline function can no
# longer be taken as a value. Nothing is run; every header alone is compiled by the
# native checks' build.
#
#   bash scripts/opt_levels.sh PYTHON [LEVEL ...]   (default levels: -O0 -O1 -Og -O3)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib.sh"
py=${1:?usage: opt_levels.sh PYTHON [LEVEL ...]}
shift
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(-O0 -O1 -Og -O3)
if command -v apt-get >/dev/null; then apt_install "${clang_packages[@]}"; fi
launcher=()
! command -v ccache >/dev/null || launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

for cxx in g++ clang++-14; do
  # GCC 12 warns inside its own headers once they are inlined at these levels: the
  # self-initialised undefined vector of avx512fintrin.h (-Wuninitialized, at -O1 and
  # -Og) and a copy in libstdc++'s string concatenation (-Wrestrict, at -O3). They stay
  # warnings, shown in the log; every other warning fails the build.
  flags=-Werror
  [ "$cxx" != g++ ] || flags="$flags -Wno-error=uninitialized -Wno-error=restrict"
  for level in "${levels[@]}"; do
    echo "== $cxx $level"
    out="$root/build/opt-levels/$cxx$level"
    # The build type's own flags are the level alone, so that nothing else differs.
    CXX=$cxx cmake -S "$root" -B "$out" -G Ninja -DPython_EXECUTABLE="$py" ${launcher[@]+"${launcher[@]}"} \
      -DCMAKE_BUILD_TYPE=Levels -DCMAKE_CXX_FLAGS_LEVELS="$level" -DCMAKE_CXX_FLAGS="$flags" \
      -DTERMCOLS_NATIVE_TESTS=ON -DTERMCOLS_HEADERS_ALONE=OFF >/dev/null
    cmake --build "$out"
  done
done
