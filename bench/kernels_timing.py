"""Interleaved timings of calc_width through the module with each kernel pinned: child
interpreters with TERMCOLS_KERNEL=NAME for each kernel named, alternated ROUNDS times,
the best of 5 repeats each, the least over the rounds printed. Needs the module and the
bench peers (bench/requirements.txt, for bench/run.py) in the interpreter that runs it.

    python bench/kernels_timing.py [ROUNDS] [KERNEL ...]     (default: 4 avx2 avx512)
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
code = r"""
import sys, timeit
sys.path.insert(0, BENCH)
import termcols
from run import JAPANESE_LINE, CHINESE_LINE, KOREAN_LINE, EMOJI_LINE, ASCII_LINE, LATIN_COMBINING_LINE, long_text
f = termcols.calc_width
big = long_text(1 << 20)
cases = [("ja", JAPANESE_LINE), ("zh", CHINESE_LINE), ("ko", KOREAN_LINE), ("emoji", EMOJI_LINE), ("ascii", ASCII_LINE),
         ("comb", LATIN_COMBINING_LINE), ("ja8", JAPANESE_LINE.encode()), ("1MiB", big), ("1MiB8", big.encode())]
out = []
for name, t in cases:
    n = len(t); num = 20 if n > 100000 else 200000
    best = min(timeit.repeat(lambda: f(t, 0, n), number=num, repeat=5)) / num
    out.append("%s=%.1f" % (name, best * 1e9))
print(" ".join(out))
""".replace("BENCH", repr(HERE), 1)
rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 4
kernels = sys.argv[2:] or ["avx2", "avx512"]
res = {}
for _ in range(rounds):
    for k in kernels:
        r = subprocess.run(
            [sys.executable, "-c", code], env=dict(os.environ, TERMCOLS_KERNEL=k), capture_output=True, text=True
        )
        for kv in r.stdout.split():
            name, v = kv.split("=")
            res.setdefault((name, k), []).append(float(v))
names = list(dict.fromkeys(name for name, _ in res))
for n in names:
    print(f"{n:6} " + "  ".join(f"{k} {min(res[(n, k)]):10.1f} ns" for k in kernels))
