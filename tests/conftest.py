import inspect
import os
import re
import sys

import pytest
import termcols
from hypothesis import settings

# Timing varies on shared machines; examples are what matter. The test command draws
# new examples on every run; CI (.ci/run exports CI=true) draws the same ones every run,
# derandomized and without a database, so that a failure there fails again on a rerun
# and a pass means the same examples passed. The child interpreters of test_kernels.py
# do not see CI, which keeps them to the default number of examples, so CI's choice
# reaches them as TERMCOLS_DERANDOMIZE=1 (which also repeats CI's examples locally).
# Where the suite runs slowly (under an emulator, or through PyPy's C-API layer) CI
# scales the number of examples down: TERMCOLS_EXAMPLES_SCALE multiplies every
# property's count, and the native CPython jobs run them all at full count.
EXAMPLES_SCALE = float(os.environ.get("TERMCOLS_EXAMPLES_SCALE", "1"))


def examples(n):
    return max(10, round(n * EXAMPLES_SCALE))


settings.register_profile("default", deadline=None, max_examples=examples(100))
settings.register_profile("derandomized", deadline=None, derandomize=True, print_blob=True, max_examples=examples(100))
settings.register_profile("ci", settings.get_profile("derandomized"), max_examples=examples(400))
if os.environ.get("CI"):
    os.environ["TERMCOLS_DERANDOMIZE"] = "1"
    settings.load_profile("ci")
else:
    settings.load_profile("derandomized" if os.environ.get("TERMCOLS_DERANDOMIZE") == "1" else "default")

# The unit model of the build under test: UTF-16 code units splits U+1F600 into two
# narrow surrogates, code points keep it one wide unit.
UTF16 = not termcols.is_wide_char("\U0001f600", 0)

expected = os.environ.get("TERMCOLS_EXPECT_UNITS")
if expected:
    assert expected == ("utf16" if UTF16 else "codepoints"), f"built with the wrong unit model for {expected}"

MODES = ("utf8", "wide", "narrow")

# Each function's argument names, in the module's own order, from its text signature.
PARAMS = {
    name: tuple(inspect.signature(function).parameters)
    for name, function in vars(termcols).items()
    if inspect.isroutine(function)
}


@pytest.fixture(autouse=True)
def utf8_mode():
    """Every test starts and ends under utf8, whatever it switched to."""
    termcols.set_byte_encoding("utf8")
    yield
    termcols.set_byte_encoding("utf8")


@pytest.fixture(params=MODES)
def mode(request):
    termcols.set_byte_encoding(request.param)
    return request.param


class StrSub(str):
    pass


class BytesSub(bytes):
    pass


# --- Oracles: each answers from a source other than the module's own algorithm ---

# The width table as published: first ordinal, last ordinal, width.
WIDTH_ROWS = [
    (0, 126, 1),
    (127, 159, 0),
    (160, 687, 1),
    (688, 710, 0),
    (711, 711, 1),
    (712, 727, 0),
    (728, 733, 1),
    (734, 879, 0),
    (880, 1154, 1),
    (1155, 1161, 0),
    (1162, 4347, 1),
    (4348, 4447, 2),
    (4448, 7467, 1),
    (7468, 7521, 0),
    (7522, 8369, 1),
    (8370, 8426, 0),
    (8427, 9000, 1),
    (9001, 9002, 2),
    (9003, 11021, 1),
    (11022, 12350, 2),
    (12351, 12351, 1),
    (12352, 12438, 2),
    (12439, 12442, 0),
    (12443, 19893, 2),
    (19894, 19967, 1),
    (19968, 55203, 2),
    (55204, 63743, 1),
    (63744, 64106, 2),
    (64107, 65039, 1),
    (65040, 65059, 0),
    (65060, 65131, 2),
    (65132, 65279, 1),
    (65280, 65376, 2),
    (65377, 65500, 1),
    (65501, 65510, 2),
    (65511, 120831, 1),
    (120832, 262141, 2),
    (262142, 1114109, 1),
]


def width(ordinal):
    """A plain search of the rows; shift-out and shift-in are 0, and anything the
    rows do not hold (negative, past U+10FFFD) is 1."""
    if ordinal in (14, 15):
        return 0
    for first, last, w in WIDTH_ROWS:
        if first <= ordinal <= last:
            return w
    return 1


