"""Texts longer than 2**31 units, in every storage kind and as UTF-8: the widths the
kernels sum must not wrap at 32 bits, nor the running column of a search that reaches
2**31 columns. Each text takes 2 to 12 GiB, so the tests run only when
TERMCOLS_HUGE_TESTS=1 and the machine has the memory free.

The expected values are counts: N letters of width 1 and one character whose width a
plain search of the published table rows gives.
"""

import os

import pytest

import termcols
from conftest import HUGE_TESTS_JOB, huge_text_skip, runs_in, width

N = 2**31 + 64


def table_width(ch):
    return width(ord(ch))  # the plain search of the published rows


def needs(gib):
    # Every text here is at least N bytes: past a 32-bit address space whatever the memory.
    if os.environ.get("TERMCOLS_HUGE_TESTS") == "1":
        reason = huge_text_skip(N, gib * 2**30, HUGE_TESTS_JOB)
    else:
        reason = huge_text_skip(N, 0, HUGE_TESTS_JOB) or (
            f"set TERMCOLS_HUGE_TESTS=1 on a machine with {gib} GiB free; {runs_in(HUGE_TESTS_JOB)}"
        )
    return pytest.mark.skipif(reason is not None, reason=reason or "")


@pytest.mark.parametrize(
    "lead, gib",
    [
        pytest.param("\xe9", 3, marks=needs(3), id="1-byte storage"),
        pytest.param("\u65e5", 6, marks=needs(6), id="2-byte storage"),
        pytest.param("\U0001f600", 12, marks=needs(12), id="4-byte storage"),
    ],
)
def test_str_width_and_search_past_2_31(lead, gib):
    text = lead + "a" * N
    want = table_width(lead) + N
    # Surrogate units in the UTF-16 build measure 1 each: two for the emoji, as its width.
    assert termcols.calc_width(text) == want
    pos, col = termcols.calc_text_pos(text, 0, len(text), 2**31 - 1)
    assert col == 2**31 - 1
    assert pos > 2**31 - 4


@needs(3)
def test_utf8_width_and_search_past_2_31():
    data = "\U0001f600".encode() + b"a" * N
    termcols.set_byte_encoding("utf8")
    assert termcols.calc_width(data) == 2 + N
    assert termcols.calc_text_pos(data, 0, len(data), 2**31 - 1) == (2**31 - 1 + 2, 2**31 - 1)


# 2^30 wide characters sum to 2^31 columns: the last one must be refused because it
# would pass pref_col, not taken because the running column wrapped negative.
@pytest.mark.parametrize(
    "unit, expected_pos",
    [
        pytest.param("\u65e5", 2**30 - 1, marks=needs(8), id="str"),
        pytest.param(b"\xe6\x97\xa5", 3 * (2**30 - 1), marks=needs(8), id="utf8"),
    ],
)
def test_column_search_at_the_limit_of_a_32_bit_column(unit, expected_pos):
    if isinstance(unit, bytes):
        termcols.set_byte_encoding("utf8")
    text = unit * 2**30
    got = termcols.calc_text_pos(text, 0, len(text), 2**31 - 1)
    del text  # a failure report must not try to show it
    assert got == (expected_pos, 2**31 - 2)
