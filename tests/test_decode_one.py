"""UTF-8 decoding of one character, forwards and backwards."""
import pytest
import termcols
from hypothesis import given, strategies as st

import model
from conftest import BytesSub

FORWARD = [
    ("41", 0, (65, 1)), ("C3 A9", 0, (233, 2)), ("E2 82 AC", 0, (8364, 3)), ("F0 9F 98 80", 0, (128512, 4)),
    ("C3", 0, (63, 1)), ("E2 82", 0, (63, 1)), ("F0 9F 98", 0, (63, 1)),
    ("C0 80", 0, (63, 1)), ("C1 BF", 0, (63, 1)), ("E0 9F BF", 0, (63, 1)), ("E0 A0 80", 0, (2048, 3)),
    ("F0 8F BF BF", 0, (63, 1)), ("ED A0 80", 0, (55296, 3)), ("F4 8F BF BF", 0, (1114111, 4)),
    ("F4 90 80 80", 0, (1114112, 4)), ("F7 BF BF BF", 0, (2097151, 4)), ("F8 88 80 80 80", 0, (63, 1)),
    ("FF BF BF BF", 0, (63, 1)), ("80", 0, (63, 1)), ("E2 41 AC", 0, (63, 1)), ("C3 41", 0, (63, 1)),
    ("E2 82 AC", 1, (63, 2)), ("61 C3 A9", 1, (233, 3)),
    # A four-byte lead with a bad third byte: rejected as one byte.
    ("F0 9F 41 80", 0, (63, 1)),
]

BACKWARD = [
    ("E2 82 AC", 2, (8364, -1)), ("61 E2 82 AC", 3, (8364, 0)), ("61 62", 1, (98, 0)), ("61 62", 0, (97, -1)),
    ("E2 82 AC", 0, (8364, -1)), ("F0 9F 98 80", 1, (128512, -1)), ("C3 A9 A9", 2, (233, -1)),
    ("82 AC", 1, (63, 0)), ("61 62 63", -1, (63, 0)), ("", -5, (63, 0)), ("61 C3", 1, (63, 0)),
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


def test_every_one_and_two_byte_prefix():
    for b0 in range(256):
        assert termcols.decode_one(bytes([b0]), 0) == model.decode_one(bytes([b0]), 0)
        for b1 in range(256):
            text = bytes([b0, b1])
            assert termcols.decode_one(text, 0) == model.decode_one(text, 0), text


@pytest.mark.parametrize("function", [termcols.decode_one, termcols.decode_one_right])
@pytest.mark.parametrize("text", ["abc", bytearray(b"abc"), memoryview(b"abc"), None, 5])
def test_only_bytes_are_read(function, text):
    with pytest.raises(TypeError):
        function(text, 0)


def test_a_str_is_refused_before_a_negative_pos_is_looked_at():
    with pytest.raises(TypeError):
        termcols.decode_one_right("abc", -1)


@pytest.mark.parametrize("function, text, pos", [
    (termcols.decode_one, b"abc", 3), (termcols.decode_one, b"abc", -1), (termcols.decode_one, b"", 0),
    (termcols.decode_one, b"abc", 2**62), (termcols.decode_one, b"abc", -2**63),
    (termcols.decode_one_right, b"abc", 3), (termcols.decode_one_right, b"", 0),
    (termcols.decode_one_right, b"\x80\x80", 2**63 - 1),
])
def test_pos_outside_the_text(function, text, pos):
    with pytest.raises(IndexError, match=rf'^{function.__name__}: Argument "pos" is outside of string\.$'):
        function(text, pos)


@given(st.binary(min_size=1, max_size=12), st.data())
def test_forward_decoding_stays_in_range(text, data):
    pos = data.draw(st.integers(0, len(text) - 1))
    ord_, nxt = termcols.decode_one(text, pos)
    assert 0 <= ord_ <= 0x1FFFFF
    assert 1 <= nxt - pos <= 4 and nxt <= len(text)
    assert (ord_, nxt) == model.decode_one(text, pos)


@given(st.text(max_size=12), st.data())
def test_backward_agrees_with_forward_scan_on_well_formed_text(text, data):
    raw = text.encode("utf-8", "surrogatepass")
    starts, pos = [], 0
    while pos < len(raw):
        starts.append(pos)
        pos = termcols.decode_one(raw, pos)[1]
    if not starts:
        return
    k = data.draw(st.integers(0, len(starts) - 1))
    last = (starts[k + 1] if k + 1 < len(starts) else len(raw)) - 1
    assert termcols.decode_one_right(raw, last) == (termcols.decode_one(raw, starts[k])[0], starts[k] - 1)


@given(st.binary(max_size=10), st.integers(-3, 12))
def test_backward_matches_the_model(text, pos):
    try:
        expected = model.decode_one_right(text, pos)
    except IndexError:
        with pytest.raises(IndexError):
            termcols.decode_one_right(text, pos)
    else:
        assert termcols.decode_one_right(text, pos) == expected
