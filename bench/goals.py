"""The kernels' goal figures in instructions counted on the processor, met or missed.

    python bench/goals.py [--calls N] [--kernels K,...] [--cross-check]

Every workload runs in a child interpreter under bench/stepcount, which single-steps it
between marks, so that kernels valgrind cannot run (AVX-512) are counted as well: once
with the default kernel, once with AVX2 pinned, and once with each AVX-512 kernel the
module names (or the kernels given). A figure is the module's own instructions a call:
the call minus an empty call of the same function (the same arguments on the empty
text, so the same conversions and the same shape of result), so that the interpreter's
share, the call and the result's object, is out. Beside it, the call minus the no-op
vector call of the same arity (floor.c's fastcall_N), which leaves the wrapper's fixed
cost and the result's object in. Each is a loop of 3N calls minus one of 2N, so that the
marks and the loop's entry cancel; a loop of N before them must differ from the 2N one
by as much, or the calls were not all the same (a warning says so). The peers
(bench/requirements.txt) are counted the same way on each line's str against the no-op
of one argument, once, since the kernel pin does not reach them. Before counting,
stepcount proves itself on stepcount_check.c's regions of known counts.

--cross-check counts the AVX2-pinned children again under callgrind (cg_mark in place of
step_mark, nothing else changed), beside stepcount natively and stepcount with glibc
choosing its string functions as it does under valgrind.
termcols must be importable in this interpreter, with the peers installed.
"""

from __future__ import annotations

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def loop_source(arity):
    """The measuring loop for a callee of arity arguments (None: no call, the loop alone).
    Compiled afresh for each candidate, so that no call site is specialised for another
    callee; the marks are inside, so that once it is warm every call is the same."""
    head, call = "", "pass"
    if arity is not None:
        names = ", ".join("a%d" % i for i in range(arity))
        head, call = "    (%s,) = args\n" % names, "f(%s)" % names
    body = "    mark(label)\n    for _ in range(calls):\n        %s\n    mark(None)\n" % call
    return "def loop(f, args, calls, mark, label):\n" + head + body


class Workload:
    """One line of the goals: a call, the units its figure is given in, its targets."""

    def __init__(self, name, func, text, args, units, unit, default=None, avx2=None, peers=None):
        self.name = name
        self.func = func
        self.text = text  # the str of the line (the peers measure it)
        self.args = args
        self.units = units
        self.unit = unit  # "a char" or "a call"
        self.default = default  # the default kernel's target on a VBMI processor
        self.avx2 = avx2  # the target with AVX2 pinned
        self.peers = peers  # the lowest peer/termcols ratio wanted, or None (no peers)


def workloads():
    import run  # the bench's lines, written once there

    def line(name, text, default, avx2):
        return Workload(name, "calc_width", text, (text, 0, len(text)), len(text), "a char", default, avx2, 4.0)

    def utf8(name, text, default, avx2):
        raw = text.encode()
        return Workload(name, "calc_width", text, (raw, 0, len(raw)), len(text), "a char", default, avx2, 3.0)

    ja = run.JAPANESE_LINE
    return [
        line("Japanese str", ja, 3.5, 5.0),
        line("Chinese str", run.CHINESE_LINE, 3.5, 5.0),
        line("Korean str", run.KOREAN_LINE, 3.5, 5.0),
        line("emoji str (4-byte)", run.EMOJI_LINE, 5.0, 6.0),
        line("combining marks str", run.LATIN_COMBINING_LINE, 3.0, None),
        line("Greek str", run.GREEK_LINE, 3.0, None),
        line("Cyrillic str", run.CYRILLIC_LINE, 3.0, None),
        utf8("Japanese UTF-8", ja, 8.0, 10.0),
        utf8("combining marks UTF-8", run.LATIN_COMBINING_LINE, None, None),
        utf8("emoji UTF-8", run.EMOJI_LINE, None, None),
        Workload("ASCII-80 str", "calc_width", run.ASCII_LINE, (run.ASCII_LINE, 0, 80), 1, "a call", 90, 105, 4.0),
        Workload("calc_text_pos(ja, 0, n, 10) str", "calc_text_pos", ja, (ja, 0, len(ja), 10), 1, "a call", 150),
        Workload(
            "calc_text_pos(ja, 0, n, 10) UTF-8",
            "calc_text_pos",
            ja,
            (ja.encode(), 0, len(ja.encode()), 10),
            1,
            "a call",
            250,
        ),
    ]


