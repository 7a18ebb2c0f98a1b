#!/usr/bin/env bash
# Runs a command inside one of the Debian chroots that CI makes once per machine under
# $TERMCOLS_CI_ROOT (default /opt/termcols-ci): sid (scripts/interpreters.sh) or an
# architecture's (scripts/arch_chroots.sh), with this tree mounted at its own path there,
# so that paths mean the same inside and out.
#
#   bash scripts/in_chroot.sh NAME COMMAND [ARG...]     e.g. bash scripts/in_chroot.sh arm64 python3 -V
#
# A foreign architecture's chroot needs its emulator registered (scripts/with_qemu.sh).
# The mounts live in a private mount namespace that ends with the command: nothing stays
# mounted below the chroot, and runs at the same time do not see each other's mounts.
# Only CI, TERMCOLS_*, PYTEST_ADDOPTS, PYTHON_GIL, HYPOTHESIS_*, pip's settings and the
# certificate paths pass into the chroot; this machine's certificates and pip's
# configuration are mounted there, so pip reaches the index as it does here.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -gt 1 ] || { echo "usage: in_chroot.sh NAME COMMAND [ARG...]" >&2; exit 2; }
name=$1
shift
chroot=${TERMCOLS_CI_ROOT:-/opt/termcols-ci}/$name
case $name in sid) maker=interpreters.sh ;; *) maker="arch_chroots.sh $name" ;; esac
[ -e "$chroot/.termcols-ready" ] || { echo "in_chroot.sh: no chroot at $chroot (bash scripts/$maker makes it)" >&2; exit 2; }

passed=()
while IFS= read -r var; do
  case $var in
    CI | TERMCOLS_* | PYTEST_ADDOPTS | PYTHON_GIL | HYPOTHESIS_* | PIP_* | SSL_CERT_* | REQUESTS_CA_BUNDLE)
      passed+=("$var=${!var}") ;;
  esac
done < <(compgen -e)

# pip in the chroot follows the same configuration and trusts the same certificates.
binds=(-b "$root")
for f in /etc/pip.conf /etc/xdg/pip /etc/ssl/certs "${PIP_FIND_LINKS:-}"; do
  [ -z "$f" ] || binds+=(-b "$f")
done
case $PWD in "$root"*) cwd=$PWD ;; *) cwd=$root ;; esac
. "$root/scripts/lib.sh"
if ! runs_natively "$name"; then
  mapfile -t compiler < <(native_compiler_binds "$chroot" "$name") && binds+=(${compiler[@]+"${compiler[@]}"})
fi
chroot_run "${binds[@]}" -C "$cwd" "$chroot" "${passed[@]}" "$@"
