# shellcheck shell=bash
# Steps that several scripts share, each written once here. Sourced, not run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#
#   apt_install [APT_OPTION...] PACKAGE...     the missing Debian packages installed
#   debian_mirror                              this machine's own Debian archive
#   make_chroot [--sources] DIR SUITE ARCH LOG PACKAGE...   a Debian chroot made at DIR
#   chroot_run [-b PATH]... [-C DIR] ROOT [NAME=VALUE...] COMMAND...   a command in it
#   runs_natively ARCH                         whether ARCH's chroot needs no emulator here
#   gnu_triplet ARCH                           a Debian architecture's GNU triplet
#   native_compiler_binds ROOT ARCH            chroot_run's -b for this machine's cross GCC
#   new_venv PYTHON DIR [PIP_ARGUMENT...]      a fresh venv with PIP_ARGUMENTs installed
#   build_wheel PYTHON SOURCE OUTDIR [PIP_ARGUMENT...]   a wheel of SOURCE, its path printed
#
# Every function returns a failing status rather than exit (apt_install exits only the
# subshell it runs in): a caller's `||` turns errexit off inside a function, so each step
# checks its own.

pip_quiet=(-m pip -q --disable-pip-version-check)
# Debian's clang with its sanitizer and libFuzzer runtimes: the fuzz job and the native
# checks' second compiler.
# shellcheck disable=SC2034 # for the scripts that source this one
clang_packages=(clang-14 libclang-rt-14-dev)

# Installs those of the Debian packages that are not installed, with apt-get: install,
# or, when the package lists are stale or missing, update and then install. Under a lock
# of its own, so that two jobs wanting the same package (fuzz and native both want
# clang-14) install it once: the second finds it installed. apt's own lock is waited
# for too, where someone else's apt-get holds it.
apt_install() (
  opts=() packages=()
  for arg in "$@"; do
    case $arg in -*) opts+=("$arg") ;; *) packages+=("$arg") ;; esac
  done
  missing() {
    local p
    for p in "${packages[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q ' installed$' || echo "$p"
    done
  }
  [ -n "$(missing)" ] || exit 0
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "needs the Debian packages $(missing | tr '\n' ' ')(apt-get install, as root)" >&2
    exit 1
  fi
  mkdir -p /run/lock
  exec {lock}>/run/lock/termcols-apt.lock
  flock "$lock"
  mapfile -t todo < <(missing)
  [ ${#todo[@]} -gt 0 ] || exit 0
  echo "== apt-get install ${todo[*]}"
  wait_lock=(-o DPkg::Lock::Timeout=900)
  install() {
    DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" -y -q ${opts[@]+"${opts[@]}"} install "${todo[@]}" >/dev/null
  }
  install || { apt-get "${wait_lock[@]}" -q update >/dev/null && install; }
)

# Prints the Debian archive that this machine's own apt sources name for its own release
# (one-line or deb822 form), where the chroots are fetched from. The project names
# no archive of its own: where the sources name none, it stops with a message.
debian_mirror() {
  local codename mirror
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk -v want="$codename" '
      function found(uri) { sub("/+$", "", uri); print uri; done = 1; exit }
      /^[ \t]*#/ { next }
      $1 == "deb" {  # deb [options] URI SUITE COMPONENT...
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == want) found($i)
        next
      }
      NF == 0 { if (deb && suites ~ (" " want " ")) found(uris); deb = 0; uris = ""; suites = ""; next }
      $1 == "Types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
      $1 == "URIs:" { uris = $2 }
      $1 == "Suites:" { suites = " "; for (i = 2; i <= NF; i++) suites = suites $i " " }
      END { if (!done && deb && suites ~ (" " want " ")) found(uris) }')
  if [ -z "$codename" ] || [ -z "$mirror" ]; then
    echo "debian_mirror: this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/) name no" \
      "Debian archive for its release '${codename:-unknown}'; add one (deb URI $codename main) and run again" >&2
    return 1
  fi
  echo "$mirror"
}

