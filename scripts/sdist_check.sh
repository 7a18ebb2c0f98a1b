#!/usr/bin/env bash
# Checks that the sdist is complete: builds it, builds a wheel from the unpacked
# sdist alone, installs that wheel into a fresh venv and runs the module, the
# stubs' presence and the termcols command (the native program the wheel puts on
# the venv's PATH) on the sample shipped in the sdist; and that a UTF-16 unit wheel
# cannot be built without its +utf16 label.
#
#   bash scripts/sdist_check.sh PYTHON
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib.sh"
py=${1:?usage: sdist_check.sh PYTHON}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

new_venv "$py" "$work/tools" build
"$work/tools/bin/python" -m build --sdist --outdir "$work/sdist" "$root"

mkdir "$work/unpacked"
tar -xzf "$work"/sdist/termcols-*.tar.gz -C "$work/unpacked"
src=$(echo "$work"/unpacked/termcols-*)
for f in LICENSE README.md docs/checks.md samples/sample.txt; do
  [ -f "$src/$f" ] || { echo "sdist check: $f is missing from the sdist" >&2; exit 1; }
done
wheel=$(build_wheel "$work/tools/bin/python" "$src" "$work/wheel")
# A UTF-16 unit wheel comes only with its +utf16 label: asked for by the bare CMake
# define, the build stops at configuration, naming the switch that labels it.
if "$work/tools/bin/python" "${pip_quiet[@]}" wheel --no-deps --config-settings=cmake.define.TERMCOLS_UTF16_UNITS=ON \
  -w "$work/unlabelled" "$src" >"$work/unlabelled.log" 2>&1; then
  echo "sdist check: a UTF-16 unit wheel was built without its +utf16 label" >&2
  exit 1
fi
grep -q -- '--config-settings=termcols.utf16-units=true' "$work/unlabelled.log" ||
  { cat "$work/unlabelled.log" >&2; echo "sdist check: the unlabelled UTF-16 build failed for another reason" >&2; exit 1; }
echo "sdist check: the bare TERMCOLS_UTF16_UNITS=ON wheel build is refused, naming the labelling switch"

new_venv "$py" "$work/venv" "$wheel"
cd "$work"
"$work/venv/bin/python" -c '
import pathlib, termcols
stubs = pathlib.Path(termcols.__file__).parent / "termcols-stubs" / "__init__.pyi"
assert stubs.is_file(), "the wheel has no stubs"
print("termcols", termcols.get_byte_encoding(), termcols.calc_width("日本語"))
'
"$work/venv/bin/termcols" --version
"$work/venv/bin/termcols" fold -w 20 "$src/samples/sample.txt"
"$work/venv/bin/termcols" width --max "$src/samples/sample.txt"
echo "sdist check: ok ($(basename "$work"/sdist/termcols-*.tar.gz))"
