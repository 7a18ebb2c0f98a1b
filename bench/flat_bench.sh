#!/usr/bin/env bash
# Every kernel this machine runs against the flat-table loop, on the bench's lines:
# writes the lines (bench/lines.py), builds bench/flat_bench.cpp with the module's
# optimisation and bench/stepcount.c, counts every call's instructions on the processor
# (stepcount, AVX-512 included), then times the candidates in interleaved rounds and
# prints both. Pin it to one core of its own (taskset -c CORE); about half a minute.
#
#   bash bench/flat_bench.sh [PYTHON [ROUNDS]]       (PYTHON writes the lines: any python3)
#   CXX=clang++ bash bench/flat_bench.sh             (another compiler of the kernels)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
py=${1:-python3}
rounds=${2:-31}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$py" "$here/lines.py" "$work/lines"
"${CXX:-c++}" -std=c++20 -O2 -DNDEBUG -falign-loops=32 -I "$root/src" "$here/flat_bench.cpp" "$root"/src/kernels/*.cpp -o "$work/flat_bench"
"${CC:-cc}" -O2 -o "$work/stepcount" "$here/stepcount.c"
"$work/stepcount" -o "$work/steps.tsv" "$work/flat_bench" "$work/lines" --steps
"$work/flat_bench" "$work/lines" --rounds "$rounds" --instructions "$work/steps.tsv"
