#!/usr/bin/env bash
# Installs this tree into ./.venv and runs the termcols command on the sample text.
#
#   bash scripts/demo.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

python3 -m venv .venv
.venv/bin/python -m pip install -q --disable-pip-version-check .

echo "== termcols fold -w 20 samples/sample.txt"
.venv/bin/termcols fold -w 20 samples/sample.txt
echo "== termcols width samples/sample.txt"
.venv/bin/termcols width samples/sample.txt
