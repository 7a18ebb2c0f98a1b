"""The position nearest a screen column without passing it."""

import pytest
import termcols

from conftest import UTF16, BytesSub, StrSub

STR_CASES = [
    (("日本語", 0, 3, 3), (1, 2)),
    (("日本語", 0, 3, 4), (2, 4)),
    (("日本語", 0, 3, 100), (3, 6)),
    (("日本語", 1, 3, 1), (1, 0)),
    (("abc", 0, 3, 0), (0, 0)),
    (("a\u0301b", 0, 3, 1), (2, 1)),
    (("\u0301a", 0, 2, 0), (1, 0)),
    (("abcdef", 2, 6, 2), (4, 2)),
    (("abc", 2, 2, 5), (2, 0)),
    (("abc", -2, -2, 0), (-2, 0)),  # an empty range reads nothing, wherever it starts
    (("abc", 0, 10, 2), (2, 2)),
    (("abc", 0, 10, 99), (3, 3)),  # the walk ends at the text's end
    (("abc", 1, 3, -1), (1, 0)),
    (("abc", -5, 3, -1), (-5, 0)),  # a negative column takes nothing
    (("abc", 5, 9, 2), (5, 0)),
    (("日\x0e\x0f\u0301x", 0, 5, 2), (4, 2)),  # zero-width units stay with the character before them
]

UTF8_CASES = [
    ((b"a\xe4\xb8\xad", 0, 2, 10), (4, 3)),
    ((b"a\xe4\xb8\xad", 0, 2, 1), (1, 1)),
    ((b"\xe4\xb8\xad\xe6\x96\x87", 0, 6, 3), (3, 2)),
    ((b"\xe4\xb8\xad\xe6\x96\x87", 0, 6, 4), (6, 4)),
    ((b"\xe4\xb8\xad\xe6\x96\x87", 1, 6, 2), (3, 2)),
    ((b"\xe4\xb8\xad\xe6\x96\x87abc", 0, 9, 3), (3, 2)),
    ((b"\xe4\xb8\xad", 0, 3, 1), (0, 0)),
    ((b"abc", 0, 10, 99), (3, 3)),
    ((b"\xe4\xb8", 0, 99, 9), (2, 2)),
    # A whole block of 64 ASCII bytes, every one of zero width, before the stop: the
    # block's mask then covers every lane.
    ((b"\x7f" * 64 + b"a" * 70, 0, 134, 10), (74, 10)),
]

# mode, args, result
COMPUTED_CASES = [
    ("narrow", (b"abcdef", 1, 6, 3), (4, 3)),
    ("narrow", (b"abcdef", 1, 6, 5), (6, 5)),
    ("narrow", (b"abcdef", 1, 6, 9), (6, 5)),
    ("wide", (b"abcdef", 1, 6, 3), (4, 3)),
    ("wide", (b"abcdef", 1, 6, 5), (6, 5)),
    ("wide", (b"abcdef", 1, 6, 9), (6, 5)),
    ("wide", (b"\x93\xfa\x96\x7b", 0, 4, 4), (4, 4)),
    ("wide", (b"\x93\xfa\x96\x7b", 0, 4, 3), (2, 2)),
    ("wide", (b"\x93\xfa\x96\x7b", 0, 4, 2), (2, 2)),
    ("wide", (b"\x93\xfa\x96\x7b", 0, 4, 1), (0, 0)),
    ("wide", (b"\x93\xfa\x96\x7b", 0, 4, 0), (0, 0)),
    ("narrow", (b"\x93\xfa\x96\x7b", 0, 4, 3), (3, 3)),
    ("narrow", (b"\x93\xfa\x96\x7b", 0, 4, 1), (1, 1)),
    ("wide", (b"a\xb0\xa1\xb0\xa2", 0, 5, 2), (1, 1)),
    ("wide", (b"a\xb0\xa1\xb0\xa2", 0, 5, 3), (3, 3)),
    ("wide", (b"a\xb0\xa1\xb0\xa2", 1, 5, 1), (1, 0)),
    ("wide", (b"a\xb0\xa1\xb0\xa2", 1, 5, 2), (3, 2)),
    ("wide", (b"\x93\xfa\x96\x7b", 1, 4, 2), (3, 2)),
    ("wide", (b"\xe4\xb8\xad", 0, 3, 1), (0, 0)),
    ("narrow", (b"\xe4\xb8\xad", 0, 3, 1), (1, 1)),
    # Computed without reading, once the end is in the text: other offsets give the plain arithmetic.
    ("narrow", (b"abc", 2, 1, 4), (1, -1)),
    ("narrow", (b"abc", 2, 9, -3), (-1, -3)),
    ("narrow", (b"abc", 5, 10, 1), (3, -2)),
    ("wide", (b"abc", 5, 10, 1), (3, -2)),
    # The double-byte test never looks before the line start.
    ("wide", (b"\x81\x81\x81", 2, 3, -1), (1, -1)),
    ("wide", (b"\x81\x81\x81", -3, 3, 4), (0, 3)),
]

