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

. "$root/scripts/lib.sh"
apt_install --no-install-recommends g++-mingw-w64-x86-64 wine64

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

# The termcols command under Wine: streams in binary mode (a CRLF line stays CRLF,
# nothing is added or dropped), files and messages, exit statuses.
program="$work/cmake/termcols.exe"
# shellcheck disable=SC2059 # the cases are written as printf formats
command_case() {  # expected output (printf format), input (printf format), arguments...
  local expected=$1 input=$2
  shift 2
  local got
  got=$({ printf "$input" | "$wine" "$program" "$@" 2>&1 || true; } | od -An -c)  # statuses are checked apart
  if [ "$got" != "$(printf "$expected" | od -An -c)" ]; then
    echo "windows_check.sh: termcols $* gave$got" >&2
    exit 1
  fi
}
command_case 'ab\r\n\346\227\245\r\ncd\n' 'ab\346\227\245\r\ncd\n' fold -w 2
command_case 'abc \ndef\n' 'abc def\n' fold -s -w 4
command_case 'bc\r\n\346\227\245\n' 'abc\r\nx\346\227\245y\n' cut -c 2-3
command_case '2\n4\n' 'ab\r\n\346\227\245\346\227\245\n' width
command_case '6\n' 'ab\r\n\346\227\245\346\227\245\n' width --encoding narrow --max
command_case 'termcols: nosuch: No such file or directory\n' '' width nosuch
set +e
"$wine" "$program" fold -w 0 </dev/null 2>/dev/null
status=$?
set -e
[ "$status" = 1 ] || { echo "windows_check.sh: a usage error gave status $status, not 1" >&2; exit 1; }
from_file=$("$wine" "$program" fold -w 20 "$root/samples/sample.txt" | od -An -c)
from_stdin=$("$wine" "$program" fold -w 20 - <"$root/samples/sample.txt" | od -An -c)
if [ "$from_file" != "$from_stdin" ] || [ -z "$from_file" ]; then
  echo "windows_check.sh: termcols read a file and standard input differently" >&2
  exit 1
fi
echo "windows_check.sh: the termcols command under Wine: ok"
