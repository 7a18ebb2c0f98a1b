#!/usr/bin/env bash
# Every figure the kernels' fourth-pass goals are judged on, from one run, for one
# interpreter that has an unstripped build of the module (pip install
# --config-settings=install.strip=false .) and the peers (pip install -r bench/requirements.txt):
#   1. kernels_profile.py: the kernel's instructions a character and the call's own
#      cost (the module's code and the interpreter's result building), with the best
#      kernel, then with AVX2 pinned where the processor has it;
#   2. run.py --callgrind: every workload in instructions, against the no-op vector
#      calls and the compiled peers, and the goals judged on them;
#   3. run.py: the same workloads in interleaved time.
#
#   bash bench/goals.sh [PYTHON]          (about 15 minutes)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
py=${1:-python3}

echo "== kernels_profile.py, the best kernel"
"$py" "$here/kernels_profile.py" --python "$py"
if grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
  echo "== kernels_profile.py, AVX2 pinned"
  TERMCOLS_KERNEL=avx2 "$py" "$here/kernels_profile.py" --python "$py"
else
  echo "== kernels_profile.py, AVX2 pinned: skipped, this processor has no AVX2"
fi
echo "== run.py --callgrind"
"$py" "$here/run.py" --callgrind
echo "== run.py (interleaved times)"
"$py" "$here/run.py"