def str_units(text):
    """The units a str offset counts: code points, or UTF-16 code units from Python's codec."""
    if not UTF16:
        return [ord(c) for c in text]
    return list(memoryview(text.encode("utf-16-le", "surrogatepass")).cast("H"))


def units_of(text):
    return len(str_units(text)) if isinstance(text, str) else len(text)


# Where the lenient decoder accepts what Python's UTF-8 codec (with surrogatepass, so
# encoded surrogates are already accepted) refuses: four-byte forms past U+10FFFF, up to
# the 21 payload bits. Everything else the codec refuses is one byte of ordinal 63.
ABOVE_UNICODE = re.compile(rb"(?:\xf4[\x90-\xbf]|[\xf5-\xf7][\x80-\xbf])[\x80-\xbf]{2}", re.S)


def decode_at(text, pos):
    """(ordinal, next position) of the character at pos of bytes text: the one length of
    1-4 bytes that Python's codec reads as exactly one character."""
    for n in range(1, 5):
        chunk = text[pos : pos + n]
        if len(chunk) < n:
            break
        try:
            decoded = chunk.decode("utf-8", "surrogatepass")
        except UnicodeDecodeError:
            continue
        if len(decoded) == 1:
            return ord(decoded), pos + n
    if ABOVE_UNICODE.match(text, pos):
        b = text[pos : pos + 4]
        return (b[0] & 7) << 18 | (b[1] & 63) << 12 | (b[2] & 63) << 6 | b[3] & 63, pos + 4
    return 63, pos + 1


def is_continuation(byte):
    return 0x80 <= byte <= 0xBF


def double_byte_classes(text, line_start):
    """Classes of every byte from line_start on, by pairing forwards: a high byte opens a
    character, closed by the next byte if that is high, or from 0x40 to 0x7E after a
    first byte of 0x81 or more."""
    classes = {}
    i = line_start
    while i < len(text):
        b = text[i]
        if b < 0x80:
            classes[i] = 0
            i += 1
            continue
        classes[i] = 1
        nxt = text[i + 1] if i + 1 < len(text) else None
        if nxt is not None and (nxt >= 0x80 or (0x40 <= nxt <= 0x7E and b >= 0x81)):
            classes[i + 1] = 2
            i += 2
        else:
            i += 1
    return classes


def widths_and_ends(text, start, end):
    """[(end position, width)] of each character a walk from start to end takes, by the
    oracles: one unit of a str, one decoded character of UTF-8 bytes."""
    steps, pos = [], start
    units = str_units(text) if isinstance(text, str) else None
    while pos < end:
        if units is not None:
            steps.append((pos + 1, width(units[pos])))
            pos += 1
        else:
            ordinal, pos = decode_at(text, pos)
            steps.append((pos, width(ordinal)))
    return steps


def expected_width(text, start, end, mode="utf8"):
    """The whole call: the end replaced as the function documents it, then a sum of widths."""
    n = units_of(text)
    if end in (0, -1) or end > n:
        end = n
    if isinstance(text, bytes) and mode != "utf8":
        return end - start
    return sum(w for _, w in widths_and_ends(text, start, end))


def expected_text_pos(text, start, end, pref_col, mode="utf8"):
    """Brute force: every position a walk can end at, and the last whose columns fit. An
    end past the text ends at the text's end first, in every mode."""
    n = units_of(text)
    end = min(end, n)
    if isinstance(text, bytes) and mode != "utf8":
        # One column a byte: a budget that reaches the end takes the whole range.
        if start + pref_col >= end:
            return end, end - start
        if mode == "narrow":
            return start + pref_col, pref_col
        # Every end within the budget that splits no character of the forward pairing
        # from start, and the furthest of them.
        classes = double_byte_classes(text, start)
        ends = [pos for pos in range(start, start + pref_col + 1) if classes.get(pos) != 2]
        return ends[-1], ends[-1] - start
    best, column = (start, 0), 0
    for pos, w in widths_and_ends(text, start, end):
        column += w
        if column <= pref_col:
            best = (pos, column)
    return best if pref_col >= 0 else (start, 0)


