"""Whether the character at an offset takes two columns."""

import sys

import pytest
import termcols

from conftest import CPYTHON_JOB, UTF16, BytesSub, StrSub, outside_or_overflow, runs_in

STR_CASES = [
    ("a日", 0, False),
    ("a日", 1, True),
    ("\x0e", 0, False),
    ("\u0301", 0, False),
    ("\u1100", 0, True),
    ("\u3000", 0, True),
    ("\u303f", 0, False),
    ("\uff21", 0, True),
    ("é日", 1, True),
    ("\U00020000x", 0, not UTF16),
]

BYTES_CASES = [
    ("utf8", b"a\xe6\x97\xa5", 1, True),
    ("utf8", b"a\xe6\x97\xa5", 0, False),
    ("utf8", b"a\xe6\x97\xa5", 2, False),
    ("utf8", b"\xe6\x97", 0, False),
    ("utf8", b"\xf0\x9f\x98\x80", 0, True),
    ("utf8", b"\xed\xa0\xbd", 0, False),
    ("utf8", b"\xef\xbc\xa1", 0, True),
    ("wide", b"\x93\xfa\x96\x7b", 0, True),
    ("wide", b"\x93\xfa\x96\x7b", 1, True),
    ("wide", b"\x93\xfa\x96\x7b", 3, False),
    ("wide", b"A\x81", 1, True),
    ("wide", b"A\x81", 0, False),
    ("narrow", b"\xe6\x97\xa5", 0, False),
    ("narrow", b"\xe6\x97\xa5", 99, False),
]


@pytest.mark.parametrize("text, offs, wide", STR_CASES)
def test_str_in_every_mode(text, offs, wide, mode):
    assert termcols.is_wide_char(text, offs) is wide
    assert termcols.is_wide_char(StrSub(text), offs) is wide


@pytest.mark.parametrize("mode_name, text, offs, wide", BYTES_CASES)
def test_bytes(mode_name, text, offs, wide):
    termcols.set_byte_encoding(mode_name)
    assert termcols.is_wide_char(text, offs) is wide
    assert termcols.is_wide_char(BytesSub(text), offs) is wide


def test_astral_character_by_unit_model():
    if UTF16:
        # Each surrogate unit measures 1 by itself.
        assert [termcols.is_wide_char("\U0001f600", i) for i in (0, 1)] == [False, False]
    else:
        assert termcols.is_wide_char("\U0001f600", 0) is True


@pytest.mark.parametrize("text", [5, bytearray(b"ab"), None, ["a"]])
def test_non_text(text, mode):
    with pytest.raises(TypeError, match=r'^is_wide_char: Argument "text" is not a string\.$'):
        termcols.is_wide_char(text, 0)


@pytest.mark.parametrize(
    "mode_name, text, offs",
    [
        ("utf8", "abc", 3),
        ("utf8", "abc", -1),
        ("utf8", "", 0),
        ("narrow", "abc", 2**62),
        ("utf8", b"abc", 3),
        ("utf8", b"abc", -1),
        ("wide", b"abc", 3),
        ("wide", b"", 0),
    ],
)
def test_offs_outside_the_text(mode_name, text, offs):
    termcols.set_byte_encoding(mode_name)
    error, message = outside_or_overflow("is_wide_char", "offs", offs)
    with pytest.raises(error, match=message):
        termcols.is_wide_char(text, offs)


@pytest.mark.skipif(
    not hasattr(sys, "getrefcount"), reason=f"no reference counts on this interpreter; {runs_in(CPYTHON_JOB)}"
)
def test_results_are_the_interpreters_booleans():
    before = sys.getrefcount(True), sys.getrefcount(False)
    for _ in range(1000):
        assert termcols.is_wide_char("日", 0) is True
        assert termcols.is_wide_char("a", 0) is False
    assert (sys.getrefcount(True), sys.getrefcount(False)) == before
