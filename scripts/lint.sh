#!/usr/bin/env bash
# Lint and format checks: ruff (lint and format) over the Python files and
# clang-format over the C++ and C sources (TERMCOLS_LINT_CPP=0 leaves it out). Installs its own
# tools: ruff into build/lint-venv, clang-format-14 through apt.
#
#   bash scripts/lint.sh              # PYTHON=python3 for the venv's interpreter
#   TERMCOLS_LINT_CPP=0 bash scripts/lint.sh   # Python only
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

python_dirs=(python tests bench scripts)
venv=build/lint-venv
if [ ! -x "$venv/bin/ruff" ]; then
  "${PYTHON:-python3}" -m venv "$venv"
  "$venv/bin/python" -m pip install -q --disable-pip-version-check "ruff==0.17.8"
fi
ruff="$venv/bin/ruff"
echo "== $("$ruff" --version): lint"
"$ruff" check "${python_dirs[@]}"
echo "== ruff format --check"
"$ruff" format --check "${python_dirs[@]}"

if [ "${TERMCOLS_LINT_CPP:-1}" = 1 ]; then
  if ! command -v clang-format-14 >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang-format-14 >/dev/null ||
      { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang-format-14 >/dev/null; }
  fi
  mapfile -t sources < <(find src native fuzz bench tests \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' -o -name '*.inc' \) | sort)
  echo "== clang-format-14 --dry-run --Werror (${#sources[@]} files)"
  clang-format-14 --dry-run --Werror "${sources[@]}"
else
  echo "== clang-format skipped (TERMCOLS_LINT_CPP=0)"
fi