def blank_args(args):
    """The same call on the empty text: its offsets 0, any further argument as given."""
    return (args[0][:0], 0, 0) + tuple(args[3:])


PEER_NAMES = ["wcwidth.wcswidth", "wcwidth.width", "cwcwidth.wcswidth", "usegrs.text_width"]


# --- the child: every loop between two marks -----------------------------------------


def child(args):
    import gc

    sys.path.insert(0, args.floor)
    import termcols
    import termcols_floor

    import fallback
    import run

    gc.disable()  # a collection would land in one loop and not the other
    mark = getattr(termcols_floor, args.mark)
    peers = dict(zip(PEER_NAMES, (f for _, f in run.PEERS)))
    for i, w in enumerate(workloads()):
        got, want = getattr(termcols, w.func)(*w.args), getattr(fallback, w.func)(*w.args)
        if got != want:
            sys.exit("goals: %s: termcols gives %r, the fallback %r" % (w.name, got, want))
        cands = [
            ("termcols", getattr(termcols, w.func), w.args),
            ("empty", getattr(termcols_floor, "fastcall_%d" % len(w.args)), w.args),
            ("loop", None, ()),
            ("blank", getattr(termcols, w.func), blank_args(w.args)),
        ]
        if args.peers and w.peers:
            cands += [(name, peers[name], (w.text,)) for name in PEER_NAMES]
            cands.append(("empty1", termcols_floor.fastcall_1, (w.text,)))
            cands += [(name + ":blank", peers[name], (w.text[:0],)) for name in PEER_NAMES]
        for key, f, fargs in cands:
            env = {}
            exec(compile(loop_source(None if f is None else len(fargs)), "<%s>" % key, "exec"), env)
            loop = env["loop"]
            n = args.calls
            # Warm: the marks' call sites run once a loop, and the interpreter
            # specialises them only after a few loops (3.11 quickens a function
            # after its eighth call).
            for phase, calls in [("warm", 1)] * 12 + [("1", n), ("2", 2 * n), ("3", 3 * n)]:
                loop(f, fargs, calls, mark, "%d %s %s" % (i, key, phase))


def parse_regions(lines):
    counts = {}
    for line in lines:
        label, count = line.rstrip("\n").split("\t")[:2]
        index, key, phase = label.split()
        counts[(int(index), key, phase)] = int(count)
    return counts


def per_call(counts, calls):
    """(workload, candidate) -> instructions a round of the loop; warns where rounds differ."""
    out = {}
    for (i, key, phase), _ in counts.items():
        if phase != "1":
            continue
        first = counts[(i, key, "2")] - counts[(i, key, "1")]
        second = counts[(i, key, "3")] - counts[(i, key, "2")]
        if first != second:
            print(
                "goals: workload %d %s: %d calls counted %d, the next %d counted %d; not every call is the same"
                % (i, key, calls, first, calls, second),
                file=sys.stderr,
            )
        out[(i, key)] = second / calls
    return out


# --- the parent ----------------------------------------------------------------------


def build_tools(work):
    cc = shlex.split(os.environ.get("CC") or sysconfig.get_config_var("CC") or "cc")[:1]
    exes = {}
    for name in ("stepcount", "stepcount_check"):
        exes[name] = os.path.join(work, name)
        subprocess.run(cc + ["-O2", "-o", exes[name], os.path.join(HERE, name + ".c")], check=True)
    return exes


