"""termcols against its call floor, a one-pass scan, wcwidth and a pure-Python fallback.

    python bench/run.py               the full table (1 MiB texts, many repeats)
    python bench/run.py --quick       small texts, few repeats: a smoke run for CI
    python bench/run.py --callgrind   instructions per call and per character, under valgrind

termcols must be importable (installed, or PYTHONPATH pointing at a build tree) and
wcwidth installed (pip install -r bench/requirements.txt). The call floor is a no-op
extension with the same argument formats, compiled here with this interpreter's flags.
Every figure of one table comes from the same run; times are medians of the repeats.
"""

import argparse
import glob
import os
import platform
import shlex
import statistics
import subprocess
import sys
import sysconfig
import tempfile
import timeit

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import fallback  # noqa: E402

try:
    import termcols
except ImportError:
    sys.exit("bench: termcols is not importable; install the wheel or set PYTHONPATH to a build tree")
try:
    import wcwidth
except ImportError:
    sys.exit("bench: wcwidth is missing; pip install -r bench/requirements.txt")


# --- the call floor -------------------------------------------------------------

def build_floor(directory):
    """Compiles floor.c into directory with this interpreter's own compiler and flags."""
    cfg = sysconfig.get_config_var
    suffix = cfg("EXT_SUFFIX")
    obj = os.path.join(directory, "floor.o")
    out = os.path.join(directory, "termcols_floor" + suffix)
    cc = shlex.split(cfg("CC") or "cc")
    compile_cmd = cc + shlex.split(cfg("CCSHARED") or "-fPIC") + [
        "-O2", "-I", sysconfig.get_paths()["include"], "-c", os.path.join(HERE, "floor.c"), "-o", obj]
    ldshared = shlex.split(cfg("LDSHARED") or (cfg("CC") + " -shared"))
    # LDSHARED may carry the interpreter's own LDFLAGS; the floor needs nothing else.
    link_cmd = ldshared + [obj, "-o", out]
    for cmd in (compile_cmd, link_cmd):
        subprocess.run(cmd, check=True)
    sys.path.insert(0, directory)
    import termcols_floor
    return termcols_floor


# --- texts and workloads -------------------------------------------------------

ASCII_LINE = ("The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs."
              "  ")[:80]
CJK_LINE = "".join(chr(0x4E00 + (i * 1231) % 0x5000) for i in range(40))  # 40 ideographs, 80 columns
# Decomposed Latin: a combining acute or diaeresis after every third letter.
COMBINING_LINE = "".join(c + ("\u0301" if i % 6 == 0 else "\u0308" if i % 6 == 3 else "")
                         for i, c in enumerate(ASCII_LINE))
MIXED_SAMPLE = ("Grüße aus Köln, naïve café — 日本語のテキスト 😀 and plain ASCII words in between, "
                "Ελληνικά, русский текст, 한국어 문장, e\u0301 combining, ﬁ ligature, 𝔘𝔫𝔦𝔠𝔬𝔡𝔢 math. ")


