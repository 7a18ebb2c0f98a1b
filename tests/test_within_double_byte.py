"""Double-byte position of one byte."""
import itertools

import pytest
import termcols
from hypothesis import given, strategies as st

import model
from conftest import BytesSub

CLASSES = [
    ("82 A0 41", 0, [1, 2, 0]), ("93 FA 96 7B", 0, [1, 2, 1, 2]), ("61 B0 A1 B0 A2", 0, [0, 1, 2, 1, 2]),
    ("B0 A1 B0", 0, [1, 2, 1]), ("81 40", 0, [1, 2]), ("81 7E", 0, [1, 2]), ("81 7F", 0, [1, 0]),
    ("81 3F", 0, [1, 0]), ("80 40", 0, [1, 0]), ("80 81 40", 0, [1, 2, 0]), ("81 81 40", 0, [1, 2, 0]),
    ("81 81 81 40", 0, [1, 2, 1, 2]), ("96 7B A0 A1", 0, [1, 2, 1, 2]), ("FF FF 40 41", 0, [1, 2, 0, 0]),
    ("93 FA 96 7B", 1, [1, 2, 0]), ("93 FA 96 7B", 2, [1, 2]), ("93 FA 96 7B", 3, [0]), ("81 81 40", 1, [1, 2]),
]


@pytest.mark.parametrize("hexbytes, line_start, classes", CLASSES)
def test_classes(hexbytes, line_start, classes, mode):
    text = bytes.fromhex(hexbytes)
    got = [termcols.within_double_byte(text, line_start, pos) for pos in range(line_start, len(text))]
    assert got == classes
    assert [termcols.within_double_byte(BytesSub(text), line_start, p) for p in range(line_start, len(text))] == classes


@pytest.mark.parametrize("text, line_start, pos, result", [
    (b"\x82\xa0A", 0, 1, 2), (b"\x93\xfa\x96\x7b", 0, 3, 2), (b"\x93\xfa\x96\x7b", 3, 3, 0), (b"\x82\xa0", 1, 1, 1),
    ("日本", 0, 4, 1),  # a str is classified by its UTF-8 bytes
])
def test_single_calls(text, line_start, pos, result):
    assert termcols.within_double_byte(text, line_start, pos) == result


@pytest.mark.parametrize("text, line_start, pos, message", [
    (b"abc", 0, 3, 'Argument "pos" is outside of string.'),
    (b"abc", 3, 3, 'Argument "line_start" is outside of string.'),
    (b"abc", -1, 0, 'Argument "line_start" is outside of string.'),
    (b"abc", 5, -1, 'Argument "line_start" is outside of string.'),
    (b"abc", 2, 1, 'Argument "pos" is before "line_start".'),
    (b"", 0, 0, 'Argument "line_start" is outside of string.'),
    ("日本", 0, 6, 'Argument "pos" is outside of string.'),
])
def test_offset_errors(text, line_start, pos, message):
    with pytest.raises(IndexError) as caught:
        termcols.within_double_byte(text, line_start, pos)
    assert str(caught.value) == "is_wide_char: " + message


@pytest.mark.parametrize("text, error", [
    (bytearray(b"ab"), TypeError), (5, TypeError), (None, TypeError), ("\ud800", UnicodeEncodeError),
])
def test_text_the_conversion_refuses(text, error):
    with pytest.raises(error):
        termcols.within_double_byte(text, 0, 0)


def test_every_pair_of_bytes_after_a_letter():
    for a, b in itertools.product(range(256), repeat=2):
        text = bytes([0x41, a, b])
        for pos in (1, 2):
            assert termcols.within_double_byte(text, 0, pos) == model.double_byte_position(text, 0, pos), text


def pairing(text, line_start, pos):
    """Pair up high bytes from each run's start, with a second byte below 0x80 after a first half >= 0x81."""
    cls, prev = [0] * len(text), None
    i = line_start
    while i < len(text):
        b = text[i]
        if b >= 0x80:
            cls[i] = 1
            if i + 1 < len(text) and (text[i + 1] >= 0x80 or (0x40 <= text[i + 1] <= 0x7E and b >= 0x81)):
                cls[i + 1] = 2
                i += 2
                continue
        i += 1
    return cls[pos]


@given(st.lists(st.sampled_from([0x20, 0x41, 0x7F, 0x3F, 0x40, 0x7E, 0x80, 0x81, 0xA0, 0xFF]), min_size=1,
                max_size=16).map(bytes), st.data())
def test_agrees_with_a_pairing_model(text, data):
    line_start = data.draw(st.integers(0, len(text) - 1))
    pos = data.draw(st.integers(line_start, len(text) - 1))
    assert termcols.within_double_byte(text, line_start, pos) == pairing(text, line_start, pos)
