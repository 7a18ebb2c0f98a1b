"""The walks of every kernel the processor has, through the module, against plain sums
and brute-force searches: runs longer than any lane accumulator holds, blocks whose
halves lie on either side of the narrow low plane, malformed UTF-8 between runs, and
UTF-16 units of 4-byte storage past a U+FFFF.

The kernel is chosen once per process (TERMCOLS_KERNEL, read on the first call), so
test_every_kernel runs these cases and the other walk tests once per kernel in a child
interpreter. The kernels come from the module's own list, as its refusal of a pin that
names none of them reports it: those this machine runs, and those compiled in that its
processor lacks (skipped, with that reason). The processor's own flags check that
list, so a module that lost a kernel fails here.
"""

import collections
import itertools
import os
import platform
import re
import subprocess
import sys
import sysconfig
from bisect import bisect_right
from pathlib import Path

import pytest
import termcols

from conftest import CPYTHON_JOB, MODES, decode_at, expected_text_pos, expected_width, runs_in, str_units, width

HERE = Path(__file__).parent
TERMCOLS = str(Path(sys.executable).parent / ("termcols.exe" if os.name == "nt" else "termcols"))

# The walk tests the child interpreters run: these cases, the block-at-a-time walks at
# every alignment, and the properties of every text routine against their oracles.
WALK_TESTS = [
    "test_kernels.py",
    "test_fast_paths.py",
    "test_text_properties.py",
    "test_calc_width.py",
    "test_calc_text_pos.py",
    "test_is_wide_char.py",
]


# The import's refusal, caught as a program catches it: its type, what caused it, its
# message. Any other exception ends the child with its traceback.
IMPORT = """
try:
    import termcols
except ImportError as e:
    print(type(e).__name__, repr(e.__cause__), e, sep="\\n")
else:
    print(termcols.calc_width("ab"))
"""


def import_with_pin(name):
    """A child interpreter that imports the module with TERMCOLS_KERNEL=name."""
    return subprocess.run(
        [sys.executable, "-c", IMPORT],
        env=dict(os.environ, TERMCOLS_KERNEL=name),
        capture_output=True,
        text=True,
        timeout=60,
    )


REFUSAL = re.compile(r"this machine runs: ([\w, ]+?)(?:; this processor cannot run: ([\w, ]+))?$", re.M)


def module_kernels():
    """(the kernels this machine runs, the default first; those compiled in that it cannot)."""
    # Wherever the child printed it: a refusal of the wrong type fails the import tests
    # below, not the collection of every test here.
    run = import_with_pin("?")
    found = REFUSAL.search(run.stdout + run.stderr)
    assert found, "the module's refusal of an unknown kernel names the kernels"
    runs, lacks = (group.split(", ") if group else [] for group in found.groups())
    return runs, lacks


RUNNABLE, LACKING = module_kernels()
KERNELS = RUNNABLE + LACKING
# The default kernel runs the whole suite in this process; a child of its own would only
# repeat that. The others each run the walk tests in a child.
PINNED = [kernel for kernel in KERNELS if kernel != RUNNABLE[0]]


def cpu_flags():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def test_the_module_runs_every_kernel_the_processor_has():
    """The processor's own word for what it runs: a kernel missing from the module's
    list would otherwise go untested without a sound."""
    machine, flags = platform.machine().lower(), cpu_flags()
    expected = {"scalar", "words"}
    if machine in ("x86_64", "amd64"):
        expected |= {"sse2"} | ({"avx2"} if "avx2" in flags else set())
        if {"avx512f", "avx512bw", "avx512vl", "avx512vbmi", "avx512_vbmi2", "popcnt", "bmi2"} <= flags:
            expected.add("avx512")
    elif machine in ("aarch64", "arm64"):
        expected.add("neon")
    if not flags and machine in ("x86_64", "amd64"):
        expected &= set(RUNNABLE)  # no /proc/cpuinfo: only the baseline is known
    assert expected <= set(RUNNABLE), (expected, RUNNABLE)
    assert RUNNABLE[-1] == "scalar"


# A pin that cannot be honoured is an error, never another kernel: the module fails to
# import with the names of those that run here, and the command stops with status 1.
UNUSABLE_PINS = ["", "nosuch", "AVX2", "Scalar", " scalar", "scalar ", "neon" if "sse2" in RUNNABLE else "sse2"]


