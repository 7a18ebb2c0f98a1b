"""UTF-8 decoding of one character, forwards and backwards."""

import sys

import pytest
import termcols
from hypothesis import given, strategies as st

from conftest import BytesSub, decode_at, outside, outside_or_overflow

FORWARD = [
    ("41", 0, (65, 1)),
    ("C3 A9", 0, (233, 2)),
    ("E2 82 AC", 0, (8364, 3)),
    ("F0 9F 98 80", 0, (128512, 4)),
    ("C3", 0, (63, 1)),
    ("E2 82", 0, (63, 1)),
    ("F0 9F 98", 0, (63, 1)),
    ("C0 80", 0, (63, 1)),
    ("C1 BF", 0, (63, 1)),
    ("E0 9F BF", 0, (63, 1)),
    ("E0 A0 80", 0, (2048, 3)),
    ("F0 8F BF BF", 0, (63, 1)),
    ("ED A0 80", 0, (55296, 3)),
    ("F4 8F BF BF", 0, (1114111, 4)),
    ("F4 90 80 80", 0, (1114112, 4)),
    ("F7 BF BF BF", 0, (2097151, 4)),
    ("F8 88 80 80 80", 0, (63, 1)),
    ("FF BF BF BF", 0, (63, 1)),
    ("80", 0, (63, 1)),
    ("E2 41 AC", 0, (63, 1)),
    ("C3 41", 0, (63, 1)),
    ("E2 82 AC", 1, (63, 2)),
    ("61 C3 A9", 1, (233, 3)),
    # A four-byte lead with a bad third byte: rejected as one byte.
    ("F0 9F 41 80", 0, (63, 1)),
]

BACKWARD = [
    ("E2 82 AC", 2, (8364, -1)),
    ("61 E2 82 AC", 3, (8364, 0)),
    ("61 62", 1, (98, 0)),
    ("61 62", 0, (97, -1)),
    ("E2 82 AC", 0, (8364, -1)),
    ("F0 9F 98 80", 1, (128512, -1)),
    ("C3 A9 A9", 2, (233, -1)),
    ("82 AC", 1, (63, 0)),
    ("61 62 63", -1, (63, 0)),
    ("", -5, (63, 0)),
    ("61 C3", 1, (63, 0)),
    ("C0 80", 1, (63, -1)),
]


@pytest.mark.parametrize("hexbytes, pos, result", FORWARD)
def test_decode_one(hexbytes, pos, result, mode):
    text = bytes.fromhex(hexbytes)
    assert termcols.decode_one(text, pos) == result
    assert termcols.decode_one(BytesSub(text), pos) == result


@pytest.mark.parametrize("hexbytes, pos, result", BACKWARD)
def test_decode_one_right(hexbytes, pos, result, mode):
    text = bytes.fromhex(hexbytes)
    assert termcols.decode_one_right(text, pos) == result
    assert termcols.decode_one_right(BytesSub(text), pos) == result


# Where the lenient decoder and Python's strict codec part ways on purpose.
DIFFERS_FROM_THE_CODEC = [
    ("ED A0 80", (0xD800, 3)),  # encoded surrogates are characters of their own
    ("ED BF BF", (0xDFFF, 3)),
    ("F4 90 80 80", (0x110000, 4)),  # four-byte forms past U+10FFFF, up to 21 bits
    ("F7 BF BF BF", (0x1FFFFF, 4)),
    ("F5 80 80 80", (0x140000, 4)),
    ("E2 82 41", (63, 1)),  # a rejected sequence passes one byte, not the codec's
    ("F0 9F 98 41", (63, 1)),  # maximal part: the continuation bytes are read again
]


@pytest.mark.parametrize("hexbytes, result", DIFFERS_FROM_THE_CODEC)
def test_where_it_differs_from_the_codec(hexbytes, result):
    text = bytes.fromhex(hexbytes)
    assert termcols.decode_one(text, 0) == result
    if result[0] != 63:
        with pytest.raises(UnicodeDecodeError):
            text.decode("utf-8")


