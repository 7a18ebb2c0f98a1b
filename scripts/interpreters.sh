#!/usr/bin/env bash
# Provisions the interpreters that CI tests besides pyenv's, once per machine, outside
# the clone (TERMCOLS_CI_ROOT, default /opt/termcols-ci). Whatever is already there is
# reused; only a missing part is made, so a later run costs a few seconds.
#
#   bash scripts/interpreters.sh
#
# Made:
#   - Debian's own CPython 3.11 and PyPy 3.9, installed with apt on this machine;
#   - $ci/sid: a Debian sid chroot (debootstrap, from this machine's Debian mirror) with
#     its CPython 3.14, PyPy 3.11 and g++; scripts/in_sid.sh runs commands there;
#   - $ci/python3.13t and $ci/python3.14t: free-threaded CPythons (--disable-gil) built
#     on this machine from the upstream sources in sid's python3.13 and python3.14
#     source packages.
set -euo pipefail

ci=${TERMCOLS_CI_ROOT:-/opt/termcols-ci}
sid="$ci/sid"
jobs=$(nproc)
mkdir -p "$ci"
# Two runs at once (two clones' CI) would build the same folders.
exec 9>"$ci/.lock"
flock 9

apt_install() {  # installs what of "$@" is missing; waits for a lock held by someone else
  local missing=()
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== apt-get install ${missing[*]}"
  local opts=(-o DPkg::Lock::Timeout=900 -y -q --no-install-recommends)
  DEBIAN_FRONTEND=noninteractive apt-get "${opts[@]}" install "${missing[@]}" >/dev/null ||
    { apt-get -o DPkg::Lock::Timeout=900 -q update >/dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get "${opts[@]}" install "${missing[@]}" >/dev/null; }
}

# Host: Debian's interpreters, debootstrap, and what CPython's build needs for pip to work
# (ssl, zlib) and for the standard modules the test tools import.
apt_install python3.11-dev python3.11-venv pypy3 pypy3-dev pypy3-venv debootstrap \
  build-essential pkg-config xz-utils libssl-dev zlib1g-dev libffi-dev libbz2-dev liblzma-dev

if [ ! -e "$sid/.termcols-ready" ]; then
  mirror=$(bash "$(dirname "${BASH_SOURCE[0]}")/debian_mirror.sh")
  tmp="$ci/sid.partial"
  # Nothing is ever mounted below the partial folder (mounts live in private namespaces
  # that end with their command), so a leftover of a failed run can go.
  rm -rf "$tmp"
  echo "== debootstrap sid from $mirror into $sid"
  debootstrap --variant=minbase sid "$tmp" "$mirror" >"$ci/debootstrap.log" 2>&1 ||
    { tail -20 "$ci/debootstrap.log" >&2; exit 1; }
  # The suite's Release file may be older than its Valid-Until date.
  echo 'Acquire::Check-Valid-Until "false";' >"$tmp/etc/apt/apt.conf.d/99termcols"
  printf 'deb %s sid main\ndeb-src %s sid main\n' "$mirror" "$mirror" >"$tmp/etc/apt/sources.list"
  cp -L /etc/resolv.conf "$tmp/etc/resolv.conf"
  unshare --mount --propagation private -- bash -euo pipefail -c '
    tmp=$1
    mount -t proc proc "$tmp/proc"
    mount --rbind /dev "$tmp/dev"
    run() { chroot "$tmp" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
             DEBIAN_FRONTEND=noninteractive "$@"; }
    run apt-get -q update >/dev/null
    run apt-get -q -y --no-install-recommends install python3.14-dev python3.14-venv \
      pypy3 pypy3-dev pypy3-venv g++ make ca-certificates >/dev/null
    run apt-get clean
  ' _ "$tmp"
  touch "$tmp/.termcols-ready"
  mv "$tmp" "$sid"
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
  unshare --mount --propagation private -- bash -euo pipefail -c '
    mount -t proc proc "$1/proc"
    chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 bash -c "
      cd /var/cache/termcols-src/$2
      for v in \$(apt-cache showsrc python$2 | sed -n \"s/^Version: //p\" | sort -rV); do
        apt-get -q source --download-only python$2=\$v >/dev/null 2>&1 && exit 0
        rm -f ./*
      done
      exit 1"
  ' _ "$sid" "$minor" || { echo "no source of python$minor could be fetched" >&2; return 1; }
  local orig
  orig=$(ls "$cache"/python"$minor"_*.orig.tar.* 2>/dev/null | head -1)
  [ -n "$orig" ] || { echo "no upstream tarball in python$minor's source package" >&2; return 1; }
  tar -xf "$orig" -C "$src" --strip-components=1 || return 1
  (
    set -e
    cd "$src"
    ./configure --prefix="$prefix" --disable-gil --with-ensurepip=install --disable-test-modules
    make -j"$jobs"
    make install
  ) >"$log" 2>&1 || { tail -30 "$log" >&2; return 1; }
  "$prefix/bin/python${minor}t" -c 'import sys, ssl, zlib; assert not sys._is_gil_enabled()' || return 1
  basename "$orig" >"$prefix/.termcols-ready"
  rm -rf "$src"
}
# Both at once: each build is mostly serial at its ends, so together they keep the cores
# busy. 3.14t is a bonus: this machine's mirror has had no python3.14 source to give.
free_threaded 3.13 &
pid=$!
free_threaded 3.14 || echo "== no free-threaded CPython 3.14: CI goes on without it"
wait "$pid" || { echo "interpreters.sh: the free-threaded CPython 3.13 was not built" >&2; exit 1; }

echo "== interpreters ready in $ci:"
printf '   %s\n' "Debian CPython $(/usr/bin/python3.11 -c 'import platform; print(platform.python_version())')" \
  "Debian PyPy $(/usr/bin/pypy3 -c 'import sys; print("%d.%d" % sys.version_info[:2], "%d.%d.%d" % sys.pypy_version_info[:3])')" \
  "sid: $(cat "$sid/etc/debian_version")" \
  "free-threaded: $(cat "$ci"/python3.1[0-9]t/.termcols-ready | tr '\n' ' ')"