# In every mode an end past the text ends at the text's end before anything else: no
# position past the text, and a larger budget never a smaller fit.
ABC_RESULTS = [(0, 0), (2, 2), (3, 3), (3, 3), (3, 3), (3, 3), (3, 3)]
PAST_THE_END = [
    (b"abc", 0, 10, [0, 2, 3, 5, 9, 10, 20], {"utf8": ABC_RESULTS, "wide": ABC_RESULTS, "narrow": ABC_RESULTS}),
    (
        b"\x93\xfa",
        0,
        9,
        [1, 2, 3, 8],
        {"wide": [(0, 0), (2, 2), (2, 2), (2, 2)], "narrow": [(1, 1), (2, 2), (2, 2), (2, 2)]},
    ),
]


@pytest.mark.parametrize("text, start, end, budgets, results", PAST_THE_END)
def test_an_end_past_the_text_ends_at_its_end(text, start, end, budgets, results, mode):
    found = [termcols.calc_text_pos(text, start, end, pref_col) for pref_col in budgets]
    at_the_end = [termcols.calc_text_pos(text, start, len(text), pref_col) for pref_col in budgets]
    assert found == at_the_end
    assert found == results.get(mode, found)
    assert all(pos <= len(text) for pos, _ in found)
    assert found == sorted(found)


@pytest.mark.parametrize("args, result", STR_CASES)
def test_str_in_every_mode(args, result, mode):
    assert termcols.calc_text_pos(*args) == result
    assert termcols.calc_text_pos(StrSub(args[0]), *args[1:]) == result


@pytest.mark.parametrize("args, result", UTF8_CASES)
def test_utf8_bytes(args, result):
    assert termcols.calc_text_pos(*args) == result
    assert termcols.calc_text_pos(BytesSub(args[0]), *args[1:]) == result


@pytest.mark.parametrize("mode_name, args, result", COMPUTED_CASES)
def test_computed_modes(mode_name, args, result):
    termcols.set_byte_encoding(mode_name)
    assert termcols.calc_text_pos(*args) == result


def test_empty_range_in_every_mode(mode):
    assert termcols.calc_text_pos(b"abc", 2, 2, 5) == (2, 0)


def test_astral_character_by_unit_model():
    if UTF16:
        assert termcols.calc_text_pos("\U0001f600", 0, 2, 1) == (1, 1)  # between the surrogates
        assert termcols.calc_text_pos("\U0001f600", 0, 2, 2) == (2, 2)
    else:
        assert termcols.calc_text_pos("\U0001f600", 0, 1, 1) == (0, 0)
        assert termcols.calc_text_pos("\U0001f600", 0, 1, 2) == (1, 2)


@pytest.mark.parametrize("text", [5, bytearray(b"ab"), None])
def test_non_text(text, mode):
    with pytest.raises(TypeError, match=r"^Neither unicode nor string\.$"):
        termcols.calc_text_pos(text, 0, 2, 1)


@pytest.mark.parametrize("mode_name, text", [("utf8", "abc"), ("narrow", "abc"), ("utf8", b"abc")])
def test_a_walk_that_starts_before_the_text(mode_name, text):
    termcols.set_byte_encoding(mode_name)
    with pytest.raises(IndexError, match=r'^calc_text_pos: Argument "start_offs" is outside of string\.$'):
        termcols.calc_text_pos(text, -1, 3, 2)


@pytest.mark.parametrize("mode_name", ["wide", "narrow"])
def test_a_position_beyond_the_offset_range_overflows(mode_name):
    termcols.set_byte_encoding(mode_name)
    with pytest.raises(OverflowError):
        termcols.calc_text_pos(b"abc", 2**63 - 1, 2**63 - 1, 5)
    with pytest.raises(OverflowError):
        termcols.calc_text_pos(b"abc", 2**62, -(2**63), 0)