def utf8_prefix(text, nbytes):
    """The longest UTF-8 encoding of repeats of text within nbytes, cut at a character."""
    data = (text * (nbytes // len(text.encode()) + 1)).encode()[:nbytes]
    return data.decode("utf-8", "ignore").encode()


class Workload:
    def __init__(self, name, func, args, chars, scan_bytes=None, wc=None):
        self.name = name
        self.func = func              # the function's name in termcols, the floor and the fallback
        self.args = args
        self.chars = chars            # characters (or units) the call walks, for per-character figures
        self.scan_bytes = scan_bytes  # storage bytes of a long text: the scan floor's length
        self.wc = wc                  # (callable, argument) for wcwidth, or None


def workloads(big):
    cjk_utf8 = CJK_LINE.encode()
    ascii_big = (ASCII_LINE * (big // len(ASCII_LINE) + 1))[:big]
    cjk_big = (CJK_LINE * (big // len(CJK_LINE) + 1))[:big]
    mixed_big = utf8_prefix(MIXED_SAMPLE, big)
    mixed_str = mixed_big.decode()
    ascii_bytes = ascii_big.encode()
    label = "1 MiB" if big == 1 << 20 else "%d KiB" % (big >> 10)
    wcs = wcwidth.wcswidth
    return [
        Workload("calc_width ASCII line (80)", "calc_width", (ASCII_LINE, 0, len(ASCII_LINE)), 80,
                 wc=(wcs, ASCII_LINE)),
        Workload("calc_width CJK line (40 chars)", "calc_width", (CJK_LINE, 0, len(CJK_LINE)), 40,
                 wc=(wcs, CJK_LINE)),
        Workload("calc_width combining line", "calc_width", (COMBINING_LINE, 0, len(COMBINING_LINE)),
                 len(COMBINING_LINE), wc=(wcs, COMBINING_LINE)),
        Workload("calc_width CJK line, UTF-8", "calc_width", (cjk_utf8, 0, len(cjk_utf8)), 40,
                 wc=(wcs, cjk_utf8.decode())),
        Workload("calc_text_pos CJK line, col 40", "calc_text_pos", (CJK_LINE, 0, len(CJK_LINE), 40), 20),
        Workload("is_wide_char CJK line", "is_wide_char", (CJK_LINE, 20), 1,
                 wc=(lambda ch: wcwidth.wcwidth(ch) == 2, CJK_LINE[20])),
        Workload("move_next_char UTF-8", "move_next_char", (cjk_utf8, 30, len(cjk_utf8)), 1),
        Workload("calc_width %s ASCII str" % label, "calc_width", (ascii_big, 0, len(ascii_big)), big,
                 scan_bytes=big, wc=(wcs, ascii_big)),
        Workload("calc_width %s ASCII bytes" % label, "calc_width", (ascii_bytes, 0, len(ascii_bytes)), big,
                 scan_bytes=big, wc=(wcs, ascii_big)),
        Workload("calc_width %s CJK str (chars)" % label.replace("B", ""), "calc_width",
                 (cjk_big, 0, len(cjk_big)), big, scan_bytes=2 * big, wc=(wcs, cjk_big)),
        Workload("calc_width %s mixed UTF-8" % label, "calc_width", (mixed_big, 0, len(mixed_big)),
                 len(mixed_str), scan_bytes=len(mixed_big), wc=(wcs, mixed_str)),
    ]


# --- timing --------------------------------------------------------------------

def make_timer(func, args):
    names = ["a%d" % i for i in range(len(args))]
    env = dict(zip(names, args), f=func)
    return timeit.Timer("f(%s)" % ", ".join(names), globals=env)


def calibrate(timer, target):
    """Calls per repeat so that one repeat takes about target seconds."""
    number = 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= target / 4 or number >= 1 << 24:
            return max(1, int(number * target / max(elapsed, 1e-9)))
        number *= 4


def measure(candidates, repeats, target):
    """Median ns per call of each candidate; the candidates take turns in every round,
    so that a slow phase of the machine touches them all alike."""
    timers = {key: make_timer(func, args) for key, (func, args) in candidates.items()}
    numbers = {key: calibrate(t, target) for key, t in timers.items()}
    samples = {key: [] for key in timers}
    for _ in range(repeats):
        for key, t in timers.items():
            samples[key].append(t.timeit(numbers[key]) / numbers[key] * 1e9)
    return {key: statistics.median(v) for key, v in samples.items()}


def check_fallback():
    """The fallback's table must be the module's, ordinal for ordinal."""
    ours = [fallback.get_width(o) for o in range(0x110000)]
    theirs = [termcols.get_width(o) for o in range(0x110000)]
    bad = [o for o in range(0x110000) if ours[o] != theirs[o]]
    if bad:
        sys.exit("bench: fallback table disagrees with termcols.get_width at %d ordinals, first %#x"
                 % (len(bad), bad[0]))


def check_results(loads):
    for w in loads:
        got = getattr(termcols, w.func)(*w.args)
        want = getattr(fallback, w.func)(*w.args)
        if got != want:
            sys.exit("bench: %s: termcols gives %r, the fallback %r" % (w.name, got, want))


def fmt_time(ns):
    if ns is None:
        return "—"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.1f ns" % ns


def fmt_ratio(x):
    if x is None:
        return "—"
    return "%.2fx" % x if x < 10 else "%.0fx" % x


def machine():
    model = platform.processor() or "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores, %s" % (model, os.cpu_count() or 0, platform.platform())


def run_table(args):
    big = (64 << 10) if args.quick else (1 << 20)
    line_repeats, long_repeats, peer_repeats = (3, 3, 1) if args.quick else (args.repeat, args.repeat, 5)
    target = 0.02 if args.quick else 0.1
    with tempfile.TemporaryDirectory() as tmp:
        floor = build_floor(tmp)
        check_fallback()
        loads = workloads(big)
        check_results(loads)
        rows = []
        for w in loads:
            cands = {"termcols": (getattr(termcols, w.func), w.args),
                     "floor": (getattr(floor, w.func), w.args)}
            if w.scan_bytes:
                cands["scan"] = (bytes.isascii, (b"a" * w.scan_bytes,))
            res = measure(cands, line_repeats if not w.scan_bytes else long_repeats, target)
            peers = {"fallback": (getattr(fallback, w.func), w.args)}
            if w.wc:
                peers["wcwidth"] = (w.wc[0], (w.wc[1],))
            # The peers are slow on long texts: fewer repeats, one call each.
            res.update(measure(peers, peer_repeats if w.scan_bytes else line_repeats,
                               target if not w.scan_bytes else 0.0))
            rows.append((w, res))

    print("termcols benchmark: %s" % ("quick (%d KiB texts, few repeats)" % (big >> 10) if args.quick
                                      else "full"))
    print("machine: %s" % machine())
    print("CPython %s (%s), termcols from %s, wcwidth %s" % (
        platform.python_version(), platform.python_implementation(), termcols.__file__,
        getattr(wcwidth, "__version__", "?")))
    print("times: median ns per call of %d repeats (peers on long texts: %d)" % (
        line_repeats, peer_repeats))
    print()
    head = ("workload", "termcols", "call floor", "/floor", "scan floor", "/scan",
            "wcwidth", "wcwidth/tc", "fallback", "fallback/tc")
    table = []
    for w, r in rows:
        tc = r["termcols"]
        scan = r.get("scan")
        wc = r.get("wcwidth")
        fb = r["fallback"]
        table.append((w.name, fmt_time(tc), fmt_time(r["floor"]), fmt_ratio(tc / r["floor"]),
                      fmt_time(scan), fmt_ratio(tc / scan if scan else None),
                      fmt_time(wc), fmt_ratio(wc / tc if wc else None),
                      fmt_time(fb), fmt_ratio(fb / tc)))
    widths = [max(len(row[i]) for row in table + [head]) for i in range(len(head))]
    line = lambda cells: "| " + " | ".join(  # noqa: E731
        c.ljust(widths[i]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(cells)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (n + 1) + ("-" if i == 0 else ":") for i, n in enumerate(widths)) + "|")
    for row in table:
        print(line(row))
    print()
    print_goals(rows)


def print_goals(rows):
    """Each goal with its measured ratio; printed, never asserted."""
    lines = []
    for w, r in rows:
        tc = r["termcols"]
        if not w.scan_bytes:
            lines.append(("%s: <= 1.3x call floor" % w.name, tc / r["floor"], lambda x: x <= 1.3))
            if w.func == "calc_width":
                need = 2 if "ASCII" in w.name else 50
                lines.append(("%s: >= %dx wcwidth" % (w.name, need), r["wcwidth"] / tc,
                              lambda x, n=need: x >= n))
            # A one-character call is a few Python operations in the fallback: no line goal.
            if w.func in ("calc_width", "calc_text_pos"):
                lines.append(("%s: >= 50x fallback" % w.name, r["fallback"] / tc, lambda x: x >= 50))
        else:
            ascii_text = "ASCII" in w.name
            need = 3 if ascii_text else 10
            lines.append(("%s: <= %dx scan floor" % (w.name, need), tc / r["scan"], lambda x, n=need: x <= n))
            need = 20 if ascii_text else 300
            lines.append(("%s: >= %dx wcwidth" % (w.name, need), r["wcwidth"] / tc, lambda x, n=need: x >= n))
            lines.append(("%s: >= 100x fallback" % w.name, r["fallback"] / tc, lambda x: x >= 100))
    width = max(len(text) for text, _, _ in lines)
    print("goals:")
    for text, value, ok in lines:
        print("  %s  %8s  %s" % (text.ljust(width), fmt_ratio(value), "met" if ok(value) else "NOT MET"))


# --- callgrind -----------------------------------------------------------------

def callgrind_child(args):
    """Runs inside valgrind: every loop between a zero and a dump of the counters."""
    big = (64 << 10) if args.quick else (1 << 20)
    with tempfile.TemporaryDirectory() as tmp:
        floor = build_floor(tmp)
        loads = workloads(big)
        empty = timeit.Timer("pass")
        for i, w in enumerate(loads):
            calls = 2000 if not w.scan_bytes else 3
            cands = [("termcols", getattr(termcols, w.func), w.args), ("floor", getattr(floor, w.func), w.args)]
            if w.scan_bytes:
                cands.append(("scan", bytes.isascii, (b"a" * w.scan_bytes,)))
            for key, func, fargs in cands:
                t = make_timer(func, fargs)
                t.timeit(2)  # warm: caches and lazily built state are not the call's cost
                floor.cg_zero()
                t.timeit(calls)
                floor.cg_dump("%d %s %d" % (i, key, calls))
            floor.cg_zero()
            empty.timeit(calls)
            floor.cg_dump("%d loop %d" % (i, calls))


def run_callgrind(args):
    with tempfile.TemporaryDirectory() as out:
        cmd = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--dump-line=no",
               "--callgrind-out-file=" + os.path.join(out, "cg.out"), sys.executable, os.path.abspath(__file__),
               "--callgrind-child"] + (["--quick"] if args.quick else [])
        # The child starts its instrumentation in its first cg_zero.
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([HERE] + sys.path))
        proc = subprocess.run(cmd, env=env, stderr=subprocess.PIPE, text=True)
        if proc.returncode != 0:
            sys.stderr.write(proc.stderr)
            sys.exit("bench: valgrind run failed")
        counts = {}
        for path in glob.glob(os.path.join(out, "cg.out*")):
            trigger = total = None
            with open(path) as f:
                for line in f:
                    if line.startswith("desc: Trigger: Client Request: "):
                        trigger = line.split(": ", 3)[3].strip()
                    elif line.startswith(("summary:", "totals:")):
                        total = int(line.split()[1])
            if trigger and total is not None:
                index, key, calls = trigger.split()
                counts[(int(index), key)] = total / int(calls)
    big = (64 << 10) if args.quick else (1 << 20)
    loads = workloads(big)
    print("termcols under callgrind: instructions per call (the timing loop's own cost subtracted)")
    print("CPython %s; %s" % (platform.python_version(), machine()))
    print()
    head = ("workload", "termcols", "call floor", "inside", "per char", "scan floor", "scan/byte")
    rows = []
    for i, w in enumerate(loads):
        loop = counts.get((i, "loop"), 0.0)
        tc = counts[(i, "termcols")] - loop
        fl = counts[(i, "floor")] - loop
        scan = counts.get((i, "scan"))
        rows.append((w.name, "%.0f" % tc, "%.0f" % fl, "%.0f" % (tc - fl), "%.3g" % ((tc - fl) / w.chars),
                     "—" if scan is None else "%.0f" % (scan - loop),
                     "—" if scan is None else "%.3g" % ((scan - loop) / w.scan_bytes)))
    widths = [max(len(r[k]) for r in rows + [head]) for k in range(len(head))]
    for r in [head] + rows:
        print("  ".join(c.ljust(widths[k]) if k == 0 else c.rjust(widths[k]) for k, c in enumerate(r)))
    print()
    print("inside = termcols - call floor: the module's own work; per char = inside / characters walked")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="small texts and few repeats (CI smoke run)")
    parser.add_argument("--callgrind", action="store_true", help="count instructions under valgrind instead")
    parser.add_argument("--repeat", type=int, default=15, help="repeats of every timing (default 15)")
    parser.add_argument("--callgrind-child", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.callgrind_child:
        callgrind_child(args)
    elif args.callgrind:
        run_callgrind(args)
    else:
        run_table(args)


if __name__ == "__main__":
    main()
