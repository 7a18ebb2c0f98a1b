#!/usr/bin/env bash
# Installs this tree into ./.venv and runs the termcols command on the sample text.
#
#   bash scripts/demo.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

python3 -m venv .venv
.venv/bin/python -m pip install -q --disable-pip-version-check .

echo "== $(.venv/bin/termcols --version), a native program installed by the wheel into .venv/bin"
echo "== termcols width samples/sample.txt   (screen columns of each line)"
.venv/bin/termcols width samples/sample.txt
echo "== termcols fold -w 20 samples/sample.txt"
.venv/bin/termcols fold -w 20 samples/sample.txt
echo "== termcols fold -s -w 20 samples/sample.txt   (breaks after the last blank that fits, as the sample asks)"
.venv/bin/termcols fold -s -w 20 samples/sample.txt
echo "== termcols cut -c 1-12 samples/sample.txt"
.venv/bin/termcols cut -c 1-12 samples/sample.txt
