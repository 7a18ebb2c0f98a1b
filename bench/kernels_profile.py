"""Where a call's instructions go, kernel against wrapper: callgrind collecting only
inside the module's wrapper of one function (--toggle-collect), over CALLS calls of one
real-language line each, then the self cost of every function split three ways: the
kernels' walks (termcols::kernels::), the module's own code (the wrapper, the checked
and text layers: every other termcols:: function), and the interpreter's (what the
result costs to build: PyLong_FromSsize_t, PyTuple_New). "wrapper+checked" is the last
two together, the figure earlier runs gave. Needs an
unstripped build of the module (pip install --config-settings=install.strip=false .) in the
interpreter given, and valgrind.

    python bench/kernels_profile.py [--python PYTHON] [--calls N]
    TERMCOLS_KERNEL=avx2 python bench/kernels_profile.py      (one kernel pinned)
"""

from __future__ import annotations

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# (label, the function collected, the call; `line` and `n` are bound by the script)
CASES = [
    ("Japanese (str, 2-byte)", "calc_width", "JAPANESE_LINE", "f(line, 0, n)"),
    ("Chinese", "calc_width", "CHINESE_LINE", "f(line, 0, n)"),
    ("Korean", "calc_width", "KOREAN_LINE", "f(line, 0, n)"),
    ("emoji with joiners (4-byte)", "calc_width", "EMOJI_LINE", "f(line, 0, n)"),
    ("combining marks", "calc_width", "LATIN_COMBINING_LINE", "f(line, 0, n)"),
    ("Greek", "calc_width", "GREEK_LINE", "f(line, 0, n)"),
    ("Japanese as UTF-8", "calc_width", "JAPANESE_LINE.encode()", "f(line, 0, n)"),
    ("ASCII, 80", "calc_width", "ASCII_LINE", "f(line, 0, n)"),
    ("calc_text_pos(ja, 0, n, 10)", "calc_text_pos", "JAPANESE_LINE", "f(line, 0, n, 10)"),
    ("calc_text_pos(ja8, 0, n, 10)", "calc_text_pos", "JAPANESE_LINE.encode()", "f(line, 0, n, 10)"),
]

SCRIPT = """
import sys
sys.path.insert(0, {here!r})
import termcols
from run import *
line = {text}
n = len(line)
f = termcols.{function}
for _ in range({calls}):
    {call}
"""


def profile(python: str, function: str, text: str, call: str, calls: int, work: str) -> tuple[int, int, int, int]:
    """(characters, kernel, module's own, interpreter's instructions) a call."""
    script = os.path.join(work, "case.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT.format(here=HERE, text=text, function=function, calls=calls, call=call))
    out = os.path.join(work, "cg.out")
    subprocess.run(
        [
            "valgrind",
            "--tool=callgrind",
            f"--toggle-collect=*module*{function}*",
            f"--callgrind-out-file={out}",
            python,
            script,
        ],
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    listing = subprocess.run(
        ["callgrind_annotate", "--inclusive=no", "--auto=no", "--threshold=100", out],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    total = kernel = own = 0
    for row in listing.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?(.*)", row)
        if not m:
            continue
        count = int(m.group(1).replace(",", ""))
        if "PROGRAM TOTALS" in row:
            total = count
        elif re.search(r"termcols::kernels::(?!detail::)", m.group(2)):
            kernel += count
        elif "termcols::" in m.group(2):
            own += count
    chars = subprocess.run(
        [
            python,
            "-c",
            f"import sys; sys.path.insert(0, {HERE!r}); from run import *; print(len(({text})"
            + (".decode()" if "encode" in text else "")
            + "))",
        ],
        check=True,
        capture_output=True,
        text=True,
    ).stdout.strip()
    return int(chars), round(kernel / calls), round(own / calls), round((total - kernel - own) / calls)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--calls", type=int, default=20000)
    args = parser.parse_args()
    kernel = os.environ.get("TERMCOLS_KERNEL", "the best here")
    print(f"callgrind, {args.calls} calls a line, kernel: {kernel}; instructions a call")
    print(f"{'line':32} {'chars':>5} {'kernel':>7} {'a char':>7} {'module':>7} {'interp':>7} {'wrapper+checked':>16}")
    with tempfile.TemporaryDirectory() as work:
        for label, function, text, call in CASES:
            chars, kernel_ir, own, interp = profile(args.python, function, text, call, args.calls, work)
            per = f"{kernel_ir / chars:7.1f}" if function == "calc_width" else f"{'—':>7}"
            print(f"{label:32} {chars:5} {kernel_ir:7} {per} {own:7} {interp:7} {own + interp:16}")
    print("module = the wrapper, checked and text layers' own code; interp = the interpreter's, building the result")
    return 0


if __name__ == "__main__":
    sys.exit(main())
