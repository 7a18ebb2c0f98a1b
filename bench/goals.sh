#!/usr/bin/env bash
# The kernels' goals, met or missed, for one interpreter that has the module and the
# peers (pip install -r bench/requirements.txt):
#   1. goals.py --cross-check: the module's own instructions a call on the bench's
#      lines, counted by single-stepping (stepcount) with the default kernel, AVX2 pinned
#      and every AVX-512 kernel, the peers beside; then the AVX2 rounds under callgrind;
#   2. flat_bench.sh: every kernel this machine runs against the flat-table loop, natively
#      (no interpreter), time and instructions on the same lines, a verdict each;
#   3. with BASELINE (a wheel, a build tree or git:REV, e.g. git:1b3df04): compare.py
#      BASELINE against the module this interpreter imports, interleaved times.
# Pin it to one core of its own (taskset -c CORE): every step runs there.
#
#   bash bench/goals.sh [PYTHON [BASELINE]]      (about 3.5 minutes, flat_bench.sh 20 seconds of
#                                                 them; a minute more with BASELINE)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
py=${1:-python3}

echo "== goals.py --cross-check"
"$py" "$here/goals.py" --cross-check
echo "== flat_bench.sh"
bash "$here/flat_bench.sh" "$py"
if [[ -n ${2:-} ]]; then
  module_dir=$("$py" -c 'import os, termcols; print(os.path.dirname(termcols.__file__))')
  echo "== compare.py $2 $module_dir"
  "$py" "$here/compare.py" "$2" "$module_dir"
fi