def refusal(name):
    """The whole message for a pin of name: why it cannot run (a kernel compiled in
    that this processor lacks, or none of that name), and what can."""
    why = "this processor cannot run that kernel" if name in LACKING else "no such kernel in this build"
    message = f"termcols: TERMCOLS_KERNEL={name}: {why}; this machine runs: " + ", ".join(RUNNABLE)
    return message + ("; this processor cannot run: " + ", ".join(LACKING) if LACKING else "")


@pytest.mark.parametrize("name", UNUSABLE_PINS + LACKING)
def test_a_pin_that_cannot_be_honoured_fails_the_import(name):
    run = import_with_pin(name)
    assert run.returncode == 0, run.stderr
    # The ImportError itself, not another exception raised from it.
    assert run.stdout.split("\n", 2) == ["ImportError", "None", refusal(name) + "\n"]


@pytest.mark.parametrize("name", UNUSABLE_PINS + LACKING)
def test_a_pin_that_cannot_be_honoured_stops_the_command(name):
    run = subprocess.run(
        [TERMCOLS, "width"], input=b"ab\n", env=dict(os.environ, TERMCOLS_KERNEL=name), capture_output=True, timeout=60
    )
    assert (run.returncode, run.stdout, run.stderr.decode()) == (1, b"", refusal(name) + "\n")


@pytest.mark.parametrize("name", RUNNABLE)
def test_a_runnable_pin_is_honoured(name):
    run = import_with_pin(name)
    assert (run.returncode, run.stdout, run.stderr) == (0, "2\n", "")
    command = subprocess.run(
        [TERMCOLS, "width"], input=b"ab\n", env=dict(os.environ, TERMCOLS_KERNEL=name), capture_output=True, timeout=60
    )
    assert command.returncode == 0 and command.stderr == b""


@pytest.fixture(scope="module")
def kernel_runs():
    """One child interpreter per kernel, started together so that they share the cores."""
    gil_off = sysconfig.get_config_var("Py_GIL_DISABLED") and not sys._is_gil_enabled()
    command = [sys.executable, *(["-X", "gil=0"] if gil_off else []), "-m", "pytest", "-q", "-p", "no:cacheprovider"]
    command += ["-k", "not test_every_kernel", *(str(HERE / name) for name in WALK_TESTS)]
    # CI's profile of 400 examples a property stays with this process; the children
    # take the default, as the kernels differ only in the walks these tests reach.
    env = {name: value for name, value in os.environ.items() if name != "CI"}
    runs = {
        kernel: subprocess.Popen(
            command,
            env=dict(env, TERMCOLS_KERNEL=kernel),
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
        )
        for kernel in RUNNABLE
        if kernel in PINNED
    }
    yield runs
    for run in runs.values():
        run.kill()
        run.wait()


# The kernels are the same code in every interpreter's module: CI may run them through
# one interpreter only (TERMCOLS_EVERY_KERNEL=0 elsewhere); the default kernel always runs.
@pytest.mark.skipif(
    os.environ.get("TERMCOLS_EVERY_KERNEL") == "0",
    reason=f"TERMCOLS_EVERY_KERNEL=0 (unset it to run them); {runs_in(CPYTHON_JOB)}",
)
@pytest.mark.parametrize("kernel", PINNED)
def test_every_kernel(kernel_runs, kernel):
    if kernel in LACKING:
        pytest.skip(f"this processor cannot run the {kernel} kernel; {runs_in(CPYTHON_JOB)} on a processor that has it")
    output, _ = kernel_runs[kernel].communicate()
    assert kernel_runs[kernel].returncode == 0, f"TERMCOLS_KERNEL={kernel}:\n{output[-8000:]}"


# --- oracles over whole texts: a running sum of single widths, and the search as the
# number of leading units whose running column stays at or below pref_col ---


def unit_widths(text):
    units = str_units(text) if isinstance(text, str) else [ord(c) for c in text.decode("utf-8")]
    of = {u: width(u) for u in set(units)}  # the plain search once per distinct unit
    return [of[u] for u in units]


def unit_ends(text):
    """Where each unit or character ends: unit offsets, or byte offsets of valid UTF-8."""
    if isinstance(text, str):
        return list(range(1, len(str_units(text)) + 1))
    return list(itertools.accumulate(len(c.encode("utf-8")) for c in text.decode("utf-8")))


