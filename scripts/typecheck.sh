#!/usr/bin/env bash
# Checks the installed termcols stubs: mypy.stubtest against the built module,
# and `mypy --strict` over a usage file.
#
#   bash scripts/typecheck.sh PYTHON
#
# PYTHON is the python of a venv into which termcols is installed (a wheel, not
# this tree); mypy is installed into that venv.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
py=${1:?usage: typecheck.sh PYTHON}
# Made absolute without resolving links, which would leave the venv.
case $py in */*) py="$(cd "$(dirname "$py")" && pwd)/$(basename "$py")" ;; esac

# mypy 2 needs ast-serialize, which has no wheel for a free-threaded CPython (its sdist
# wants a Rust toolchain and crates that cannot be fetched here): mypy 1 there.
mypy=mypy
"$py" -c 'import sys, sysconfig; sys.exit(1 if sysconfig.get_config_var("Py_GIL_DISABLED") else 0)' || mypy='mypy<2'
"$py" -m pip install -q --disable-pip-version-check --prefer-binary "$mypy"
# Run outside the tree so that only the installed module and stubs are found.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$py" -m mypy.stubtest termcols
"$py" -m mypy --strict --no-incremental "$root/tests/typing/usage.py"