# Runs COMMAND as root in the chroot at ROOT, in a private mount namespace that ends with
# it (nothing stays mounted below the chroot, and runs at the same time do not see each
# other's mounts): /proc and /dev mounted, each -b PATH of this machine bound at the same
# path there (one that does not exist is left out), in DIR (-C, default /), with a clean
# environment: PATH, HOME, LANG and the NAME=VALUEs given.
chroot_run() {
  local binds=() cwd=/
  while :; do
    case $1 in
      -b) binds+=("$2"); shift 2 ;;
      -C) cwd=$2; shift 2 ;;
      *) break ;;
    esac
  done
  local root=$1
  shift
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  unshare --mount --propagation private -- bash -euo pipefail -c '
    root=$1 cwd=$2 n=$3
    shift 3
    binds=("${@:1:n}")
    shift "$n"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    for f in ${binds[@]+"${binds[@]}"}; do
      [ -e "$f" ] || continue
      if [ -d "$f" ]; then mkdir -p "$root$f"; else mkdir -p "$(dirname "$root$f")"; touch "$root$f"; fi
      mount --bind "$f" "$root$f"
    done
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    exec chroot "$root" /bin/sh -c "cd \"\$0\" && exec env -i PATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 \"\$@\"" "$cwd" "$@"
  ' _ "$root" "$cwd" "${#binds[@]}" ${binds[@]+"${binds[@]}"} "$@"
}

# Makes a Debian chroot of SUITE for ARCH (- for this machine's) at DIR, from this
# machine's own Debian archive, with PACKAGEs installed (--sources: the suite's source
# packages listed too); the steps' output goes to LOG. mmdebstrap resolves and fetches
# everything with this machine's apt at once and installs it with one dpkg run inside:
# sid's chroot took about a minute, where debootstrap took five. A foreign
# architecture's chroot is unpacked, not installed (--variant=extract): installing it ran
# every maintainer script under the emulator (unpacking again, byte-compiling Python's
# library), some eighteen minutes an architecture on two cores, where unpacking the same
# packages (the required ones and PACKAGEs, with their dependencies) takes under a
# minute. What those scripts would have made that the jobs use is made here: the users
# and groups, the alternatives' commands, the loader's cache; Python compiles its
# modules as they are first imported. It is made in DIR.partial and moved to DIR when
# complete, with its ready marker DIR/.termcols-ready (the release and its python3's
# version): a DIR without one is a leftover, and is made anew. The caller holds whatever
# lock keeps two runs apart.
make_chroot() {
  local deb_src=
  [ "$1" = --sources ] && { deb_src=1; shift; }
  local dir=$1 suite=$2 arch=$3 log=$4
  shift 4
  local tmp="$dir.partial" mirror arch_option=() variant=minbase required=()
  [ "$arch" = - ] || arch_option=(--architectures="$arch")
  # Merged /usr as the installed chroots have it: the loader of this machine's compiler
  # (native_compiler_binds) is found through /lib.
  runs_natively "$arch" ||
    { variant=extract required=('--include=?priority(required)' --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr); }
  mirror=$(debian_mirror) || return 1
  # Nothing is ever mounted below the partial folder (chroot_run's mounts end with its
  # command), so a leftover of a failed run can go.
  rm -rf "$tmp"
  echo "== $suite${arch_option[*]:+ ${arch_option[*]}} ($variant) from $mirror into $dir (log: $log)"
  {
    apt_install --no-install-recommends mmdebstrap arch-test &&
      # The suite's Release file may be older than its Valid-Until date.
      mmdebstrap --mode=root --variant="$variant" ${arch_option[@]+"${arch_option[@]}"} \
        --aptopt='Acquire::Check-Valid-Until "false"' ${required[@]+"${required[@]}"} \
        --include="$(IFS=,; echo "$*")" "$suite" "$tmp" "$mirror" &&
      { [ "$variant" != extract ] || made_by_maintainer_scripts "$tmp"; } &&
      echo 'Acquire::Check-Valid-Until "false";' >"$tmp/etc/apt/apt.conf.d/99termcols" &&
      { printf 'deb %s %s main\n' "$mirror" "$suite"; [ -z "$deb_src" ] || printf 'deb-src %s %s main\n' "$mirror" "$suite"; } \
        >"$tmp/etc/apt/sources.list" &&
      { [ -z "$deb_src" ] || chroot_run "$tmp" apt-get -q update; }
  } >"$log" 2>&1 || { echo "make_chroot: $dir failed (log: $log)" >&2; tail -20 "$log" >&2; return 1; }
  local ready
  ready="$suite $(cat "$tmp/etc/debian_version")"
  [ ! -e "$tmp/usr/bin/python3" ] || ready="$ready, $(chroot_run "$tmp" python3 -V)" || return 1
  echo "$ready" >"$tmp/.termcols-ready"
  rm -rf "$dir"
  mv "$tmp" "$dir"
}

