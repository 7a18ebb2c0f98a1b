#!/usr/bin/env bash
# Runs a command inside the Debian sid chroot that scripts/interpreters.sh makes, with this
# tree mounted at its own path there, so that paths mean the same inside and out.
#
#   bash scripts/in_sid.sh COMMAND [ARG...]     e.g. bash scripts/in_sid.sh python3.14 -V
#
# The mounts live in a private mount namespace that ends with the command: nothing stays
# mounted below the chroot, and runs at the same time do not see each other's mounts.
# Only CI, TERMCOLS_*, PYTEST_ADDOPTS, PYTHON_GIL, HYPOTHESIS_*, pip's settings and the
# certificate paths pass into the chroot; this machine's certificates and pip's
# configuration are mounted there, so pip reaches the index as it does here.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sid=${TERMCOLS_CI_ROOT:-/opt/termcols-ci}/sid
[ $# -gt 0 ] || { echo "usage: in_sid.sh COMMAND [ARG...]" >&2; exit 2; }
[ -e "$sid/.termcols-ready" ] || { echo "in_sid.sh: no sid chroot at $sid (bash scripts/interpreters.sh makes it)" >&2; exit 2; }

passed=(PATH=/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8)
while IFS= read -r name; do
  case $name in
    CI | TERMCOLS_* | PYTEST_ADDOPTS | PYTHON_GIL | HYPOTHESIS_* | PIP_* | SSL_CERT_* | REQUESTS_CA_BUNDLE)
      passed+=("$name=${!name}") ;;
  esac
done < <(compgen -e)

exec unshare --mount --propagation private -- bash -euo pipefail -c '
  sid=$1 root=$2 cwd=$3 n=$4
  shift 4
  passed=("${@:1:n}")
  shift "$n"
  mount -t proc proc "$sid/proc"
  mount --rbind /dev "$sid/dev"
  mkdir -p "$sid$root"
  mount --bind "$root" "$sid$root"
  # pip in the chroot follows the same configuration and trusts the same certificates.
  for f in /etc/pip.conf /etc/xdg/pip /etc/ssl/certs "${PIP_FIND_LINKS:-}"; do
    if [ -n "$f" ] && [ -e "$f" ]; then
      if [ -d "$f" ]; then mkdir -p "$sid$f"; else mkdir -p "$(dirname "$sid$f")"; touch "$sid$f"; fi
      mount --bind "$f" "$sid$f"
    fi
  done
  cp -L /etc/resolv.conf "$sid/etc/resolv.conf" 2>/dev/null || true
  case $cwd in "$root"*) ;; *) cwd=$root ;; esac
  exec chroot "$sid" env -i "${passed[@]}" bash -c "cd \"\$0\" && exec \"\$@\"" "$cwd" "$@"
' _ "$sid" "$root" "$PWD" "${#passed[@]}" "${passed[@]}" "$@"
