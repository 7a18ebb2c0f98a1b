#!/usr/bin/env bash
# Builds a wheel of this tree for one CPython, installs it into a fresh venv
# (never the build tree) and runs the test suite against the installed module.
#
#   bash scripts/test.sh [PYTHON] [CMAKE_OPTION=VALUE ...]
#
# PYTHON defaults to python3; e.g. `bash scripts/test.sh python3.12 TERMCOLS_UTF16_UNITS=ON`.
# Extra pytest arguments go in PYTEST_ADDOPTS.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
py=${1:-python3}
[ $# -gt 0 ] && shift

ver=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
tag=default
defines=()
for opt in "$@"; do
  defines+=("-Ccmake.define.$opt")
  tag="${tag}-${opt%%=*}"
done
[ ${#defines[@]} -gt 0 ] && tag=${tag#default-}

work="$root/build/test-$ver-$tag"
rm -rf "$work"
mkdir -p "$work"
echo "== CPython $ver, build: $tag"
"$py" -m venv "$work/venv"
vpy="$work/venv/bin/python"
"$vpy" -m pip install -q --disable-pip-version-check --upgrade pip
"$vpy" -m pip wheel -q --disable-pip-version-check --no-deps \
  -Cbuild-dir="$work/cmake" ${defines[@]+"${defines[@]}"} -w "$work/dist" "$root"
"$vpy" -m pip install -q --disable-pip-version-check "$work"/dist/termcols-*.whl -r "$root/tests/requirements.txt"

# Run from the venv's folder so that nothing in the source tree shadows the installed module.
cd "$work"
"$vpy" -m pytest -p no:cacheprovider -q "$root/tests"
