"""Screen width of a range."""

import pytest
import termcols

from conftest import UTF16, BytesSub, StrSub

CJK_UTF8 = b"\xe4\xb8\xad\xe6\x96\x87"

STR_CASES = [
    (("abc",), 3),
    (("abc", 1), 2),
    (("abc", 0, 2), 2),
    (("abc", 2, 0), 1),
    (("abc", 3), 0),
    (("abc", 0, 0), 3),
    (("abc", 0, -1), 3),
    (("abc", 0, 10), 3),
    (("日本語",), 6),
    (("日本語", 1, 2), 2),
    (("a\u0301e",), 2),
    (("\x0e\x0f\x7f\x80\x9f",), 0),
    (("\x00\x09\x1b\xa0",), 4),
    (("",), 0),
    (("abc", 2, 1), 0),  # a start past the end reads nothing
    (("\U0001d7f9", 1, 1), 0),  # nor does an empty one, here between the surrogates of the UTF-16 build
    (("abc", 1, -5), 0),
    (("é" + "a" * 20,), 21),  # latin-1 storage
    (("\u0100日\u0301",), 3),  # 2-byte storage
]

BYTES_UTF8_CASES = [
    ((CJK_UTF8,), 4),
    ((CJK_UTF8, 0, 1), 2),
    ((CJK_UTF8, 1), 4),
    ((b"\xe4\xb8",), 2),
    ((b"\xb8\xad",), 2),
    ((b"\xf0\x9f\x98\x80a",), 3),
    ((b"",), 0),
    ((b"abc", 0, 99), 3),
]


@pytest.mark.parametrize("args, width", STR_CASES)
def test_str_in_every_mode(args, width, mode):
    assert termcols.calc_width(*args) == width
    assert termcols.calc_width(StrSub(args[0]), *args[1:]) == width


@pytest.mark.parametrize("args, width", BYTES_UTF8_CASES)
def test_utf8_bytes(args, width):
    assert termcols.calc_width(*args) == width
    assert termcols.calc_width(BytesSub(args[0]), *args[1:]) == width


@pytest.mark.parametrize("mode_name", ["wide", "narrow"])
@pytest.mark.parametrize(
    "args, width",
    [
        ((CJK_UTF8,), 6),
        ((b"abcdef", 1, 4), 3),
        ((b"",), 0),
        ((b"abcdef", 5, 1), -4),
        ((b"abcdef", 3, 2), -1),  # -1 is a width here, not a failure
        ((b"ab", -7, 2), 9),  # nothing is read, so any offsets give the difference
    ],
)
def test_other_modes_count_bytes(mode_name, args, width):
    termcols.set_byte_encoding(mode_name)
    assert termcols.calc_width(*args) == width


def test_astral_character_by_unit_model():
    # Code points: U+1F600 is one wide unit. UTF-16 units: two surrogates of 1 each,
    # and the length that replaces a missing end counts units, so the 'a' is measured.
    assert termcols.calc_width("\U0001f600a") == 3
    assert termcols.calc_width("\U0001f600a", 0, 3) == 3
    if UTF16:
        assert termcols.calc_width("\U0001f600a", 1) == 2
        assert termcols.calc_width("\U0001f600a", 0, 1) == 1
    else:
        assert termcols.calc_width("\U0001f600a", 1) == 1
        assert termcols.calc_width("\U0001f600a", 0, 1) == 2


@pytest.mark.parametrize("text", [5, [1, 2], bytearray(b"ab"), None])
def test_non_text(text, mode):
    with pytest.raises(TypeError, match=r"^Neither unicode nor string\.$"):
        termcols.calc_width(text)


@pytest.mark.parametrize("text", ["abc", b"abc"])
@pytest.mark.parametrize("start", [-1, -3])
def test_a_walk_that_starts_before_the_text(text, start):
    with pytest.raises(IndexError, match=r'^calc_width: Argument "start_offs" is outside of string\.$'):
        termcols.calc_width(text, start, 2)


@pytest.mark.parametrize(
    "args, error",
    [
        (("abc", 2**31), OverflowError),
        (("abc", 0, -(2**31) - 1), OverflowError),
        (("abc", 1.0), TypeError),
        (("abc", 0, 1, 2), TypeError),
        ((), TypeError),
    ],
)
def test_argument_errors(args, error):
    with pytest.raises(error):
        termcols.calc_width(*args)
