"""termcols against its call floors and the compiled peers, on real-language text.

    python bench/run.py               times: interleaved rounds, medians of per-round ratios
    python bench/run.py --quick       64 KiB long texts, 3 rounds: a smoke run for CI
    python bench/run.py --callgrind   instructions per call under valgrind, and the goals

termcols must be importable (installed, or PYTHONPATH pointing at a build tree) and the
peers installed (pip install -r bench/requirements.txt): wcwidth (wcswidth and width),
cwcwidth (wcswidth) and unicode-segmentation-rs (text_width), all compiled extensions.
The floors are built here with this interpreter's compiler and flags (floor.c): a no-op
METH_FASTCALL function of each arity, the METH_VARARGS no-ops that parse the real
formats, and len(text). Every figure of one table comes from the same run. Peers
measure by their own tables, so their widths differ from termcols'; only cost is
compared. Goals are printed, never asserted.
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
    import cwcwidth
    import unicode_segmentation_rs
    import wcwidth
except ImportError as e:
    sys.exit("bench: a peer is missing (%s); pip install -r bench/requirements.txt" % e)

PEERS = [
    ("wcwidth.wcswidth", wcwidth.wcswidth),
    ("wcwidth.width", wcwidth.width),
    ("cwcwidth.wcswidth", cwcwidth.wcswidth),
    ("usegrs.text_width", unicode_segmentation_rs.text_width),
]


# --- the floors ----------------------------------------------------------------


def build_floor(directory):
    """Compiles floor.c into directory with this interpreter's own compiler and flags."""
    cfg = sysconfig.get_config_var
    obj = os.path.join(directory, "floor.o")
    out = os.path.join(directory, "termcols_floor" + cfg("EXT_SUFFIX"))
    cc = shlex.split(cfg("CC") or "cc")
    compile_cmd = (
        cc
        + shlex.split(cfg("CCSHARED") or "-fPIC")
        + ["-O2", "-I", sysconfig.get_paths()["include"], "-c", os.path.join(HERE, "floor.c"), "-o", obj]
    )
    # LDSHARED may carry the interpreter's own LDFLAGS; the floor needs nothing else.
    link_cmd = shlex.split(cfg("LDSHARED") or (cfg("CC") + " -shared")) + [obj, "-o", out]
    for cmd in (compile_cmd, link_cmd):
        subprocess.run(cmd, check=True)
    sys.path.insert(0, directory)
    import termcols_floor

    return termcols_floor


# --- texts: written once, in lines.py (those the other benches read as run.NAME too)

from lines import (  # noqa: E402, F401
    ASCII_LINE,
    CHINESE_LINE,
    CYRILLIC_LINE,
    EMOJI_LINE,
    GREEK_LINE,
    JAPANESE_LINE,
    KOREAN_LINE,
    LATIN_COMBINING_LINE,
    STR_LINES,
    long_text,
)

# Lines whose str measurement the goal against the peers covers; the emoji and UTF-8
# lines are reported beside them.
GOAL_LINES = {
    "ASCII line (80)",
    "Japanese line",
    "Chinese line",
    "Korean line",
    "Latin line, combining marks",
    "Greek line",
    "Cyrillic line",
}


class IntSub(int):
    """An int subclass: termcols hands it to the interpreter's parser."""


class Workload:
    def __init__(self, name, func, args, peer_text=None, long=False, units=1):
        self.name = name
        self.func = func  # the function's name in termcols (and in the fallback)
        self.args = args
        self.peer_text = peer_text  # the str the peers measure, or None
        self.long = long
        self.units = units  # units walked, for per-unit figures

    def candidates(self, floor):
        cands = {
            "termcols": (getattr(termcols, self.func), self.args),
            "fastcall": (getattr(floor, "fastcall_%d" % len(self.args)), self.args),
        }
        if hasattr(floor, self.func):
            cands["varargs"] = (getattr(floor, self.func), self.args)
        if isinstance(self.args[0], (str, bytes)):
            cands["len"] = (len, (self.args[0],))
        if self.peer_text is not None:
            for name, peer in PEERS:
                cands[name] = (peer, (self.peer_text,))
        return cands


