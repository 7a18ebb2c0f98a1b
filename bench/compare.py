"""Two builds of the module timed side by side, each with its default kernel, in one run.

    taskset -c CORE python bench/compare.py BASELINE CANDIDATE [--rounds N] [--work DIR]
    e.g. taskset -c 9 python bench/compare.py git:1b3df04 .

BASELINE and CANDIDATE are each a wheel (.whl), a source tree (pyproject.toml: built
into a wheel first), git:REV (that commit of this repository, by git archive into a
scratch directory, then built), or any other directory holding one built module for this
interpreter (a build tree, a site-packages: the termcols*.so below it with this
interpreter's suffix). Each build runs in a child of this interpreter that
imports only its own module; in every round the parent asks each child in turn to time
each workload the same number of calls, the first of the two turned round by round, so
that a slow phase of the machine touches both alike. Pinned to one core, both children
share it, one idle while the other runs. The ratio is the median over rounds of the
baseline's time over the candidate's, with the goal beside it (the rows without one are
held to "not slower": missed below 0.97x, beyond what placement alone moves). Both children's
answers are compared before anything is timed.
"""

from __future__ import annotations

import argparse
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


# One build timed against itself (the same file in both children) gives 0.99x to 1.02x,
# steadily over rounds: each process places the texts and the heap elsewhere. A row is
# slower only beyond that.
NOT_SLOWER = 0.97