def test_every_one_and_two_byte_prefix():
    for b0 in range(256):
        assert termcols.decode_one(bytes([b0]), 0) == decode_at(bytes([b0]), 0)
        for b1 in range(256):
            text = bytes([b0, b1])
            assert termcols.decode_one(text, 0) == decode_at(text, 0), text


def test_every_three_byte_lead_with_every_second_byte_and_telling_third_bytes():
    for b0 in range(0xE0, 0x100):
        for b1 in range(256):
            for b2 in (0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF):
                text = bytes([b0, b1, b2])
                assert termcols.decode_one(text, 0) == decode_at(text, 0), text


def test_every_well_formed_character_agrees_with_the_codec():
    for o in range(0x110000):
        raw = chr(o).encode("utf-8", "surrogatepass")
        assert termcols.decode_one(raw, 0) == (o, len(raw))


@pytest.mark.parametrize("function", [termcols.decode_one, termcols.decode_one_right])
@pytest.mark.parametrize("text", ["abc", bytearray(b"abc"), memoryview(b"abc"), None, 5])
def test_only_bytes_are_read(function, text):
    with pytest.raises(TypeError):
        function(text, 0)


def test_a_str_is_refused_before_a_negative_pos_is_looked_at():
    with pytest.raises(TypeError):
        termcols.decode_one_right("abc", -1)


@pytest.mark.parametrize(
    "function, text, pos",
    [
        (termcols.decode_one, b"abc", 3),
        (termcols.decode_one, b"abc", -1),
        (termcols.decode_one, b"", 0),
        (termcols.decode_one, b"abc", 2**62),
        (termcols.decode_one, b"abc", -sys.maxsize - 1),
        (termcols.decode_one_right, b"abc", 3),
        (termcols.decode_one_right, b"", 0),
        (termcols.decode_one_right, b"\x80\x80", sys.maxsize),
    ],
)
def test_pos_outside_the_text(function, text, pos):
    error, message = outside_or_overflow(function.__name__, "pos", pos)
    with pytest.raises(error, match=message):
        function(text, pos)


@given(st.binary(min_size=1, max_size=12), st.data())
def test_forward_decoding_agrees_with_the_codec(text, data):
    pos = data.draw(st.integers(0, len(text) - 1))
    ord_, nxt = termcols.decode_one(text, pos)
    assert 0 <= ord_ <= 0x1FFFFF
    assert 1 <= nxt - pos <= 4 and nxt <= len(text)
    assert (ord_, nxt) == decode_at(text, pos)


@given(st.text(max_size=12), st.data())
def test_backward_agrees_with_the_codec_on_well_formed_text(text, data):
    if not text:
        return
    raw = text.encode("utf-8", "surrogatepass")
    k = data.draw(st.integers(0, len(text) - 1))
    first = len(text[:k].encode("utf-8", "surrogatepass"))
    last = first + len(text[k].encode("utf-8", "surrogatepass")) - 1
    for pos in range(first, last + 1):  # any byte of the character finds its lead byte
        assert termcols.decode_one_right(raw, pos) == (ord(text[k]), first - 1)


def lead_at_or_before(text, pos):
    """The nearest byte at or below pos that is no continuation byte, or None."""
    stripped = text[: pos + 1].rstrip(bytes(range(0x80, 0xC0)))
    return len(stripped) - 1 if stripped else None


@given(st.binary(max_size=10), st.integers(-3, 12))
def test_backward_decodes_forwards_from_the_nearest_lead_byte(text, pos):
    if pos >= len(text):
        with pytest.raises(IndexError, match=outside("decode_one_right", "pos")):
            termcols.decode_one_right(text, pos)
        return
    lead = lead_at_or_before(text, pos) if pos >= 0 else None
    expected = (63, 0) if lead is None else (decode_at(text, lead)[0], lead - 1)
    assert termcols.decode_one_right(text, pos) == expected