def workloads(big):
    loads = []
    for name, text in STR_LINES:
        loads.append(Workload("calc_width " + name, "calc_width", (text, 0, len(text)), text, units=len(text)))
    loads.append(Workload("calc_width ASCII line (80), text only", "calc_width", (ASCII_LINE,), ASCII_LINE, units=80))
    for name, text in (
        ("Japanese line", JAPANESE_LINE),
        ("Latin line, combining marks", LATIN_COMBINING_LINE),
        ("emoji line, modifiers and ZWJ", EMOJI_LINE),
    ):
        raw = text.encode()
        loads.append(
            Workload("calc_width %s, UTF-8 bytes" % name, "calc_width", (raw, 0, len(raw)), text, units=len(text))
        )
    loads.append(
        Workload(
            "calc_width ASCII line, int-subclass offsets", "calc_width", (ASCII_LINE, IntSub(0), IntSub(80)), units=80
        )
    )
    jp_raw = JAPANESE_LINE.encode()
    loads += [
        Workload(
            "calc_text_pos Japanese line, col 40", "calc_text_pos", (JAPANESE_LINE, 0, len(JAPANESE_LINE), 40), units=20
        ),
        Workload(
            "calc_text_pos Japanese line, col 10", "calc_text_pos", (JAPANESE_LINE, 0, len(JAPANESE_LINE), 10), units=5
        ),
        Workload("is_wide_char Japanese line", "is_wide_char", (JAPANESE_LINE, 5)),
        Workload("move_next_char Japanese UTF-8", "move_next_char", (jp_raw, 6, len(jp_raw))),
        Workload("get_width U+65E5", "get_width", (0x65E5,)),
        Workload("decode_one Japanese UTF-8", "decode_one", (jp_raw, 6)),
    ]
    text = long_text(big)
    raw = text.encode()
    label = "1 MiB" if big == 1 << 20 else "%d KiB" % (big >> 10)
    loads += [
        Workload(
            "calc_width %s mixed str" % label, "calc_width", (text, 0, len(text)), text, long=True, units=len(text)
        ),
        Workload(
            "calc_width %s mixed UTF-8 bytes" % label,
            "calc_width",
            (raw, 0, len(raw)),
            text,
            long=True,
            units=len(text),
        ),
    ]
    return loads


def check_results(loads):
    """termcols must agree with the plain fallback on every line workload."""
    for w in loads:
        if w.long or not hasattr(fallback, w.func):
            continue
        args = tuple(int(a) if type(a) is IntSub else a for a in w.args)
        if w.func == "calc_width" and len(args) == 1:
            args = args + (0, len(args[0]))
        got = getattr(termcols, w.func)(*w.args)
        want = getattr(fallback, w.func)(*args)
        if got != want:
            sys.exit("bench: %s: termcols gives %r, the fallback %r" % (w.name, got, want))


# --- timing --------------------------------------------------------------------


def make_timer(func, args):
    names = ["a%d" % i for i in range(len(args))]
    env = dict(zip(names, args), f=func)
    return timeit.Timer("f(%s)" % ", ".join(names), globals=env)


def calibrate(timer, target):
    """Calls per measurement so that one takes about target seconds."""
    number = 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= target / 4 or number >= 1 << 24:
            return max(1, int(number * target / max(elapsed, 1e-9)))
        number *= 4


def measure(cands, rounds, target):
    """Per candidate: the median ns per call, and the median over rounds of its time
    divided by termcols' time in the same round. Every round runs every candidate once,
    in an order turned by one each round, so a slow phase touches them alike."""
    keys = list(cands)
    timers = {k: make_timer(*cands[k]) for k in keys}
    numbers = {k: calibrate(timers[k], target) for k in keys}
    times = {k: [] for k in keys}
    for r in range(rounds):
        for k in keys[r % len(keys) :] + keys[: r % len(keys)]:
            times[k].append(timers[k].timeit(numbers[k]) / numbers[k] * 1e9)
    ratios = {k: statistics.median(t / tc for t, tc in zip(times[k], times["termcols"])) for k in keys}
    return {k: statistics.median(times[k]) for k in keys}, ratios


def fmt_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.1f ns" % ns


def fmt_ratio(x):
    return "—" if x is None else ("%.2fx" % x if x < 10 else "%.0fx" % x)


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


def versions():
    def version(name):
        try:
            from importlib.metadata import version as v

            return v(name)
        except Exception:  # noqa: BLE001 - a missing version is only not printed
            return "?"

    return "CPython %s (%s, %s), termcols from %s; wcwidth %s, cwcwidth %s, unicode-segmentation-rs %s" % (
        platform.python_version(),
        sys.executable,
        " ".join(platform.python_build()),
        termcols.__file__,
        version("wcwidth"),
        version("cwcwidth"),
        version("unicode-segmentation-rs"),
    )


def print_table(head, rows):
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]

    def line(cells):
        return (
            "| " + " | ".join(c.ljust(widths[i]) if i == 0 else c.rjust(widths[i]) for i, c in enumerate(cells)) + " |"
        )

    print(line(head))
    print("|" + "|".join("-" * (n + 1) + ("-" if i == 0 else ":") for i, n in enumerate(widths)) + "|")
    for r in rows:
        print(line(r))


