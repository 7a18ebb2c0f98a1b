"""Stepping over one character: move_next_char and move_prev_char."""

import pytest
import termcols

from conftest import UTF16, UTF16_JOB, BytesSub, StrSub, runs_in

JAPANESE = b"\xe6\x97\xa5\xe6\x9c\xaca"
DOUBLE_BYTE = b"\x93\xfa\x96\x7bA"

# mode, text, start_offs, end_offs, move_next_char, move_prev_char
STEPS = [
    ("utf8", JAPANESE, 0, 7, 3, 6),
    ("utf8", JAPANESE, 3, 7, 6, 6),
    ("utf8", JAPANESE, 0, 6, 3, 3),
    ("utf8", JAPANESE, 0, 3, 3, 0),
    ("utf8", JAPANESE, 1, 7, 3, 6),
    ("utf8", JAPANESE, 0, 2, 2, 0),
    ("utf8", JAPANESE, 1, 3, 3, 1),
    ("utf8", b"\xc0\x80", 0, 2, 2, 0),
    ("utf8", b"\xe6A", 0, 2, 1, 1),
    ("utf8", b"\xf0\x9f\x98\x80\x80\x80", 0, 6, 6, 0),
    ("utf8", b"\x80\x80\x80a", 0, 3, 3, 0),
    ("wide", DOUBLE_BYTE, 0, 5, 2, 4),
    ("wide", DOUBLE_BYTE, 2, 5, 4, 4),
    ("wide", DOUBLE_BYTE, 0, 4, 2, 2),
    ("wide", DOUBLE_BYTE, 0, 2, 2, 0),
    ("wide", DOUBLE_BYTE, 0, 1, 2, 0),  # the look-back from the first byte reads offset 0
    ("wide", DOUBLE_BYTE, 1, 5, 3, 4),
    ("wide", DOUBLE_BYTE, 1, 4, 3, 3),
    ("wide", b"a\x81", 1, 2, 3, 1),
    ("wide", b"\xb0\xa1\xb0\xa2", 0, 3, 2, 2),
    ("wide", JAPANESE, 0, 7, 2, 6),
    ("narrow", b"\xe6\x97\xa5", 0, 3, 1, 2),
]


@pytest.mark.parametrize("mode_name, text, start, end, next_pos, prev_pos", STEPS)
def test_bytes_steps(mode_name, text, start, end, next_pos, prev_pos):
    termcols.set_byte_encoding(mode_name)
    for t in (text, BytesSub(text)):
        assert termcols.move_next_char(t, start, end) == next_pos
        assert termcols.move_prev_char(t, start, end) == prev_pos


@pytest.mark.parametrize(
    "text, start, end, next_pos, prev_pos",
    [
        ("日本", 0, 2, 1, 1),
        ("a\U0001f600b", 1, 3, 2, 2),
        ("abc", 7, 9, 8, 8),  # a str step reads nothing, so any offsets are fine
        ("", -5, -5, -4, -6),
    ],
)
def test_str_steps_one_unit_in_every_mode(text, start, end, next_pos, prev_pos, mode):
    for t in (text, StrSub(text)):
        assert termcols.move_next_char(t, start, end) == next_pos
        assert termcols.move_prev_char(t, start, end) == prev_pos


@pytest.mark.skipif(not UTF16, reason=f"UTF-16 units only; {runs_in(UTF16_JOB)}")
def test_a_step_lands_between_surrogates():
    assert termcols.move_next_char("a\U0001f600b", 1, 4) == 2
    assert termcols.move_prev_char("a\U0001f600b", 1, 4) == 3


@pytest.mark.parametrize("text", [bytearray(b"ab"), None, memoryview(b"ab"), 5])
def test_non_text_fails_in_the_bytes_accessor(text, mode):
    for function in (termcols.move_next_char, termcols.move_prev_char):
        with pytest.raises(TypeError):
            function(text, 0, 1)


# Offsets that are never read give the computed answer; those that must be read but
# lie outside the text raise IndexError.
@pytest.mark.parametrize(
    "mode_name, text, start, end, next_pos",
    [
        ("utf8", b"a\x80\x80", 0, 99, 3),  # the walk ends at the text's end
        ("utf8", b"abc", 5, 9, 6),  # nothing left to read
        ("utf8", b"abc", 2, 2, 3),  # start + 1 is not below end: no read
        ("utf8", b"abc", -2, -1, -1),  # start + 1 is the end: no read, though start lies before the text
        ("utf8", b"\x80", -1, 1, 1),  # the first byte read is offset 0
        ("narrow", b"abc", -10, -10, -9),
        ("narrow", b"", 100, 0, 101),
        ("wide", b"\x81\x81", 1, 2, 3),
    ],
)
def test_next_outside_limits(mode_name, text, start, end, next_pos):
    termcols.set_byte_encoding(mode_name)
    assert termcols.move_next_char(text, start, end) == next_pos


@pytest.mark.parametrize(
    "mode_name, text, start, end, prev_pos",
    [
        ("utf8", b"\x80\x80\x80", -5, 3, 0),  # the walk stops at offset 0
        ("utf8", b"abc", 3, 1, 0),
        ("utf8", b"abc", 3, 4, 3),  # end - 1 is the start: no read, though end lies past the text
        ("utf8", b"abc", -9, -3, -4),
        ("narrow", b"abc", 0, 100, 99),
        ("wide", b"\x81\x81\x81", 2, 1, 0),  # a position before the line start pairs with nothing
        ("wide", b"\x81\x81\x81", -4, 2, 0),  # the look-back stops at offset 0
    ],
)
def test_prev_outside_limits(mode_name, text, start, end, prev_pos):
    termcols.set_byte_encoding(mode_name)
    assert termcols.move_prev_char(text, start, end) == prev_pos


@pytest.mark.parametrize(
    "function, mode_name, text, start, end, argument",
    [
        (termcols.move_next_char, "utf8", b"abc", -3, 3, "start_offs"),
        (termcols.move_next_char, "wide", b"abc", 3, 5, "start_offs"),
        (termcols.move_next_char, "wide", b"abc", -1, 5, "start_offs"),
        (termcols.move_next_char, "wide", b"", 0, 0, "start_offs"),
        (termcols.move_prev_char, "utf8", b"abc", 0, 5, "end_offs"),
        (termcols.move_prev_char, "wide", b"abc", 0, 4, "end_offs"),
        (termcols.move_prev_char, "wide", b"abc", 3, 4, "end_offs"),  # at the line start, still past the text
        (termcols.move_prev_char, "wide", b"abc", -3, -1, "end_offs"),
    ],
)
def test_offsets_that_must_be_read_but_lie_outside(function, mode_name, text, start, end, argument):
    termcols.set_byte_encoding(mode_name)
    with pytest.raises(IndexError, match=rf'^{function.__name__}: Argument "{argument}" is outside of string\.$'):
        function(text, start, end)


@pytest.mark.parametrize(
    "function, start, end",
    [
        (termcols.move_next_char, 2**63 - 1, 0),
        (termcols.move_prev_char, 0, -(2**63)),
    ],
)
def test_a_result_beyond_the_offset_range_overflows(function, start, end, mode):
    for text in ("abc", b"abc"):
        with pytest.raises(OverflowError):
            function(text, start, end)
