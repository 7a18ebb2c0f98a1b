"""Instructions per unit of each kernel's own work, counted by callgrind.

Builds bench/kernels_bench.cpp with the module's optimisation (-O2), runs it once under
callgrind (each kernel call collected alone), and prints, per text and storage kind,
the instructions per code point (per character for UTF-8; per byte for the mixed
megabyte; a call for the col10 rows, a search for column 10) of every kernel this
machine has, then the goals of the kernels, met or
missed, for the kernel the dispatch chooses. The scan floor is CPython's
bytes.isascii() over as many ASCII bytes as the mixed megabyte has, counted the same
way (the difference of two runs that call it once and five times).

    python bench/kernels_callgrind.py [--python PYTHON] [--cxx CXX]
    python bench/kernels_callgrind.py --steps   (counted on the processor by stepcount:
                                                 AVX-512 too; no megabyte, no scan floor)
    python bench/kernels_callgrind.py --tree DIR   (the kernels of another checkout's src/,
                                                    by this bench's kernels_bench.cpp)
    python bench/kernels_callgrind.py --arch ARCH     (arm64, armhf, s390x, i386)

With --arch the same table is a correctness check instead: the bench is built and run
in that architecture's chroot (scripts/arch_chroots.sh; under qemu-user where it is
foreign, so no count would mean anything) and every kernel's answer there is compared
with this machine's scalar kernel's for the same text and call.
"""

from __future__ import annotations

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build(cxx: str, out: str, runner: list[str] | None = None, tree: str = ROOT) -> str:
    exe = os.path.join(out, "kernels_bench")
    src = os.path.join(tree, "src")
    subprocess.run(
        [
            *(runner or []),
            cxx,
            "-std=c++20",
            "-O2",
            "-DNDEBUG",
            "-I",
            src,
            os.path.join(ROOT, "bench", "kernels_bench.cpp"),
            *sorted(glob.glob(os.path.join(src, "kernels", "*.cpp"))),
            "-o",
            exe,
        ],
        check=True,
    )
    return exe