FLOOR_KEYS = ["fastcall", "varargs", "len"]
PEER_KEYS = [name for name, _ in PEERS]


def run_table(args):
    big = (64 << 10) if args.quick else (1 << 20)
    rounds = 3 if args.quick else args.rounds
    target = 0.005 if args.quick else 0.05
    loads = workloads(big)
    check_results(loads)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        floor = build_floor(tmp)
        for w in loads:
            times, ratios = measure(w.candidates(floor), rounds, target if not w.long else target * 4)
            cells = [w.name, fmt_time(times["termcols"])]
            cells += [fmt_ratio(1 / ratios[k]) if k in ratios else "—" for k in FLOOR_KEYS]
            cells += [fmt_ratio(ratios[k]) if k in ratios else "—" for k in PEER_KEYS]
            rows.append(cells)
    print("termcols benchmark: %s, %d interleaved rounds" % ("quick" if args.quick else "full", rounds))
    print("machine: %s" % machine())
    print(versions())
    print()
    print("termcols: median ns per call. Floors: termcols' time / the floor's (how many floors a call costs).")
    print("Peers: the peer's time / termcols' (how many termcols calls a peer call costs). Ratios are medians")
    print("of the per-round ratios. fastcall = the no-op vector call of the same arity.")
    print()
    print_table(["workload", "termcols", "/fastcall", "/varargs", "/len"] + PEER_KEYS, rows)


# --- callgrind -----------------------------------------------------------------


def callgrind_child(args):
    """Runs inside valgrind: every loop between a zero and a dump of the counters."""
    big = (64 << 10) if args.quick else (1 << 20)
    with tempfile.TemporaryDirectory() as tmp:
        floor = build_floor(tmp)
        empty = timeit.Timer("pass")
        for i, w in enumerate(workloads(big)):
            calls = 3 if w.long else 2000
            for key, (func, fargs) in w.candidates(floor).items():
                t = make_timer(func, fargs)
                t.timeit(2)  # warm: caches and lazily built state are not the call's cost
                floor.cg_zero()
                t.timeit(calls)
                floor.cg_dump("%d %s %d" % (i, key, calls))
            floor.cg_zero()
            empty.timeit(calls)
            floor.cg_dump("%d loop %d" % (i, calls))


def count_instructions(args):
    with tempfile.TemporaryDirectory() as out:
        cmd = [
            "valgrind",
            "--tool=callgrind",
            "--instr-atstart=no",
            "--dump-line=no",
            "--callgrind-out-file=" + os.path.join(out, "cg.out"),
            sys.executable,
            os.path.abspath(__file__),
            "--callgrind-child",
        ] + (["--quick"] if args.quick else [])
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([HERE] + sys.path))
        proc = subprocess.run(cmd, env=env, stderr=subprocess.PIPE, text=True)
        if proc.returncode != 0:
            sys.stderr.write(proc.stderr)
            sys.exit("bench: valgrind run failed")
        counts = {}
        for trigger, total in callgrind_dumps(os.path.join(out, "cg.out*")):
            index, key, calls = trigger.split()
            counts[(int(index), key)] = total / int(calls)
    return counts


def callgrind_dumps(pattern):
    """(label, instructions) of every dump a client request made, in the files matching pattern."""
    dumps = []
    for path in glob.glob(pattern):
        trigger = total = None
        with open(path) as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    trigger = line.split(": ", 3)[3].strip()
                elif line.startswith(("summary:", "totals:")):
                    total = int(line.split()[1])
        if trigger and total is not None:
            dumps.append((trigger, total))
    return dumps


def run_callgrind(args):
    counts = count_instructions(args)
    loads = workloads((64 << 10) if args.quick else (1 << 20))
    per_call = {}
    for i, w in enumerate(loads):
        loop = counts.get((i, "loop"), 0.0)
        per_call[w.name] = {k: v - loop for (j, k), v in counts.items() if j == i and k != "loop"}
    print("termcols under callgrind: instructions per call, the timing loop's own cost subtracted")
    print("machine: %s" % machine())
    print(versions())
    print()
    rows = []
    for w in loads:
        c = per_call[w.name]
        tc = c["termcols"]
        peers = [c[k] for k in PEER_KEYS if k in c]
        rows.append(
            [w.name, "%.0f" % tc]
            + ["%.0f" % c[k] if k in c else "—" for k in FLOOR_KEYS]
            + ["%.0f" % (tc - c["fastcall"]), "%.3g" % ((tc - c["fastcall"]) / w.units)]
            + ["%.0f" % c[k] if k in c else "—" for k in PEER_KEYS]
            + [fmt_ratio(min(peers) / tc) if peers else "—"]
        )
    print_table(
        ["workload", "termcols", "fastcall", "varargs", "len", "inside", "per unit"] + PEER_KEYS + ["best peer/tc"],
        rows,
    )
    print()
    print("inside = termcols - the fastcall no-op of the same arity; per unit = inside / characters walked")
    print()
    print_goals(per_call, {w.name: w.units for w in loads})