# What an unpacked chroot's maintainer scripts would have made that the jobs use.
made_by_maintainer_scripts() {
  local dir=$1 pair
  cp "$dir/usr/share/base-passwd/passwd.master" "$dir/etc/passwd" &&
    cp "$dir/usr/share/base-passwd/group.master" "$dir/etc/group" || return 1
  for pair in awk:mawk which:which.debianutils cc:gcc c++:g++ pager:less; do
    [ ! -e "$dir/usr/bin/${pair#*:}" ] || ln -sf "${pair#*:}" "$dir/usr/bin/${pair%%:*}" || return 1
  done
  chroot_run "$dir" /sbin/ldconfig
}

# Whether a chroot of ARCH runs on this x86-64 machine without an emulator: its own
# architecture (also given as -, or as sid, whose chroot is this machine's) and i386.
runs_natively() {
  case $1 in - | sid | amd64 | i386) return 0 ;; *) return 1 ;; esac
}

gnu_triplet() {
  case $1 in
    amd64) echo x86_64-linux-gnu ;;
    arm64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    i386) echo i686-linux-gnu ;;
    s390x) echo s390x-linux-gnu ;;
    *) echo "gnu_triplet: no triplet known for $1" >&2; return 2 ;;
  esac
}

# Under qemu-user a compiler runs some twenty times slower than natively, and a foreign
# chroot's wheel build took twelve of its job's twenty minutes. Where this machine has
# Debian's cross GCC for ARCH of the same major version as the chroot's own, these -b
# options of chroot_run put it in the chroot under the chroot's own compiler's names,
# with the x86-64 loader and libraries it runs on: g++ there is then the same compiler
# running natively, and everything else (Python, pip, CMake, auditwheel, the suite)
# stays the chroot's, emulated. Prints nothing where there is no such compiler.
native_compiler_binds() {
  local root=$1 triplet driver found=
  triplet=$(gnu_triplet "$2") || return 1
  for driver in /usr/bin/"$triplet"-g++-[0-9]*; do
    [ -e "$driver" ] && [ -e "$root$driver" ] && found=1
  done
  [ -n "$found" ] || return 0
  local f
  for f in /lib64 /usr/lib/x86_64-linux-gnu /usr/lib/gcc-cross /usr/"$triplet" /usr/bin/"$triplet"-*; do
    # Only tools the chroot has too: a host-only name would be an empty file there.
    case $f in /usr/bin/*) [ -e "$root$f" ] || continue ;; esac
    printf -- '-b\n%s\n' "$f"
  done
}

# A fresh venv at DIR made by PYTHON, and PIP_ARGUMENTs (packages, wheels, -r files)
# installed into it, binary wheels preferred: where the newest hypothesis has no wheel
# (free-threaded CPython, PyPy 3.11) its sdist wants a Rust toolchain and crates that
# cannot be fetched here. Its pip is the interpreter's own (23.0.1 at the oldest),
# not upgraded: under emulation an upgrade took some forty seconds a venv.
new_venv() {
  local py=$1 dir=$2
  shift 2
  rm -rf "$dir"
  "$py" -m venv "$dir" || return 1
  [ $# -eq 0 ] || "$dir/bin/python" "${pip_quiet[@]}" install --prefer-binary "$@"
}

# Builds the wheel of the project at SOURCE into OUTDIR with PYTHON's pip (in an isolated
# build environment; PIP_ARGUMENTs such as --config-settings=build-dir=... go to pip
# wheel: pip has had the long form since 22.1, its short -C only since 23.1) and prints
# the wheel's path.
build_wheel() {
  local py=$1 src=$2 out=$3 launcher=()
  shift 3
  # Most of a build is the kernels and the command, which no interpreter's headers
  # touch: with ccache on PATH (CI installs it), every wheel after the first reuses them.
  ! command -v ccache >/dev/null || launcher=(--config-settings=cmake.define.CMAKE_CXX_COMPILER_LAUNCHER=ccache)
  "$py" "${pip_quiet[@]}" wheel --no-deps ${launcher[@]+"${launcher[@]}"} "$@" -w "$out" "$src" >&2 || return 1
  local wheels=("$out"/termcols-*.whl)
  if [ ${#wheels[@]} -ne 1 ] || [ ! -e "${wheels[0]}" ]; then
    echo "build_wheel: no single wheel in $out" >&2
    return 1
  fi
  echo "${wheels[0]}"
}
