#!/usr/bin/env bash
# Lint and format checks: ruff (lint and format) over the Python files and, with
# TERMCOLS_LINT_CPP=1, clang-format over the C++ and C sources. Installs its own
# tools: ruff into build/lint-venv, clang-format-14 through apt.
#
#   bash scripts/lint.sh              # PYTHON=python3 for the venv's interpreter
#   TERMCOLS_LINT_CPP=1 bash scripts/lint.sh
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

if [ "${TERMCOLS_LINT_CPP:-0}" = 1 ]; then
  if ! command -v clang-format-14 >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang-format-14 >/dev/null ||
      { apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang-format-14 >/dev/null; }
  fi
  mapfile -t sources < <(find src native fuzz -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c'; ls bench/*.c)
  echo "== clang-format-14 --dry-run --Werror (${#sources[@]} files)"
  clang-format-14 --dry-run --Werror "${sources[@]}"
else
  echo "== clang-format skipped (TERMCOLS_LINT_CPP=1 turns it on)"
fi