def outside(function, argument):
    """The IndexError message for a unit that had to be read outside the text."""
    return rf'^{function}: Argument "{argument}" is outside of string\.$'


def fits_ssize_t(n):
    """Whether the interpreter's own conversion to Py_ssize_t takes n; past it that
    conversion raises OverflowError before any check of the module's runs."""
    return -sys.maxsize - 1 <= n <= sys.maxsize


def outside_or_overflow(function, argument, offset):
    """The error a position outside the text gets on this platform, and its message."""
    if fits_ssize_t(offset):
        return IndexError, outside(function, argument)
    return OverflowError, None


# The CI job (.ci/run) that runs what a skip here leaves out, named in every skip's
# reason: a skip that holds in every job would be a test that never runs. The reason
# also gives the command that runs it outside CI, so that a reader can.
CPYTHON_JOB = "cpython-3.12"  # CPython 3.12 on x86-64, 24 GiB
UTF16_JOB = "utf16"
SID_FOLD_JOB = "cpython-3.14"  # its suite runs in the sid chroot, beside sid's coreutils fold
HUGE_TESTS_JOB = "huge"  # the one that sets TERMCOLS_HUGE_TESTS=1, alone on the machine
HOW_TO_RUN = {
    CPYTHON_JOB: "bash scripts/test.sh with CPython 3.12 on x86-64 Linux",
    UTF16_JOB: "bash scripts/test.sh PYTHON TERMCOLS_UTF16_UNITS=ON",
    SID_FOLD_JOB: "bash scripts/test.sh sid:python3.14, where fold is sid's, or with TERMCOLS_COLUMN_FOLD"
    " set to a coreutils 9.10 fold command (the sid chroot's: bash TREE/scripts/in_sid.sh fold)",
    HUGE_TESTS_JOB: "bash scripts/huge_check.sh PYTHON, in the venv that scripts/test.sh PYTHON made",
}


def runs_in(job):
    return f"runs in CI job {job}, and with {HOW_TO_RUN[job]}"


# Lines that a test module gives for the end of the run (summary_line below), where
# they cannot break into pytest's progress.
SUMMARY_LINES = pytest.StashKey[list]()


def pytest_configure(config):
    config.stash[SUMMARY_LINES] = []


@pytest.fixture(scope="session")
def summary_line(request):
    """Adds a line to the run's summary at its end."""
    return request.config.stash[SUMMARY_LINES].append


def pytest_terminal_summary(terminalreporter, config):
    for line in config.stash[SUMMARY_LINES]:
        terminalreporter.write_line(line)


# The command is the same program whichever interpreter its wheel was made for: a job
# run with TERMCOLS_COMMAND_TESTS=0 leaves its tests to the jobs that run them.
COMMAND_TEST_MODULES = {"test_cli", "test_cli_process", "test_cli_coreutils"}


def pytest_collection_modifyitems(config, items):
    if os.environ.get("TERMCOLS_COMMAND_TESTS", "1") != "0":
        return
    for item in items:
        if item.module.__name__ in COMMAND_TEST_MODULES:
            job = SID_FOLD_JOB if item.module.__name__ == "test_cli_coreutils" else CPYTHON_JOB
            item.add_marker(pytest.mark.skip(reason=f"the command is the same in every wheel; {runs_in(job)}"))


def available_memory():
    try:
        with open("/proc/meminfo") as f:
            fields = dict(line.split(":", 1) for line in f)
        return int(fields["MemAvailable"].split()[0]) * 1024
    except (OSError, KeyError, ValueError):
        return 0


def huge_text_skip(text_bytes, free_bytes=0, job=CPYTHON_JOB):
    """Why a test of a text of text_bytes, with free_bytes free for it and its work,
    cannot run here, or None. A 32-bit process has at most 4 GiB of address space, of
    which the interpreter and its heap hold a share: a text past a quarter of it would
    fail to be made, not test anything."""
    if text_bytes > (sys.maxsize + 1) // 2:
        bits = sys.maxsize.bit_length() + 1
        return f"a text of {text_bytes / 2**30:.1f} GiB does not fit in a {bits}-bit address space; {runs_in(job)}"
    if available_memory() < free_bytes:
        return f"needs {free_bytes // 2**30} GiB free; {runs_in(job)}"
    return None
