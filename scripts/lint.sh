#!/usr/bin/env bash
# Lint and format checks: ruff (lint and format) over the Python files, shellcheck over
# every shell script, and clang-format over the C++ and C sources (TERMCOLS_LINT_CPP=0
# leaves it out). Installs its own tools: ruff into build/lint-venv, shellcheck and
# clang-format-14 through apt.
#
#   bash scripts/lint.sh              # PYTHON=python3 for the venv's interpreter
#   TERMCOLS_LINT_CPP=0 bash scripts/lint.sh   # no clang-format
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

python_dirs=(python tests bench scripts)
venv=build/lint-venv
if [ ! -x "$venv/bin/ruff" ]; then
  new_venv "${PYTHON:-python3}" "$venv" "ruff==0.17.8"
fi
ruff="$venv/bin/ruff"
echo "== $("$ruff" --version): lint"
"$ruff" check "${python_dirs[@]}"
echo "== ruff format --check"
"$ruff" format --check "${python_dirs[@]}"

# Every shell script: by its name or by its first line (.ci/run has no suffix).
apt_install shellcheck
mapfile -t shell_scripts < <(find .ci scripts fuzz bench tests native -type f -print | sort |
  while IFS= read -r f; do
    case $f in *.sh) echo "$f" ;; *) head -n1 "$f" | grep -qE '^#!.*[/ ](ba)?sh$' && echo "$f" ;; esac
  done)
echo "== $(shellcheck --version | sed -n 's/^version: /shellcheck /p') (${#shell_scripts[@]} files)"
# -x -P SCRIPTDIR: scripts/lib.sh is followed where it is sourced. SC2054 (commas in an
# array) is off: here they are compilers' option lists, -fsanitize=address,undefined.
shellcheck -x -P SCRIPTDIR -e SC2054 "${shell_scripts[@]}"

if [ "${TERMCOLS_LINT_CPP:-1}" = 1 ]; then
  apt_install clang-format-14
  mapfile -t sources < <(find src native fuzz bench tests \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' -o -name '*.inc' \) | sort)
  echo "== clang-format-14 --dry-run --Werror (${#sources[@]} files)"
  clang-format-14 --dry-run --Werror "${sources[@]}"
else
  echo "== clang-format skipped (TERMCOLS_LINT_CPP=0)"
fi
