"""Reference counts and memory over many calls, on success paths and on every error path.

A wrapper that keeps a reference it should have dropped (or drops one it never took)
shows as a drift in sys.getrefcount of its arguments, of True/False/None or of the
result types; an object leaked per call shows as traced memory that grows with the
number of calls.
"""

import array
import gc
import itertools
import sys

import pytest

from conftest import CPYTHON_JOB, runs_in

# PyPy has neither reference counts to read (no sys.getrefcount) nor a tracemalloc that
# traces its allocations; its C API emulation keeps counts of its own.
if sys.implementation.name != "cpython":
    pytest.skip(
        f"needs sys.getrefcount and tracemalloc, which only CPython has; {runs_in(CPYTHON_JOB)}",
        allow_module_level=True,
    )

import tracemalloc  # noqa: E402  (after the skip: PyPy's tracemalloc fails to import)

import termcols  # noqa: E402

CALLS_PER_CASE = 4000

# Made at run time, not constants of this module, so that only the calls below and
# this module's own names hold them.
B = bytes.fromhex("61e4b8ad93fa967bf09f9880")  # UTF-8, double-byte and a 4-byte character
S = "".join(["a", "\u65e5", "\U0001f600", "\u0301", "b"])
SURROGATE = "".join(["a", "\ud800"])
BIG = 2**40
HUGE = 2**63 - 1

# (mode, function, arguments, None for success or the exception the call raises)
CASES = [
    ("utf8", "get_byte_encoding", (), None),
    ("utf8", "get_byte_encoding", (1,), TypeError),
    ("utf8", "set_byte_encoding", ("utf8",), None),
    ("wide", "set_byte_encoding", ("wide",), None),
    ("utf8", "set_byte_encoding", ("bogus",), ValueError),
    ("utf8", "set_byte_encoding", (b"utf8",), TypeError),
    ("utf8", "set_byte_encoding", ("utf8\x00",), ValueError),
    ("utf8", "set_byte_encoding", (SURROGATE,), UnicodeEncodeError),
    ("utf8", "get_width", (0x4E00,), None),
    ("utf8", "get_width", (BIG,), OverflowError),
    ("utf8", "get_width", (1.5,), TypeError),
    ("utf8", "decode_one", (B, 1), None),
    ("utf8", "decode_one", (B, 8), None),
    ("utf8", "decode_one", (S, 0), TypeError),
    ("utf8", "decode_one", (B, 100), IndexError),
    ("utf8", "decode_one", (B, 2**64), OverflowError),
    ("utf8", "decode_one_right", (B, 3), None),
    ("utf8", "decode_one_right", (B, -1), None),
    ("utf8", "decode_one_right", (S, 0), TypeError),
    ("utf8", "decode_one_right", (B, 100), IndexError),
    ("utf8", "within_double_byte", (B, 0, 5), None),
    ("utf8", "within_double_byte", (S, 0, 4), None),
    ("utf8", "within_double_byte", (B, 100, 0), IndexError),
    ("utf8", "within_double_byte", (B, 0, 100), IndexError),
    ("utf8", "within_double_byte", (B, 5, 0), IndexError),
    ("utf8", "within_double_byte", (SURROGATE, 0, 0), UnicodeEncodeError),
    ("utf8", "within_double_byte", (bytearray(B), 0, 0), TypeError),
    ("utf8", "is_wide_char", (B, 1), None),
    ("utf8", "is_wide_char", (B, 0), None),
    ("wide", "is_wide_char", (B, 4), None),
    ("narrow", "is_wide_char", (B, 1), None),
    ("utf8", "is_wide_char", (S, 1), None),
    ("utf8", "is_wide_char", (None, 0), TypeError),
    ("utf8", "is_wide_char", (B, 100), IndexError),
    ("utf8", "is_wide_char", (S, -1), IndexError),
    ("utf8", "calc_width", (B,), None),
    ("wide", "calc_width", (B, 1, 5), None),
    ("narrow", "calc_width", (B, 3, 2), None),  # -1 is a width here, not a failure
    ("utf8", "calc_width", (S, 1, 3), None),
    ("utf8", "calc_width", (None,), TypeError),
    ("utf8", "calc_width", (S, -5, 3), IndexError),
    ("utf8", "calc_width", (S, 0, BIG), OverflowError),
    ("utf8", "calc_text_pos", (B, 0, 12, 3), None),
    ("wide", "calc_text_pos", (B, 0, 12, 5), None),
    ("narrow", "calc_text_pos", (B, 0, 12, 5), None),
    ("utf8", "calc_text_pos", (S, 0, 5, 3), None),
    ("utf8", "calc_text_pos", (bytearray(B), 0, 2, 1), TypeError),
    ("utf8", "calc_text_pos", (S, -5, 3, 3), IndexError),
    ("narrow", "calc_text_pos", (B, HUGE, 0, 5), OverflowError),
    ("utf8", "calc_text_pos", (B, 0, 12, BIG), OverflowError),
]
for _step in ("move_next_char", "move_prev_char"):
    CASES += [
        ("utf8", _step, (B, 0, 12), None),
        ("wide", _step, (B, 4, 8), None),
        ("narrow", _step, (B, 0, 12), None),
        ("utf8", _step, (S, 1, 3), None),
        ("utf8", _step, (bytearray(B), 0, 1), TypeError),
        ("utf8", _step, (None, 0, 1), TypeError),
        ("utf8", _step, (B, 0, BIG * BIG * BIG), OverflowError),
    ]
