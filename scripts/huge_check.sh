#!/usr/bin/env bash
# The texts past 2^31 units, through the module and through the command: the tests that
# run only with TERMCOLS_HUGE_TESTS=1 (tests/test_past_2_31.py, and the command's 2 GiB
# stream in tests/test_cli.py), in the venv that `bash scripts/test.sh PYTHON` made. The
# largest text takes 12 GiB: CI runs this alone. About a minute.
#
#   bash scripts/huge_check.sh PYTHON
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
py=${1:?usage: huge_check.sh PYTHON}
work=$(bash "$root/scripts/test.sh" --work-dir "$py")
vpy="$work/venv/bin/python"
[ -x "$vpy" ] || { echo "huge_check.sh: no venv at $work/venv (bash scripts/test.sh $py makes it)" >&2; exit 2; }
report=()
[ -z "${TERMCOLS_REPORT_DIR:-}" ] || report=(--junitxml="$TERMCOLS_REPORT_DIR/huge-$(basename "$work").xml")
cd "$work"  # nothing in the source tree may shadow the installed module
# Two clones' CI on one machine: the second waits, where it would find the memory taken
# and skip the tests.
exec 9>/run/termcols-huge.lock
flock 9
TERMCOLS_HUGE_TESTS=1 "$vpy" -m pytest -p no:cacheprovider -q -rs --durations=5 ${report[@]+"${report[@]}"} \
  "$root/tests/test_past_2_31.py" "$root/tests/test_cli.py::test_columns_past_a_32_bit_int"
