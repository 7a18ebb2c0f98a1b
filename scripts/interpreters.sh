#!/usr/bin/env bash
# Provisions the interpreters that CI tests besides pyenv's, once per machine, outside
# the clone (TERMCOLS_CI_ROOT, default /opt/termcols-ci). Whatever is already there is
# reused; only a missing part is made, so a later run costs a few seconds.
#
#   bash scripts/interpreters.sh
#
# Made:
#   - Debian's own CPython 3.11 and PyPy 3.9, installed with apt on this machine;
#   - $ci/sid: a Debian sid chroot (mmdebstrap, from this machine's Debian mirror) with
#     its CPython 3.14, PyPy 3.11 and g++; scripts/in_sid.sh runs commands there;
#   - $ci/python3.13t and $ci/python3.14t: free-threaded CPythons (--disable-gil) built
#     on this machine from the upstream sources in sid's python3.13 and python3.14
#     source packages.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"
ci=${TERMCOLS_CI_ROOT:-/opt/termcols-ci}
sid="$ci/sid"
jobs=$(nproc)
mkdir -p "$ci"
# Two runs at once (two clones' CI) would build the same folders.
exec 9>"$ci/.lock"
flock 9

# Host: Debian's interpreters, and what CPython's build needs for pip to work
# (ssl, zlib) and for the standard modules the test tools import.
apt_install --no-install-recommends python3.11-dev python3.11-venv pypy3 pypy3-dev pypy3-venv \
  build-essential pkg-config xz-utils libssl-dev zlib1g-dev libffi-dev libbz2-dev liblzma-dev

if [ ! -e "$sid/.termcols-ready" ]; then
  make_chroot --sources "$sid" sid - "$ci/chroot-sid.log" \
    python3.14-dev python3.14-venv pypy3 pypy3-dev pypy3-venv g++ make ca-certificates
fi

# Upstream source of a CPython from sid's source package, built free-threaded here.
# Each step checks its own status: a caller's `||` turns errexit off inside a function.
free_threaded() {
  local minor=$1 prefix="$ci/python${1}t"
  [ -e "$prefix/.termcols-ready" ] && return 0
  local src="$ci/src/python$minor" log="$ci/python${minor}t-build.log" cache="$sid/var/cache/termcols-src/$minor"
  rm -rf "$src" "$prefix" "$cache"
  mkdir -p "$src" "$cache"
  echo "== free-threaded CPython $minor from sid's python$minor source package (log: $log)"
  # The mirror may lack the newest version that its index lists: the newest one it has.
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  chroot_run -C "/var/cache/termcols-src/$minor" "$sid" bash -c '
    for v in $(apt-cache showsrc "python$1" | sed -n "s/^Version: //p" | sort -rV); do
      apt-get -q source --download-only "python$1=$v" >/dev/null 2>&1 && exit 0
      rm -f ./*
    done
    exit 1' _ "$minor" || { echo "no source of python$minor could be fetched" >&2; return 1; }
  local origs=("$cache"/python"$minor"_*.orig.tar.*) orig
  orig=${origs[0]}
  [ -e "$orig" ] || { echo "no upstream tarball in python$minor's source package" >&2; return 1; }
  tar -xf "$orig" -C "$src" --strip-components=1 || return 1
  (
    set -e
    cd "$src"
    # No pip in the prefix (each venv gets its own from ensurepip), and the standard
    # library compiled at its top level only: its packages compile as they are first
    # imported, where compiling all of it at three optimization levels took minutes.
    # -O2 without -g (the default is -g -O3): a third less compiling for an interpreter
    # that runs the suite as fast.
    ./configure --prefix="$prefix" --disable-gil --with-ensurepip=no --disable-test-modules OPT=-O2
    make -j"$jobs"
    make install COMPILEALL_OPTS="-j0 -l"
  ) >"$log" 2>&1 || { tail -30 "$log" >&2; return 1; }
  "$prefix/bin/python${minor}t" -c 'import sys, ssl, zlib; assert not sys._is_gil_enabled()' || return 1
  basename "$orig" >"$prefix/.termcols-ready"
  rm -rf "$src"
}
# Both at once: each build is mostly serial at its ends, so together they keep the cores
# busy. 3.14t is made where the mirror gives python3.14's source (this machine's has had
# none to give); where it is not, its CI job is skipped, saying so.
free_threaded 3.13 &
pid=$!
free_threaded 3.14 || echo "== no free-threaded CPython 3.14: its CI job will be skipped"
wait "$pid" || { echo "interpreters.sh: the free-threaded CPython 3.13 was not built" >&2; exit 1; }

echo "== interpreters ready in $ci:"
printf '   %s\n' "Debian CPython $(/usr/bin/python3.11 -c 'import platform; print(platform.python_version())')" \
  "Debian PyPy $(/usr/bin/pypy3 -c 'import sys; print("%d.%d" % sys.version_info[:2], "%d.%d.%d" % sys.pypy_version_info[:3])')" \
  "sid: $(cat "$sid/etc/debian_version")" \
  "free-threaded: $(cat "$ci"/python3.1[0-9]t/.termcols-ready | tr '\n' ' ')"