def run_callgrind(exe: str, work: str) -> list[tuple[str, int]]:
    out = os.path.join(work, "cg.out")
    subprocess.run(
        ["valgrind", "--tool=callgrind", "--collect-atstart=no", f"--callgrind-out-file={out}", exe],
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    dumps = []
    for path in sorted(glob.glob(out + ".*"), key=lambda p: int(p.rsplit(".", 1)[1])):
        label = count = None
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    label = line.split(": ", 2)[2].strip().split("Client Request: ", 1)[-1]
                elif line.startswith("summary:"):
                    count = int(line.split()[1])
        if label is not None and count is not None:
            dumps.append((label, count))
    return dumps


def run_steps(exe: str, work: str) -> list[tuple[str, int]]:
    counter = os.path.join(work, "stepcount")
    subprocess.run(["cc", "-O2", "-o", counter, os.path.join(ROOT, "bench", "stepcount.c")], check=True)
    out = os.path.join(work, "steps.tsv")
    subprocess.run([counter, "-o", out, exe, "--steps"], check=True, stdout=subprocess.DEVNULL)
    with open(out, encoding="utf-8") as f:
        return [(label, int(count)) for label, count in (line.rstrip("\n").split("\t") for line in f)]


def total_instructions(cmd: list[str], work: str) -> int:
    out = os.path.join(work, "py.out")
    subprocess.run(
        ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *cmd],
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
        env={**os.environ, "PYTHONHASHSEED": "0"},
    )
    with open(out, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError("no callgrind summary")


def scan_floor_per_byte(python: str, mixed: str, work: str) -> float:
    code = "import os, sys\nb = b'a' * os.path.getsize(sys.argv[1])\nfor _ in range(int(sys.argv[2])): b.isascii()\n"
    script = os.path.join(work, "scan.py")
    with open(script, "w") as f:
        f.write(code)
    once = total_instructions([python, script, mixed, "1"], work)
    five = total_instructions([python, script, mixed, "5"], work)
    return (five - once) / 4 / os.path.getsize(mixed)


def answers(cmd: list[str]) -> dict[tuple[str, str, str], int]:
    """(workload, kernel, kind) -> the call's answer, from kernels_bench --results."""
    out = subprocess.run([*cmd, "--results"], check=True, capture_output=True, text=True).stdout
    got = {}
    for line in out.splitlines():
        label, _, value = line.partition(" = ")
        if value and not label.startswith("harness"):
            workload, kernel, kind = label.split()[:3]
            got[(workload, kernel, kind)] = int(value)
    return got


def check_arch(arch: str, cxx: str) -> int:
    """The kernel table of another architecture, as answers checked against this machine's."""
    work = tempfile.mkdtemp(prefix="kernels-check-")
    want = answers([build(cxx, work)])
    shutil.rmtree(work, ignore_errors=True)
    # Below the tree, which the chroot sees at the same path.
    out = os.path.join(ROOT, "build", f"kernels-bench-{arch}")
    os.makedirs(out, exist_ok=True)
    scripts = os.path.join(ROOT, "scripts")
    runner = ["bash", os.path.join(scripts, "with_qemu.sh"), arch, "bash", os.path.join(scripts, "in_chroot.sh"), arch]
    got = answers([*runner, build("g++", out, runner)])
    # In the order the bench lists them: the kernel list's, the best last.
    kernels = list(dict.fromkeys(k for _, k, _ in got))
    rows = list(dict.fromkeys((w, kind) for w, _, kind in got))
    print(f"kernels on {arch} (built there with g++ -O2, run under emulation where foreign): each answer")
    print("against this machine's scalar kernel; a correctness check, not timings")
    print(f"{'text':16} {'kind':12} " + " ".join(f"{k:>8}" for k in kernels))
    wrong = 0
    for w, kind in rows:
        ref = want[(w, "scalar", kind)]
        cells = []
        for k in kernels:
            v = got.get((w, k, kind))
            cells.append("-" if v is None else "ok" if v == ref else f"{v}!={ref}")
            wrong += v is not None and v != ref
        print(f"{w:16} {kind:12} " + " ".join(f"{c:>8}" for c in cells))
    print(f"dispatched kernel on {arch}: {kernels[-1]}; {wrong} wrong answers of {len(got)}")
    return 1 if wrong else 0


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--python", default=sys.executable, help="CPython whose bytes.isascii() is the scan floor")
    ap.add_argument("--cxx", default=os.environ.get("CXX", "g++"))
    ap.add_argument("--arch", help="check the kernels' answers on this Debian architecture instead (no counts)")
    ap.add_argument("--steps", action="store_true", help="count by single-stepping (stepcount), the megabyte left out")
    ap.add_argument("--tree", default=ROOT, help="the checkout whose src/ kernels are counted (default: this one)")
    args = ap.parse_args()
    if args.arch:
        return check_arch(args.arch, args.cxx)
    if not args.steps and not shutil.which("valgrind"):
        print("valgrind is needed", file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="kernels-callgrind-")
    exe = build(args.cxx, work, tree=args.tree)
    mixed = os.path.join(work, "mixed.txt")
    subprocess.run([exe, "--write-mixed", mixed], check=True)
    dumps = run_steps(exe, work) if args.steps else run_callgrind(exe, work)
    harness = next(c for label, c in dumps if label.startswith("harness"))

    # (workload, kind) -> kernel -> instructions per unit
    table: dict[tuple[str, str], dict[str, float]] = defaultdict(dict)
    order: list[tuple[str, str]] = []
    kernels: list[str] = []
    for label, count in dumps:
        if label.startswith("harness"):
            continue
        workload, kernel, kind, n, nbytes = label.split()
        units = int(nbytes) if workload.startswith("mixed") and kind.endswith("utf8") else int(n)
        table[(workload, kind)][kernel] = (count - harness) / units
        if (workload, kind) not in order:
            order.append((workload, kind))
        if kernel not in kernels:
            kernels.append(kernel)
    best = kernels[-1]
    floor = None if args.steps else scan_floor_per_byte(args.python, mixed, work)

    counter = "stepcount" if args.steps else "callgrind"
    print(f"instructions per unit of own work ({counter}, {args.cxx} -O2; harness {harness} subtracted)")
    print(f"{'text':16} {'kind':12} " + " ".join(f"{k:>7}" for k in kernels))
    for key in order:
        row = table[key]
        print(f"{key[0]:16} {key[1]:12} " + " ".join(f"{row.get(k, float('nan')):7.2f}" for k in kernels))
    if floor is not None:
        print(f"scan floor (bytes.isascii, {os.path.basename(args.python)}): {floor:.3f} instructions a byte")

    def get(workload: str, kind: str) -> float:
        return table[(workload, kind)][best]

    goals = []
    for w in ("japanese", "chinese", "korean"):
        goals.append((f"{w} line, 2-byte storage: <= 8 a character", get(w, "ucs2"), 8.0))
        goals.append((f"{w} line, UTF-8: <= 10 a character", get(w, "utf8"), 10.0))
    goals.append(("emoji line, 4-byte storage: <= 8 a code point", get("emoji", "ucs4"), 8.0))
    for (w, kind), row in table.items():
        if kind in ("ucs1", "ucs4") and (w, "ucs2") in table:
            goals.append((f"{w}: {kind} <= 2x ucs2", row[best] / table[(w, "ucs2")][best], 2.0))
    if floor is not None:
        goals.append(("1 MiB mixed UTF-8: <= 8x the scan floor", get("mixed-1MiB", "utf8") / floor, 8.0))
    print(f"\ngoals, kernel {best}:")
    for name, value, limit in goals:
        print(f"  {name:48} {value:7.2f}  {'met' if value <= limit else 'NOT MET'}")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