CASES += [
    ("utf8", "move_next_char", (B, -5, 3), IndexError),
    ("utf8", "move_prev_char", (B, 0, 100), IndexError),
    ("utf8", "move_next_char", (S, HUGE, 0), OverflowError),
    ("utf8", "move_prev_char", (S, 0, -HUGE - 1), OverflowError),
]
for _name in ("get_width", "decode_one", "within_double_byte", "is_wide_char", "calc_text_pos"):
    CASES.append(("utf8", _name, (B,) * 6, TypeError))  # too many arguments


def run_case(mode, name, args, error, times):
    termcols.set_byte_encoding(mode)
    function = getattr(termcols, name)
    if error is None:
        for _ in itertools.repeat(None, times):
            function(*args)
    else:
        raised = 0
        for _ in itertools.repeat(None, times):
            try:
                function(*args)
            except error:
                raised += 1
        assert raised == times, f"{name}{args!r} in {mode} did not raise {error.__name__}"
    termcols.set_byte_encoding("utf8")


RESULT_TYPES = (int, tuple, bool, str, type(None))


def test_reference_counts_and_traced_memory_stay_flat():
    watched = [True, False, None, *RESULT_TYPES, *{id(a): a for case in CASES for a in case[2]}.values()]
    for case in CASES:  # warm-up: first-use caches and the exception machinery
        run_case(*case, times=10)
    gc.collect()
    tracemalloc.start()
    try:
        before_memory = tracemalloc.get_traced_memory()[0]
        for case in CASES:
            # Held as raw numbers: a list of ints would itself refer to the small ints watched.
            before = array.array("q", (sys.getrefcount(o) for o in watched))
            run_case(*case, times=CALLS_PER_CASE)
            after = array.array("q", (sys.getrefcount(o) for o in watched))
            drift = [(repr(o)[:30], a - b) for o, b, a in zip(watched, before, after) if a != b]
            assert not drift, f"{case[1]}{case[2]!r}"[:80] + f" in {case[0]}: reference counts moved {drift}"
        gc.collect()
        grown = tracemalloc.get_traced_memory()[0] - before_memory
    finally:
        tracemalloc.stop()
    calls = CALLS_PER_CASE * len(CASES)
    # One object leaked per call would be at least 16 bytes each time.
    assert grown < 64 * 1024, f"traced memory grew by {grown} bytes over {calls} calls"
