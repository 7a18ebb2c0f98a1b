#!/usr/bin/env bash
# Runs a command inside the Debian sid chroot that scripts/interpreters.sh makes, with
# this tree mounted at its own path there (scripts/in_chroot.sh).
#
#   bash scripts/in_sid.sh COMMAND [ARG...]     e.g. bash scripts/in_sid.sh python3.14 -V
exec bash "$(dirname "${BASH_SOURCE[0]}")/in_chroot.sh" sid "$@"
