"""Double-byte position of one byte."""

import array
import ctypes
import itertools
import sys

import pytest
import termcols
from hypothesis import given, strategies as st

from conftest import CPYTHON_JOB, BytesSub, double_byte_classes, runs_in

CLASSES = [
    ("82 A0 41", 0, [1, 2, 0]),
    ("93 FA 96 7B", 0, [1, 2, 1, 2]),
    ("61 B0 A1 B0 A2", 0, [0, 1, 2, 1, 2]),
    ("B0 A1 B0", 0, [1, 2, 1]),
    ("81 40", 0, [1, 2]),
    ("81 7E", 0, [1, 2]),
    ("81 7F", 0, [1, 0]),
    ("81 3F", 0, [1, 0]),
    ("80 40", 0, [1, 0]),
    ("80 81 40", 0, [1, 2, 0]),
    ("81 81 40", 0, [1, 2, 0]),
    ("81 81 81 40", 0, [1, 2, 1, 2]),
    ("96 7B A0 A1", 0, [1, 2, 1, 2]),
    ("FF FF 40 41", 0, [1, 2, 0, 0]),
    ("93 FA 96 7B", 1, [1, 2, 0]),
    ("93 FA 96 7B", 2, [1, 2]),
    ("93 FA 96 7B", 3, [0]),
    ("81 81 40", 1, [1, 2]),
]


@pytest.mark.parametrize("hexbytes, line_start, classes", CLASSES)
def test_classes(hexbytes, line_start, classes, mode):
    text = bytes.fromhex(hexbytes)
    got = [termcols.within_double_byte(text, line_start, pos) for pos in range(line_start, len(text))]
    assert got == classes
    assert [termcols.within_double_byte(BytesSub(text), line_start, p) for p in range(line_start, len(text))] == classes


@pytest.mark.parametrize(
    "text, line_start, pos, result",
    [
        (b"\x82\xa0A", 0, 1, 2),
        (b"\x93\xfa\x96\x7b", 0, 3, 2),
        (b"\x93\xfa\x96\x7b", 3, 3, 0),
        (b"\x82\xa0", 1, 1, 1),
        ("日本", 0, 4, 1),  # a str is classified by its UTF-8 bytes
    ],
)
def test_single_calls(text, line_start, pos, result):
    assert termcols.within_double_byte(text, line_start, pos) == result


@pytest.mark.parametrize(
    "text, line_start, pos, message",
    [
        (b"abc", 0, 3, 'Argument "pos" is outside of string.'),
        (b"abc", 3, 3, 'Argument "line_start" is outside of string.'),
        (b"abc", -1, 0, 'Argument "line_start" is outside of string.'),
        (b"abc", 5, -1, 'Argument "line_start" is outside of string.'),
        (b"abc", 2, 1, 'Argument "pos" is before "line_start".'),
        (b"", 0, 0, 'Argument "line_start" is outside of string.'),
        ("日本", 0, 6, 'Argument "pos" is outside of string.'),
    ],
)
def test_offset_errors(text, line_start, pos, message):
    with pytest.raises(IndexError) as caught:
        termcols.within_double_byte(text, line_start, pos)
    assert str(caught.value) == "is_wide_char: " + message


@pytest.mark.parametrize(
    "text, error",
    [
        (5, TypeError),
        (None, TypeError),
        ("\ud800", UnicodeEncodeError),
    ],
)
def test_text_the_conversion_refuses(text, error):
    with pytest.raises(error):
        termcols.within_double_byte(text, 0, 0)


class Lender:
    """A buffer exporter written in Python (3.12+), which the conversion accepts."""

    def __init__(self, data):
        self.data = data

    def __buffer__(self, flags):
        return memoryview(self.data)


def lenders():
    found = [(ctypes.c_char * 3)(*b"\x82\xa0A"), ctypes.create_string_buffer(b"\x82\xa0A", 3)]
    if sys.version_info >= (3, 12):
        found.append(Lender(b"\x82\xa0A"))
    return found


@pytest.mark.parametrize("text", lenders(), ids=lambda t: type(t).__name__)
def test_objects_that_lend_their_bytes_are_read_as_those_bytes(text):
    assert [termcols.within_double_byte(text, 0, pos) for pos in range(3)] == [1, 2, 0]
    with pytest.raises(IndexError, match=r'^is_wide_char: Argument "pos" is outside of string\.$'):
        termcols.within_double_byte(text, 0, 3)


# PyPy's conversion takes these too; test_identity.py holds every interpreter to its own.
@pytest.mark.skipif(
    sys.implementation.name == "pypy", reason=f"CPython's conversion refuses these; {runs_in(CPYTHON_JOB)}"
)
@pytest.mark.parametrize("text", [bytearray(b"ab"), memoryview(b"ab"), array.array("b", b"ab")])
def test_buffers_that_must_be_released_are_refused(text):
    with pytest.raises(TypeError, match=r"^argument 1 must be read-only bytes-like object, not "):
        termcols.within_double_byte(text, 0, 0)


def test_every_pair_of_bytes_at_and_after_the_line_start():
    for a, b in itertools.product(range(256), repeat=2):
        for text, line_start in ((bytes([a, b]), 0), (bytes([0x41, a, b]), 0), (bytes([0xB0, a, b]), 1)):
            classes = double_byte_classes(text, line_start)
            got = [termcols.within_double_byte(text, line_start, p) for p in range(line_start, len(text))]
            assert got == [classes[p] for p in range(line_start, len(text))], (text, line_start)


# One byte of each kind the pairing tells apart: below the second-byte range, its two ends,
# 0x7F, 0x80 (a first byte that takes no low second byte), 0x81 and 0xFF.
ALPHABET = [0x3F, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0xFF]


def test_every_short_sequence_of_telling_bytes():
    for n in range(1, 6):
        for seq in itertools.product(ALPHABET, repeat=n):
            text = bytes(seq)
            for line_start in range(n):
                classes = double_byte_classes(text, line_start)
                for pos in range(line_start, n):
                    assert termcols.within_double_byte(text, line_start, pos) == classes[pos], (text, line_start, pos)


@given(
    st.lists(
        st.sampled_from([0x20, 0x41, 0x7F, 0x3F, 0x40, 0x7E, 0x80, 0x81, 0xA0, 0xFF]), min_size=1, max_size=40
    ).map(bytes),
    st.data(),
)
def test_long_runs_agree_with_the_pairing(text, data):
    line_start = data.draw(st.integers(0, len(text) - 1))
    pos = data.draw(st.integers(line_start, len(text) - 1))
    assert termcols.within_double_byte(text, line_start, pos) == double_byte_classes(text, line_start)[pos]