def workloads():
    """(name, function, arguments, the baseline/candidate ratio wanted)"""
    import run  # the bench's lines and its mixed megabyte, written once there

    mib = 1 << 20
    cjk_line = run.JAPANESE_LINE + run.CHINESE_LINE + run.KOREAN_LINE
    cjk = (cjk_line * (mib // len(cjk_line.encode()) + 1)).encode()[:mib].decode("utf-8", "ignore")
    mixed = run.long_text(mib)
    ja = run.JAPANESE_LINE
    loads = []

    def width(name, text, want, utf8=False):
        data = text.encode() if utf8 else text
        loads.append((name, "calc_width", (data, 0, len(data)), want))

    width("Japanese str", ja, 1.4)
    width("Chinese str", run.CHINESE_LINE, 1.4)
    width("Korean str", run.KOREAN_LINE, 1.4)
    width("emoji str (4-byte)", run.EMOJI_LINE, 1.3)
    width("Japanese UTF-8", ja, 1.3, utf8=True)
    width("1 MiB CJK str", cjk, 2.5)
    width("1 MiB mixed str", mixed, 1.5)
    width("1 MiB CJK UTF-8", cjk, 1.8, utf8=True)
    width("1 MiB mixed UTF-8", mixed, 1.8, utf8=True)
    width("ASCII-80 str", run.ASCII_LINE, 1.0)
    for name, text in (
        ("combining marks", run.LATIN_COMBINING_LINE),
        ("Greek", run.GREEK_LINE),
        ("Cyrillic", run.CYRILLIC_LINE),
    ):
        width(name + " str", text, 1.0)
    width("combining marks UTF-8", run.LATIN_COMBINING_LINE, 1.0, utf8=True)
    width("emoji UTF-8", run.EMOJI_LINE, 1.0, utf8=True)
    raw = ja.encode()
    loads.append(("calc_text_pos(ja, 0, n, 10) str", "calc_text_pos", (ja, 0, len(ja), 10), 1.0))
    loads.append(("calc_text_pos(ja, 0, n, 10) UTF-8", "calc_text_pos", (raw, 0, len(raw), 10), 1.0))
    return loads


# --- the child: one build, timing on request ------------------------------------------


def child(module_dir):
    import timeit

    sys.path.insert(0, module_dir)
    import termcols

    if not os.path.abspath(termcols.__file__).startswith(os.path.abspath(module_dir)):
        sys.exit("compare: the child imported %s, not the build in %s" % (termcols.__file__, module_dir))
    timers = []
    answers = []
    for _, func, args, _ in workloads():
        f = getattr(termcols, func)
        names = ["a%d" % i for i in range(len(args))]
        timers.append(timeit.Timer("f(%s)" % ", ".join(names), globals=dict(zip(names, args), f=f)))
        answers.append(f(*args))
    print(json.dumps({"file": termcols.__file__, "answers": answers}), flush=True)
    for line in sys.stdin:
        index, number = json.loads(line)
        print(json.dumps(timers[index].timeit(number) / number * 1e9), flush=True)


class Child:
    def __init__(self, module_dir):
        env = dict(os.environ, PYTHONPATH=HERE)
        env.pop("TERMCOLS_KERNEL", None)  # each its default kernel
        self.proc = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--child", module_dir],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            env=env,
            text=True,
        )
        hello = self.proc.stdout.readline()
        if not hello:
            sys.exit("compare: the child for %s did not start" % module_dir)
        info = json.loads(hello)
        self.file, self.answers = info["file"], info["answers"]

    def time(self, index, number):
        self.proc.stdin.write(json.dumps([index, number]) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


# --- finding or building each side's module ---------------------------------------------


def build_wheel(source, out):
    subprocess.run(
        [sys.executable, "-m", "pip", "wheel", "-q", "--no-deps", "-w", out, source],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    (wheel,) = glob.glob(os.path.join(out, "termcols-*.whl"))
    return wheel


def module_dir(build, work, tag):
    """A directory holding the termcols module of build (a wheel, a source tree, a directory
    holding a built module, or git:REV), building it if need be."""
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    here = os.path.join(work, tag)
    dist = os.path.join(here, "dist")
    if build.startswith("git:"):
        # A commit does not change: its wheel, once built under --work, is used again.
        source = os.path.join(here, "source")
        built = glob.glob(os.path.join(dist, "termcols-*.whl"))
        if built:
            build = built[0]
        else:
            os.makedirs(source, exist_ok=True)
            archive = subprocess.run(["git", "-C", ROOT, "archive", build[4:]], check=True, capture_output=True)
            subprocess.run(["tar", "-x", "-C", source], input=archive.stdout, check=True)
            build = build_wheel(source, dist)
    elif os.path.isfile(os.path.join(build, "pyproject.toml")):
        shutil.rmtree(dist, ignore_errors=True)
        build = build_wheel(build, dist)
    elif os.path.isdir(build):
        found = glob.glob(os.path.join(build, "**", "termcols" + suffix), recursive=True)
        if len(found) != 1:
            sys.exit("compare: %s holds %d builds of the module for %s, not one" % (build, len(found), suffix))
        return os.path.dirname(found[0])
    if not build.endswith(".whl"):
        sys.exit("compare: %s is neither a wheel, a directory nor git:REV" % build)
    unpacked = os.path.join(here, "module")
    shutil.rmtree(unpacked, ignore_errors=True)
    with zipfile.ZipFile(build) as z:
        z.extractall(unpacked)
    return unpacked


# --- the parent ------------------------------------------------------------------------


def calibrate(side, index, target):
    """Calls per timing, so that one takes about target seconds."""
    number = 1
    while True:
        ns = side.time(index, number)
        if ns * number >= target * 1e9 / 4 or number >= 1 << 22:
            return max(1, int(target * 1e9 / ns))
        number *= 4


def fmt_time(ns):
    for unit, scale in (("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.1f ns" % ns


def main():
    if sys.argv[1:2] == ["--child"]:
        return child(sys.argv[2])
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("baseline")
    ap.add_argument("candidate")
    ap.add_argument("--rounds", type=int, default=31, help="interleaved rounds (default 31)")
    ap.add_argument("--target", type=float, default=0.02, help="seconds a timing (default 0.02)")
    ap.add_argument("--work", help="where builds are made and kept (default: a scratch directory, removed)")
    args = ap.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="compare-")
    os.makedirs(work, exist_ok=True)
    base_dir, cand_dir = module_dir(args.baseline, work, "baseline"), module_dir(args.candidate, work, "candidate")
    base, cand = Child(base_dir), Child(cand_dir)
    # run.py, which holds the lines, imports the module: the candidate's here.
    sys.path[:0] = [cand_dir, HERE]
    import run

    loads = workloads()
    for (name, *_), a, b in zip(loads, base.answers, cand.answers):
        if a != b:
            sys.exit("compare: %s: the baseline answers %r, the candidate %r" % (name, a, b))
    numbers = [calibrate(base, i, args.target) for i in range(len(loads))]
    times = {id(base): [[] for _ in loads], id(cand): [[] for _ in loads]}
    for r in range(args.rounds):
        for i, number in enumerate(numbers):
            for side in (base, cand) if (r + i) % 2 == 0 else (cand, base):
                times[id(side)][i].append(side.time(i, number))
    base.close()
    cand.close()

    affinity = sorted(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else []
    print("baseline %s: %s" % (args.baseline, base.file))
    print("candidate %s: %s" % (args.candidate, cand.file))
    print("machine: %s; cores allowed: %s" % (run.machine(), ",".join(map(str, affinity))))
    print("%d interleaved rounds; medians of ns a call, and of the per-round ratio baseline/candidate" % args.rounds)
    print()
    rows = []
    for i, (name, _, _, want) in enumerate(loads):
        tb, tc = times[id(base)][i], times[id(cand)][i]
        ratios = [b / c for b, c in zip(tb, tc)]
        ratio = statistics.median(ratios)
        low, _, high = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else (ratio,) * 3
        if want > 1.0:
            goal, ok = ">= %.1fx" % want, ratio >= want
        else:
            goal, ok = "not slower", ratio >= NOT_SLOWER
        rows.append(
            [
                name,
                fmt_time(statistics.median(tb)),
                fmt_time(statistics.median(tc)),
                "%.2fx" % ratio,
                "%.2f-%.2f" % (low, high),
                goal,
                "met" if ok else "MISSED",
            ]
        )
    run.print_table(["workload", "baseline", "candidate", "base/cand", "quartiles", "goal", ""], rows)
    print('quartiles: of the per-round ratios; "not slower" is missed below %.2fx' % NOT_SLOWER)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
