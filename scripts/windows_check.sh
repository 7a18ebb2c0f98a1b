#!/usr/bin/env bash
# Cross-builds the core and the native checks for 64-bit Windows with MinGW-w64 and runs
# the checks under Wine: the platform where long is 32 bits and wchar_t 16, so the
# UTF-16 unit build is the default there (CMake finds the 2-byte wchar_t itself).
# The Python module is not built: no Windows interpreter is reachable here.
#
#   bash scripts/windows_check.sh
#
# Installs g++-mingw-w64-x86-64 and wine64 (Debian packages) when missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work="$root/build/windows-mingw"
cxx=x86_64-w64-mingw32-g++-posix
wine=/usr/lib/wine/wine64

missing=()
command -v "$cxx" >/dev/null || missing+=(g++-mingw-w64-x86-64)
[ -x "$wine" ] || missing+=(wine64)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== apt-get install ${missing[*]}"
  opts=(-o DPkg::Lock::Timeout=900 -y -q --no-install-recommends)
  DEBIAN_FRONTEND=noninteractive apt-get "${opts[@]}" install "${missing[@]}" >/dev/null ||
    { apt-get -o DPkg::Lock::Timeout=900 -q update >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get "${opts[@]}" install "${missing[@]}" >/dev/null; }
fi

rm -rf "$work/cmake"
# Linked statically, so that Wine needs none of MinGW's runtime DLLs.
cmake -S "$root" -B "$work/cmake" -G Ninja \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_EXE_LINKER_FLAGS=-static -DCMAKE_CXX_FLAGS=-Werror \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  -DTERMCOLS_PYTHON_MODULE=OFF -DTERMCOLS_NATIVE_TESTS=ON >"$work.configure.log" 2>&1 ||
  { cat "$work.configure.log" >&2; exit 1; }
grep -q 'TERMCOLS_UTF16_UNITS:BOOL=ON' "$work/cmake/CMakeCache.txt" ||
  { echo "windows_check.sh: the Windows build did not default to UTF-16 units" >&2; exit 1; }
cmake --build "$work/cmake"

# A Wine prefix of its own, made on first use; no display, no Wine chatter.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One wine server for all the checks, ended with the script: a check that started while
# the previous one's server was shutting down failed at once, with no output. The prefix
# is this folder's own, so a server still on it is an earlier run's: wait for it first.
wineserver=/usr/lib/wine/wineserver
mkdir -p "$WINEPREFIX"  # the server needs the folder; wine fills an empty one on first use
"$wineserver" -w
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" cmd /c exit >/dev/null 2>&1 || true
ctest --test-dir "$work/cmake" --output-on-failure
