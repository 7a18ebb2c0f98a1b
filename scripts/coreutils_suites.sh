#!/usr/bin/env bash
# coreutils' own tests of fold and cut (tests/fold/*, tests/cut/*) and wc.pl's -L cases,
# run case by case against the termcols command (tests/coreutils/suites.py); prints the
# table of cases, passes and the cases termcols does not claim (tests/coreutils/unclaimed.txt).
#
#   bash scripts/coreutils_suites.sh [--update] [--list] [TERMCOLS]
#
# TERMCOLS is the command to test; without it the command alone is built here with
# CMake. --update rewrites unclaimed.txt from the run, for review; --list prints every
# unclaimed case with its reason.
#
# The tests come from the coreutils source package of Debian sid, fetched once per
# machine by apt in the sid chroot (scripts/interpreters.sh makes it, from this machine's
# own mirror) and unpacked into $TERMCOLS_CI_ROOT/coreutils-VERSION. Debian's one patch
# to coreutils touches none of these tests, so the upstream tarball is what it tests.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

options=()
termcols=
for arg; do
  case $arg in
    --update | --list) options+=("$arg") ;;
    -*) echo "usage: coreutils_suites.sh [--update] [--list] [TERMCOLS]" >&2; exit 2 ;;
    *) termcols=$arg ;;
  esac
done

# The version whose cases unclaimed.txt reviews; a mirror that has moved past it gives
# its newest one, and the run says so.
version=9.10
ci=${TERMCOLS_CI_ROOT:-/opt/termcols-ci}
mkdir -p "$ci"

source_of() {  # the unpacked tests of a coreutils version, made once
  local wanted=$1 dir="$ci/coreutils-$1"
  [ -e "$dir/.termcols-ready" ] && { echo "$dir"; return 0; }
  local download="$root/build/coreutils-download"
  rm -rf "$download"
  mkdir -p "$download"
  # The newest Debian revision of the wanted version, else the newest version.
  bash scripts/in_sid.sh bash -c '
    cd "$1"
    versions=$(apt-cache showsrc coreutils | sed -n "s/^Version: //p" | sort -rV)
    pick=$(echo "$versions" | grep -m1 "^$2-") || pick=$(echo "$versions" | head -1)
    [ -n "$pick" ] && apt-get -q -o APT::Sandbox::User=root source --download-only "coreutils=$pick" >/dev/null
  ' _ "$download" "$wanted" >&2 || { echo "coreutils_suites.sh: no coreutils source package from sid" >&2; return 1; }
  local orig
  orig=$(find "$download" -maxdepth 1 -name "coreutils_*.orig.tar.*" | sort | head -1)
  local got=${orig##*/coreutils_}
  got=${got%%.orig.tar.*}
  dir="$ci/coreutils-$got"
  if [ ! -e "$dir/.termcols-ready" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1 "coreutils-$got/tests" "coreutils-$got/init.cfg" \
      "coreutils-$got/src/ioblksize.h"
    basename "$(ls "$download"/coreutils_*.dsc)" >"$dir/.termcols-ready"
  fi
  rm -rf "$download"
  echo "$dir"
}

exec 9>"$ci/.coreutils.lock"
flock 9
source=$(source_of "$version")
flock -u 9
got=${source##*/coreutils-}
[ "$got" = "$version" ] || echo "== sid no longer has coreutils $version: testing $got"

if [ -z "$termcols" ]; then
  echo "== building the termcols command alone (build/coreutils-suites)"
  cmake -S . -B build/coreutils-suites -G Ninja -DTERMCOLS_PYTHON_MODULE=OFF >/dev/null
  cmake --build build/coreutils-suites --target termcols_command >/dev/null
  termcols=build/coreutils-suites/termcols
fi

exec python3 tests/coreutils/suites.py --source "$source" --termcols "$termcols" --version "$got" "${options[@]}"