def plain_sum(text):
    counts = collections.Counter(str_units(text) if isinstance(text, str) else map(ord, text.decode("utf-8")))
    return sum(width(u) * n for u, n in counts.items())


def searched(columns, ends, pref_col):
    """(pos, col) from the running columns and ends of the units from offset 0."""
    taken = bisect_right(columns, pref_col)
    return (ends[taken - 1], columns[taken - 1]) if taken else (0, 0)


# Runs past every lane accumulator: more than 255 blocks of 32 zero-width bytes, more
# than 32,767 blocks of 16 wide or zero-width units; an 'a' at the end breaks the run
# short of a whole block.
BYTE_RUN = 255 * 32 * 2 + 37
UNIT_RUN = 32767 * 16 + 5000 + 3
ASTRAL = "\U00010000"  # narrow, above U+FFFF: holds the text in 4-byte storage
LONG_RUNS = {
    "ucs1 DEL": "\x7f" * BYTE_RUN + "a",
    "ucs1 C1": "\x85\x9f" * (BYTE_RUN // 2) + "\xe9",
    "ucs1 shift-out/in": "\x0e\x0f" * (BYTE_RUN // 2) + "a",
    "ucs2 wide": "\u65e5" * UNIT_RUN + "a",
    "ucs2 mark": "\u0301" * UNIT_RUN + "a",
    "ucs2 high zero": "\u3099" * UNIT_RUN + "a",
    "ucs2 wide and mark": "\uac00\u0301" * (UNIT_RUN // 2) + "a",
    "ucs4 astral wide": "\U0001f600" * UNIT_RUN + "a",
    "ucs4 mark": "\u0301" * UNIT_RUN + ASTRAL,
    "ucs4 wide": "\u65e5" * UNIT_RUN + ASTRAL,
    "ucs4 C1": "\x80" * UNIT_RUN + ASTRAL,
    "utf8 DEL": ("\x7f" * BYTE_RUN + "a").encode(),
    "utf8 shift-out/in": ("\x0e\x0f" * (BYTE_RUN // 2) + "a").encode(),
    "utf8 C1": ("\x85" * UNIT_RUN + "a").encode(),
    "utf8 wide": ("\u65e5" * UNIT_RUN + "a").encode(),
    "utf8 high zero": ("\u3099" * UNIT_RUN + "a").encode(),
    "utf8 mark": ("\u0301" * UNIT_RUN + "a").encode(),
    "utf8 astral wide": ("\U0001f600" * (UNIT_RUN // 2) + "a").encode(),
}


@pytest.fixture(scope="module", params=list(LONG_RUNS))
def long_run(request):
    text = LONG_RUNS[request.param]
    columns = list(itertools.accumulate(unit_widths(text)))
    return text, columns, unit_ends(text)


def test_long_runs_measure_their_plain_sum(long_run):
    text, columns, ends = long_run
    total = plain_sum(text)
    assert termcols.calc_width(text) == total == columns[-1]
    n = len(str_units(text)) if isinstance(text, str) else len(text)
    first = ends[0]  # a range that starts one character in, and one that stops short of the end
    assert termcols.calc_width(text, first, n) == total - columns[0]
    assert termcols.calc_width(text, 0, ends[-2]) == columns[-2]


def test_long_runs_search_where_the_running_column_passes(long_run):
    text, columns, ends = long_run
    n = len(str_units(text)) if isinstance(text, str) else len(text)
    total = columns[-1]
    for pref in (0, 1, total // 3, total // 2 + 1, total - 2, total - 1, total, 2**31 - 1):
        assert termcols.calc_text_pos(text, 0, n, pref) == searched(columns, ends, pref), pref


# Blocks of 4, 8, 16 and 32 units whose first half lies above the narrow low plane and
# whose second half holds zero-width units below it (and the other way round), so that
# a block needs the ranges of both planes.
ABOVE_LOW_PLANE = ["\u1160", "\u4e00", "\u3099", "\uff01", "\ufe10", "\U0001f600", "\U00020000"]
BELOW_LOW_PLANE_ZERO = ["\u0301", "\x7f", "\x9f", "\u0483", "\x0e", "\u02c8"]


def mixed_plane_texts(half):
    for high, zero in itertools.product(ABOVE_LOW_PLANE, BELOW_LOW_PLANE_ZERO):
        yield (high * half + zero * half) * 5 + high * 3
        yield (zero * half + high * half) * 5 + zero


@pytest.mark.parametrize("half", [2, 4, 8, 16])
def test_blocks_across_the_low_plane(half):
    for text, storage in itertools.product(mixed_plane_texts(half), ("", ASTRAL)):
        # 2-byte storage, or 4-byte storage where the text has nothing above U+FFFF
        held = text + storage
        units = str_units(held)
        widths = [width(u) for u in units]
        n = len(units)
        for start in (0, 1, 3):
            columns = list(itertools.accumulate(widths[start:]))
            assert termcols.calc_width(held, start, n) == columns[-1], (held[:2], start, storage)
            ends = list(range(start + 1, n + 1))
            for pref in sorted(set(columns))[:: max(1, len(set(columns)) // 12)] + [columns[-1]]:
                pos, col = searched(columns, ends, pref)
                assert termcols.calc_text_pos(held, start, n, pref) == (pos or start, col), (held[:2], start, pref)


# Malformed sequences of 4 bytes or more among well-formed characters of every length:
# the walk between blocks tests each form from one 4-byte load.
MALFORMED = [
    b"\xf0\x8f\xbf\xbf",  # overlong 4-byte forms
    b"\xf0\x80\x80\x80",
    b"\xf0\x80\x80\xaf",
    b"\xf0\x8f\x80\x80",
    b"\xf0\x88\x80\x80",
    b"\xe0\x80\x80\x80",  # overlong 3-byte forms, a continuation byte after
    b"\xe0\x9f\xbf\xbf",
    b"\xc0\x80\xc1\xbf",  # overlong 2-byte forms
    b"\xf8\x88\x80\x80",  # no 5-byte form
    b"\xf0\x9f\x98\x41",  # cut short by a letter
    b"\xf0\x9f\xc3\xa9",
]
WELL_FORMED = [
    b"\xf0\x90\x80\x80",  # U+10000, the smallest 4-byte form
    b"\xf0\x9f\x98\x80",
    b"\xf4\x90\x80\x80",  # above U+10FFFF: the decoder takes it whole
    b"\xf7\xbf\xbf\xbf",
    b"\xed\xa0\x80",  # an encoded surrogate
    b"\xe0\xa0\x80",  # U+0800, the smallest 3-byte form
    b"\xe6\x97\xa5",
    b"\xc2\x80",  # U+0080, the smallest 2-byte form
    b"\xcc\x81",
    b"\xc3\xa9",
]


@pytest.mark.parametrize("bad", MALFORMED, ids=[b.hex() for b in MALFORMED])
def test_malformed_runs_in_mixed_utf8(bad):
    for good in WELL_FORMED:
        text = good + bad * 3 + good + bad + b"abcdefgh" + good * 2 + bad + b"xyz"
        n = len(text)
        for start in range(4):
            want = expected_width(text, start, n)
            assert termcols.calc_width(text, start, n) == want, (text, start)
            for pref in range(want + 2):
                got = termcols.calc_text_pos(text, start, n, pref)
                assert got == expected_text_pos(text, start, n, pref), (text, start, pref)


# 4-byte storage with U+FFFF (one unit, the last of the plane) and pairs, long enough
# for whole blocks of units to be skipped by their count: offsets past them count
# UTF-16 units in that build, code points in the other.
PLANE_EDGE_TEXTS = {
    "U+FFFF runs": "\U0001f600" + "\uffff" * 700 + "\U00010000" + "a\u65e5" * 300 + ("\uffff\U0002000b" * 300),
    "U+FFFF between pairs": ("\U0010ffff\uffff\U00010000\u0301" * 400) + "\uffff",
    "U+FFFF then wide": "\U0001f600" + "\uffff\ufffe\uff01" * 500,
}


@pytest.mark.parametrize("name", list(PLANE_EDGE_TEXTS))
def test_offsets_past_the_plane_edge(name):
    text = PLANE_EDGE_TEXTS[name]
    units = str_units(text)
    widths = [width(u) for u in units]
    n = len(units)
    assert termcols.calc_width(text) == sum(widths)
    assert termcols.calc_width(text, 0, n + 5) == sum(widths)
    offsets = sorted(
        {0, 1, 2, 3, 511, 512, 513, 700, 701, 702, 703, 1023, 1024, n // 2, n - 3, n - 2, n - 1} & set(range(n))
    )
    for start, end in itertools.combinations(offsets, 2):
        assert termcols.calc_width(text, start, end) == sum(widths[start:end]), (start, end)
    for start in offsets:
        columns = list(itertools.accumulate(widths[start:]))
        ends = list(range(start + 1, n + 1))
        for pref in (0, 1, 2, 3, 600, 701, 1400, columns[-1] - 1, columns[-1]):
            pos, col = searched(columns, ends, pref)
            assert termcols.calc_text_pos(text, start, n, pref) == (pos or start, col), (start, pref)
        assert termcols.is_wide_char(text, start) is (widths[start] == 2), start
    with pytest.raises(IndexError):
        termcols.is_wide_char(text, n)


# --- Offsets one inside the extremes: answers that are exactly the largest or the
# smallest offset are answers, not overflows ---

MAX, MIN = sys.maxsize, -sys.maxsize - 1


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("text", ["ab", b"ab"], ids=["str", "bytes"])
def test_steps_that_end_on_the_extreme_offsets(text, mode):
    termcols.set_byte_encoding(mode)
    assert termcols.move_prev_char(text, 0, MIN + 1) == MIN
    with pytest.raises(OverflowError):
        termcols.move_prev_char(text, 0, MIN)
    with pytest.raises(OverflowError):
        termcols.move_next_char(text, MAX, MAX)
    if isinstance(text, bytes) and mode == "wide":
        return  # a double-byte step reads the byte at start_offs
    assert termcols.move_next_char(text, MAX - 1, MAX) == MAX


@pytest.mark.parametrize("mode", ["wide", "narrow"])
@pytest.mark.parametrize(
    "start,end,pref_col",
    [(MAX - 5, MAX, 5), (MAX - (2**31 - 1), MAX, 2**31 - 1), (MAX - 5, MAX - 1, 5), (MAX, -1, 0), (MAX - 3, -1, 3)],
)
def test_computed_positions_that_land_on_the_extremes(mode, start, end, pref_col):
    """start_offs + pref_col exactly the largest offset, or end_offs - start_offs
    exactly the smallest: both are answers."""
    termcols.set_byte_encoding(mode)
    assert termcols.calc_text_pos(b"abc", start, end, pref_col) == expected_text_pos(b"abc", start, end, pref_col, mode)


@pytest.mark.parametrize("mode", ["wide", "narrow"])
def test_computed_positions_one_past_the_extremes(mode):
    termcols.set_byte_encoding(mode)
    with pytest.raises(OverflowError):
        termcols.calc_text_pos(b"abc", MAX - 4, MAX, 5)
    with pytest.raises(OverflowError):
        termcols.calc_text_pos(b"abc", MAX, -2, 0)


# --- The end of every walk clamped to the text: the memory after the text's last unit
# holds units that would change the answer, by an object whose length is shortened for
# the test (the units after it stay inside its own allocation) ---

IN_PLACE = platform.python_implementation() == "CPython"
needs_in_place = pytest.mark.skipif(
    not IN_PLACE, reason=f"texts are read in place only on CPython; {runs_in(CPYTHON_JOB)}"
)


class Shortened:
    """A str or bytes whose length field says len(visible) units though the object
    holds `hidden` after them; the length is restored on exit."""

    def __init__(self, visible, hidden):
        import ctypes

        if isinstance(visible, bytes):
            full = visible + hidden + hidden[-1:] * (4099 - len(visible) - len(hidden))  # a length no header word holds
        else:
            full = visible + hidden * 2
        self.full, self.length, self.visible = full, len(full), len(visible)
        self.words = (ctypes.c_ssize_t * 8).from_address(id(full))
        self.field = [i for i in range(1, 8) if self.words[i] == self.length]

    def __enter__(self):
        if len(self.field) != 1:
            pytest.skip(f"the object's length field is not where it can be found; {runs_in(CPYTHON_JOB)}")
        self.words[self.field[0]] = self.visible
        return self.full

    def __exit__(self, *exc):
        self.words[self.field[0]] = self.length


CONTINUATION_RUN = re.compile(rb"[\x80-\xbf]*")

# (visible text, the bytes after it): a lead byte or a cut-short character at the end,
# whose continuation bytes lie past the text.
BYTES_SENTINELS = [
    (b"ab\xe6", b"\x97\xa5"),
    (b"ab\xe6\x97", b"\xa5\x80"),
    (b"a\xf0\x9f", b"\x98\x80"),
    (b"a\xf0\x9f\x98", b"\x80\x80"),
    (b"a\xc3", b"\xa9\x80"),
    (b"a\x80", b"\x80\xbf"),
    (b"\xe4\xb8\xad\xe6", b"\x97\xa5"),
    (b"abcdefghijklmnopqrstuvwxyz0123456789\xe6", b"\x97\xa5"),
    (b"\xe6\x97\xa5" * 12 + b"\xe6\x97", b"\xa5\x80"),
]


@needs_in_place
@pytest.mark.parametrize("visible,hidden", BYTES_SENTINELS, ids=[v.hex() for v, _ in BYTES_SENTINELS])
def test_utf8_walks_stop_at_the_end_of_the_bytes(visible, hidden):
    n = len(visible)
    with Shortened(visible, hidden) as text:
        assert len(text) == n
        for end in (n, n + 1, n + 2, n + 40):
            assert termcols.calc_width(text, 0, end) == expected_width(visible, 0, end)
            for start in range(n):
                want = CONTINUATION_RUN.match(visible, start + 1).end() if start + 1 < n else start + 1
                assert termcols.move_next_char(text, start, end) == want, (start, end)
            for pref in (1, 2, n, 2 * n + 4):
                assert termcols.calc_text_pos(text, 0, end, pref) == expected_text_pos(visible, 0, end, pref)
        kept = visible[1:].rstrip(bytes(range(0x80, 0xC0)))
        assert termcols.move_prev_char(text, 0, n) == len(kept)
        ordinal, after = decode_at(visible, n - 1)
        assert termcols.decode_one(text, n - 1) == (ordinal, after)
        assert termcols.is_wide_char(text, n - 1) is (width(ordinal) == 2)
        for function, args in (
            (termcols.move_prev_char, (0, n + 1)),
            (termcols.decode_one, (n,)),
            (termcols.decode_one_right, (n,)),
            (termcols.is_wide_char, (n,)),
            (termcols.within_double_byte, (0, n)),
        ):
            with pytest.raises(IndexError):
                function(text, *args)


@needs_in_place
@pytest.mark.parametrize("mode", ["wide", "narrow"])
def test_double_byte_walks_stop_at_the_end_of_the_bytes(mode):
    visible = b"a\xb0\xa1\xb0"
    n = len(visible)
    with Shortened(visible, b"\xa1\xb0") as text:
        termcols.set_byte_encoding(mode)
        for end in (n, n + 1, n + 3):
            for pref in range(n + 3):
                assert termcols.calc_text_pos(text, 0, end, pref) == expected_text_pos(visible, 0, end, pref, mode)
        with pytest.raises(IndexError):
            termcols.within_double_byte(text, 0, n)
        if mode == "wide":
            assert termcols.move_prev_char(text, 0, n) == n - 1  # a first half of its own
            with pytest.raises(IndexError):
                termcols.move_prev_char(text, 0, n + 1)


# A str of each storage kind whose units after its length measure differently.
STR_SENTINELS = [
    ("\x7f" * 40, "a" * 8),
    ("\x9f" * 40, "\xe9" * 8),
    ("\u0100" * 37, "\u65e5" * 9),
    ("\u0301" * 37, "\u65e5" * 9),
    ("\U00010000" * 37, "\U0001f600" * 9),
    ("\U000e0001" * 37, "\U0001f600" * 9),
]


@needs_in_place
@pytest.mark.parametrize(
    "visible,hidden", STR_SENTINELS, ids=["ascii", "ucs1", "ucs2", "ucs2 marks", "ucs4", "ucs4 wide after"]
)
def test_str_walks_stop_at_the_end_of_the_str(visible, hidden):
    n = len(str_units(visible))
    total = expected_width(visible, 0, n)
    with Shortened(visible, hidden) as text:
        assert len(text) == len(visible)
        for end in (n + 1, n + 9, 2**31 - 1):
            assert termcols.calc_width(text, 0, end) == total
            assert termcols.calc_width(text, 3, end) == expected_width(visible, 3, n)
            for pref in (n - 1, 2 * n + 40):
                assert termcols.calc_text_pos(text, 0, end, pref) == expected_text_pos(visible, 0, n, pref)
        assert termcols.calc_width(text) == total
        with pytest.raises(IndexError):
            termcols.is_wide_char(text, n)