def print_goals(per_call, units):
    goals = []

    def floor_goal(name, limit):
        c = per_call[name]
        goals.append(
            ("%s <= %.1fx the fastcall no-op" % (name, limit), c["termcols"] / c["fastcall"], lambda x: x <= limit)
        )

    floor_goal("calc_width ASCII line (80)", 1.6)
    floor_goal("calc_width ASCII line (80), text only", 1.6)
    for name in (
        "is_wide_char Japanese line",
        "move_next_char Japanese UTF-8",
        "get_width U+65E5",
        "decode_one Japanese UTF-8",
    ):
        floor_goal(name, 1.3)
    for name, c in per_call.items():
        peers = [c[k] for k in PEER_KEYS if k in c]
        if not peers or " ".join(name.split()[1:]) not in GOAL_LINES:
            continue
        goals.append(("%s: fastest peer >= 1.5x termcols" % name, min(peers) / c["termcols"], lambda x: x >= 1.5))
    # The kernels' fixed costs: the whole call near the floor on a short ASCII line, the
    # own work a character (set-up included) on real lines, a short search below a
    # whole measure, and the peers 3x behind on every line.
    floor_goal("calc_width ASCII line (80)", 1.3)
    for name, limit in (
        ("calc_width Japanese line", 6),
        ("calc_width Chinese line", 6),
        ("calc_width Korean line", 6),
        ("calc_width emoji line, modifiers and ZWJ", 6),
        ("calc_width Japanese line, UTF-8 bytes", 8),
    ):
        c = per_call[name]
        own = (c["termcols"] - c["fastcall"]) / units[name]
        goals.append(("%s: own work <= %d a character" % (name, limit), own, lambda x, m=limit: x <= m))
    short = per_call["calc_text_pos Japanese line, col 10"]["termcols"]
    whole = per_call["calc_width Japanese line"]["termcols"]
    name = "calc_text_pos Japanese line, col 10 < calc_width Japanese line (%d)" % whole
    goals.append((name, short / whole, lambda x: x < 1.0))
    for name, c in per_call.items():
        peers = [c[k] for k in PEER_KEYS if k in c]
        if peers:
            goals.append(("%s: fastest peer >= 3x termcols" % name, min(peers) / c["termcols"], lambda x: x >= 3.0))
    # The fourth kernels pass: the ASCII line against the no-op vector call of one
    # argument (calc_width(text) beside fastcall_1), and every compiled peer 4x behind
    # in instructions on every line, UTF-8 included.
    floor_goal("calc_width ASCII line (80), text only", 1.3)
    for name, c in per_call.items():
        peers = [c[k] for k in PEER_KEYS if k in c]
        if peers:
            goals.append(("%s: fastest peer >= 4x termcols" % name, min(peers) / c["termcols"], lambda x: x >= 4.0))
    # The parser path against the tuple convention: the METH_VARARGS floor with the same
    # arguments plus the module's own work on the line.
    slow = per_call["calc_width ASCII line, int-subclass offsets"]
    fast = per_call["calc_width ASCII line (80)"]
    before = slow["varargs"] + fast["termcols"] - fast["fastcall"]
    goals.append(
        (
            "calc_width parser path <= the tuple convention (%.0f)" % before,
            slow["termcols"] / before,
            lambda x: x <= 1.0,
        )
    )
    width = max(len(text) for text, _, _ in goals)
    print("goals (instructions per call):")
    for text, value, ok in goals:
        shown = "%.2f" % value if "a character" in text else fmt_ratio(value)  # a count, not a ratio
        print("  %s  %7s  %s" % (text.ljust(width), shown, "met" if ok(value) else "NOT MET"))
    print()
    for name, c in per_call.items():
        if "emoji" in name or "UTF-8 bytes" in name:
            peers = [c[k] for k in PEER_KEYS if k in c]
            print("  reported: %s: fastest peer / termcols %s" % (name, fmt_ratio(min(peers) / c["termcols"])))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="64 KiB long texts and 3 rounds (CI smoke run)")
    parser.add_argument("--callgrind", action="store_true", help="count instructions under valgrind instead")
    parser.add_argument("--rounds", type=int, default=15, help="interleaved rounds of every timing (default 15)")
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