def self_check(exes, work):
    """stepcount against counts known by construction; exits on any miss."""
    out = os.path.join(work, "check.tsv")
    subprocess.run([exes["stepcount"], "-o", out, exes["stepcount_check"]], check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    wrong = [(label, got) for label, got in rows if label.rsplit(" ", 1)[1] != got]
    if wrong or len(rows) < 4:
        sys.exit("goals: stepcount miscounts its check regions: %r" % (wrong or rows))
    return ", ".join("%s: %s" % (label.rsplit(" ", 1)[0], got) for label, got in rows)


def child_cmd(args, floor, mark, peers):
    cmd = [sys.executable, os.path.abspath(__file__), "--child", "--floor", floor, "--mark", mark]
    return cmd + ["--calls", str(args.calls)] + (["--peers"] if peers else [])


def child_env(kernel, **extra):
    env = dict(os.environ, PYTHONHASHSEED="0", PYTHONPATH=os.pathsep.join([HERE] + sys.path), **extra)
    env.pop("TERMCOLS_KERNEL", None)
    if kernel is not None:
        env["TERMCOLS_KERNEL"] = kernel
    return env


def count_steps(args, exes, floor, work, kernel, peers, **env):
    out = os.path.join(work, "steps.tsv")
    cmd = [exes["stepcount"], "-o", out] + child_cmd(args, floor, "step_mark", peers)
    subprocess.run(cmd, check=True, env=child_env(kernel, **env))
    with open(out) as f:
        return parse_regions(f)


def count_callgrind(args, floor, work, kernel):
    out = os.path.join(work, "cg.out")
    cmd = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--callgrind-out-file=" + out]
    proc = subprocess.run(
        cmd + child_cmd(args, floor, "cg_mark", False), env=child_env(kernel), stderr=subprocess.PIPE, text=True
    )
    if proc.returncode != 0:
        sys.stderr.write(proc.stderr)
        sys.exit("goals: the callgrind run failed")
    import run

    return parse_regions("%s\t%d" % dump for dump in run.callgrind_dumps(out + ".*"))


# glibc's string functions chosen as under valgrind, whose processor has no AVX-512: the
# module's kernel choice reads the processor itself and does not see this.
GLIBC_AS_VALGRIND = {"GLIBC_TUNABLES": "glibc.cpu.hwcaps=-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ"}


def cross_check(args, exes, floor, work, loads):
    """The AVX2-pinned rounds by both counters; the only difference expected is glibc's:
    valgrind's processor has no AVX-512, so glibc takes its AVX2 memset (the interpreter
    zeroes a new tuple's items with it), which runs two instructions fewer here."""
    import run

    steps = per_call(count_steps(args, exes, floor, work, "avx2", False), args.calls)
    hidden = per_call(count_steps(args, exes, floor, work, "avx2", False, **GLIBC_AS_VALGRIND), args.calls)
    cg = per_call(count_callgrind(args, floor, work, "avx2"), args.calls)
    print("cross-check, AVX2 pinned: instructions a round of the loop, stepcount beside callgrind")
    print("(stepcount*: with glibc told to choose as if the processor had no AVX-512, as under valgrind)")
    rows = []
    exact = True
    for i, w in enumerate(loads):
        for key in ("termcols", "blank", "empty", "loop"):
            a, b, c = steps[(i, key)], hidden[(i, key)], cg[(i, key)]
            exact = exact and b == c
            rows.append([w.name, key, fmt(a), fmt(b), fmt(c), fmt(a - c), fmt(b - c)])
    run.print_table(["workload", "candidate", "stepcount", "stepcount*", "callgrind", "st - cg", "st* - cg"], rows)
    print("stepcount* and callgrind agree on every round: %s" % ("yes" if exact else "NO"))


def module_kernels():
    """The kernels the module says this machine runs, from its refusal of a pin to none."""
    proc = subprocess.run(
        [sys.executable, "-c", "import termcols"], env=child_env("no such kernel"), capture_output=True, text=True
    )
    m = re.search(r"this machine runs: ([\w, ]+)", proc.stderr)
    return [k.strip() for k in m.group(1).split(",")] if m else []


def processor_class():
    try:
        with open("/proc/cpuinfo") as f:
            flags = next((line.split(":", 1)[1].split() for line in f if line.startswith("flags")), [])
    except OSError:
        flags = []
    if "avx512vbmi" in flags and "avx512_vbmi2" in flags:
        return "AVX-512 VBMI/VBMI2", 1.0
    if "avx512bw" in flags:
        return "AVX-512 BW without VBMI", 1.3
    return "no AVX-512", None


def fmt(x):
    return "%.0f" % x if abs(x) >= 100 else "%.1f" % x if abs(x) >= 10 else "%.2f" % x


def own_figures(rounds, loads, minus="blank"):
    """workload index -> (own a call, own a unit): the call minus the candidate named"""
    return {
        i: (rounds[(i, "termcols")] - rounds[(i, minus)], (rounds[(i, "termcols")] - rounds[(i, minus)]) / w.units)
        for i, w in enumerate(loads)
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--calls", type=int, default=5, help="N: calls in the shortest loop (default 5)")
    ap.add_argument("--kernels", help="the pinned kernels to count besides the default (default: avx2 and avx512*)")
    ap.add_argument("--cross-check", action="store_true", help="count the AVX2-pinned children under callgrind too")
    ap.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--floor", help=argparse.SUPPRESS)
    ap.add_argument("--mark", help=argparse.SUPPRESS)
    ap.add_argument("--peers", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.child:
        return child(args)

    sys.path.insert(0, HERE)
    import run

    loads = workloads()
    runs = module_kernels()
    if not runs and not args.kernels:
        sys.exit("goals: the module did not name the kernels this machine runs; give them with --kernels")
    pinned = args.kernels.split(",") if args.kernels else [k for k in runs if k == "avx2" or k.startswith("avx512")]
    cls, scale = processor_class()
    print("instructions counted by single-stepping (bench/stepcount): loops of N, 2N and 3N calls, N = %d" % args.calls)
    print("machine: %s; processor class: %s" % (run.machine(), cls))
    print(run.versions())
    print("the module runs here: %s" % (", ".join(runs) or "?"))
    work = tempfile.mkdtemp(prefix="goals-")
    exes = build_tools(work)
    print("stepcount check (counted = known): %s" % self_check(exes, work))
    floor_dir = os.path.join(work, "floor")
    os.makedirs(floor_dir)
    run.build_floor(floor_dir)

    columns = [("default", None)] + [(k, k) for k in pinned]
    rounds = {name: per_call(count_steps(args, exes, floor_dir, work, k, k is None), args.calls) for name, k in columns}
    own = {name: own_figures(rounds[name], loads) for name, _ in columns}
    fixed = {name: own_figures(rounds[name], loads, "empty") for name, _ in columns}
    same = [k for k in pinned if own[k] == own["default"]]
    print("the default kernel counts as: %s" % (", ".join(same) or "none of the pinned ones"))
    print()

    for name, _ in columns:
        print("kernel %s: the module's own instructions (the call minus the same call on the empty text;" % name)
        print("beside it, minus fastcall_N, with the wrapper's fixed cost and the result's object)")
        rows = []
        for i, w in enumerate(loads):
            target = w.avx2 if name == "avx2" else (w.default * scale if w.default and scale else None)
            if name == "default" and scale is None:
                target = w.avx2
            call, unit = own[name][i]
            shown = fmt(unit if w.unit == "a char" else call)
            verdict = "—" if target is None else "met" if unit <= target else "MISSED"
            with_fixed = fmt(fixed[name][i][0])
            rows.append(
                [w.name, str(w.units), fmt(call), shown + " " + w.unit, "—" if target is None else fmt(target), verdict]
                + [with_fixed]
            )
        run.print_table(["workload", "units", "own a call", "own", "target", "", "minus fastcall_N"], rows)
        print()

    d = rounds["default"]
    print("peers on each line's str, whole calls (the call minus an empty loop's round), beside the default")
    print("kernel's; the goal holds the lowest peer to a multiple of termcols, in whole calls (lowest/tc) and")
    print("in each call's own instructions (text/text, as the kernels' figures above are taken)")
    rows = []
    for i, w in enumerate(loads):
        if not w.peers:
            continue
        whole = {p: d[(i, p)] - d[(i, "loop")] for p in ["termcols"] + PEER_NAMES}
        low = min(whole[p] for p in PEER_NAMES) / whole["termcols"]
        own_low = min(d[(i, p)] for p in PEER_NAMES) - d[(i, "empty1")]
        blank_low = min(d[(i, p)] - d[(i, p + ":blank")] for p in PEER_NAMES)
        rows.append(
            [w.name]
            + [fmt(whole[p]) for p in ["termcols"] + PEER_NAMES]
            + ["%.2fx" % low, ">= %.0fx" % w.peers, "met" if low >= w.peers else "MISSED"]
            + ["%.2fx" % (own_low / fixed["default"][i][0])]
            + ["%.2fx" % (blank_low / own["default"][i][0])]
            + ["met" if blank_low / own["default"][i][0] >= w.peers else "MISSED"]
        )
    run.print_table(["workload", "termcols"] + PEER_NAMES + ["lowest/tc", "goal", "", "own/own", "text/text", ""], rows)
    print("own/own: the same ratio of own instructions, the peer's call minus fastcall_1 over termcols' minus")
    print("fastcall_N: the interpreter's share of each call (which differs with the arity) taken out")
    print("text/text: each call minus its own call on the empty text, the lowest peer's over termcols'")
    if args.cross_check:
        print()
        cross_check(args, exes, floor_dir, work, loads)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
