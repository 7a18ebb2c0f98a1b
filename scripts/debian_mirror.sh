#!/usr/bin/env bash
# Prints this machine's own Debian mirror, from its apt sources (one-line or deb822
# form), or Debian's default one where none is named.
set -euo pipefail
mirror=$(grep -hoE 'https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null |
  head -1 | tr -d ' ') || true
echo "${mirror:-http://deb.debian.org/debian}"
