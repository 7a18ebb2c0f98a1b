"""The five text routines against independent oracles, on random texts and offsets:
sums of single-character widths, a brute-force column search, a regular expression
for the UTF-8 step and a forward pairing for double-byte text."""

import re

import pytest
import termcols
from hypothesis import given, strategies as st

from conftest import (
    MODES,
    decode_at,
    double_byte_classes,
    expected_text_pos,
    expected_width,
    outside,
    str_units,
    units_of,
    width,
)

# Characters that change a width: controls 14/15/127, C1 controls, combining marks,
# latin-1, CJK and other wide ranges, surrogates, astral characters.
CHARS = st.one_of(
    st.sampled_from(
        "\x00\x0e\x0f\x1b\x7f\x80\x9f\xa0éa \u0301\u0483\u1100\u115f\u1160\u2329\u3000\u303f"
        "\u3099\u4e00\ud7a3\ud800\udfff\ufe10\uff01\uffe6\U0001f600\U0003fffd\U0003fffe\U0010ffff"
    ),
    st.characters(min_codepoint=0, max_codepoint=0x10FFFF),
)
TEXTS = st.text(CHARS, max_size=24)
ASCII_TEXTS = st.text(st.sampled_from("ab \x0e\x0f\x7f\x01"), max_size=70)
HIGH_BYTES = st.lists(
    st.sampled_from([0x41, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0xA0, 0xBF, 0xC0, 0xC3, 0xE2, 0xE6, 0xF0, 0xF4, 0xF8, 0xFF]),
    max_size=24,
).map(bytes)
BYTE_TEXTS = st.one_of(st.binary(max_size=24), HIGH_BYTES, TEXTS.map(lambda t: t.encode("utf-8", "surrogatepass")))
OFFSETS = st.integers(-3, 30)
COLUMNS = st.integers(-2, 40)


def outcome(function, *args):
    try:
        return function(*args)
    except IndexError:
        return IndexError


# Offsets inside the text and a little past its end, where walks end at the end.
def in_text_offsets(text):
    return st.integers(0, units_of(text) + 2)


CONTINUATION_RUN = re.compile(rb"[\x80-\xbf]*")


def expected_next(text, start, end, mode):
    if isinstance(text, str) or mode == "narrow":
        return start + 1
    if mode == "wide":
        return start + 2 if text[start] >= 0x80 else start + 1
    return CONTINUATION_RUN.match(text, start + 1, max(start + 1, min(end, len(text)))).end()


def expected_prev(text, start, end, mode):
    if isinstance(text, str) or mode == "narrow":
        return end - 1
    if mode == "wide":
        return end - 2 if double_byte_classes(text, start)[end - 1] == 2 else end - 1
    between = text[start + 1 : end]
    kept = between.rstrip(bytes(range(0x80, 0xC0)))
    return start if not kept else start + len(kept)


def expected_wide(text, offs, mode):
    if isinstance(text, str):
        return width(str_units(text)[offs]) == 2
    if mode == "narrow":
        return False
    if mode == "wide":
        return text[offs] >= 0x80
    return width(decode_at(text, offs)[0]) == 2


ANY_TEXT = st.one_of(TEXTS, ASCII_TEXTS, BYTE_TEXTS)


@given(ANY_TEXT, st.sampled_from(MODES), st.data())
def test_calc_width_is_the_sum_of_character_widths(text, mode, data):
    termcols.set_byte_encoding(mode)
    start = data.draw(in_text_offsets(text))
    end = data.draw(st.integers(-2, units_of(text) + 3))
    assert termcols.calc_width(text, start, end) == expected_width(text, start, end, mode)
    assert termcols.calc_width(text, start) == expected_width(text, start, 0, mode)


@given(ANY_TEXT, st.sampled_from(MODES), st.data(), COLUMNS)
def test_calc_text_pos_is_the_best_end_position(text, mode, data, pref_col):
    termcols.set_byte_encoding(mode)
    start = data.draw(in_text_offsets(text))
    end = data.draw(st.integers(start, units_of(text) + 3))
    if isinstance(text, bytes) and mode == "wide" and pref_col < 0:
        pref_col = 0  # a candidate before the line start: see the table tests
    assert termcols.calc_text_pos(text, start, end, pref_col) == expected_text_pos(text, start, end, pref_col, mode)


@given(st.one_of(TEXTS, BYTE_TEXTS), st.sampled_from(MODES), st.data())
def test_is_wide_char(text, mode, data):
    termcols.set_byte_encoding(mode)
    offs = data.draw(st.integers(-2, units_of(text) + 2))
    if 0 <= offs < units_of(text):
        assert termcols.is_wide_char(text, offs) is expected_wide(text, offs, mode)
    elif isinstance(text, bytes) and mode == "narrow":
        assert termcols.is_wide_char(text, offs) is False  # nothing is read
    else:
        with pytest.raises(IndexError, match=outside("is_wide_char", "offs")):
            termcols.is_wide_char(text, offs)


@given(st.one_of(TEXTS, BYTE_TEXTS), st.sampled_from(MODES), st.data())
def test_stepping(text, mode, data):
    termcols.set_byte_encoding(mode)
    n = units_of(text)
    if n == 0:
        return
    start = data.draw(st.integers(0, n - 1))
    end = data.draw(st.integers(start + 1, n))
    assert termcols.move_next_char(text, start, end) == expected_next(text, start, end, mode)
    assert termcols.move_prev_char(text, start, end) == expected_prev(text, start, end, mode)


@given(TEXTS)
def test_utf8_steps_are_the_codecs_character_boundaries(text):
    raw = text.encode("utf-8", "surrogatepass")
    bounds = [0]
    for c in text:
        bounds.append(bounds[-1] + len(c.encode("utf-8", "surrogatepass")))
    for a, b in zip(bounds, bounds[1:]):
        assert termcols.move_next_char(raw, a, len(raw)) == b
        assert termcols.move_prev_char(raw, 0, b) == a
    assert termcols.calc_width(raw) == sum(width(ord(c)) for c in text)


@given(st.one_of(TEXTS, BYTE_TEXTS), st.sampled_from(MODES), st.data())
def test_in_range_invariants(text, mode, data):
    termcols.set_byte_encoding(mode)
    n = units_of(text)
    if n == 0:
        return
    start = data.draw(st.integers(0, n - 1))
    end = data.draw(st.integers(start + 1, n))
    pref_col = data.draw(st.integers(0, 3 * n))
    pos, col = termcols.calc_text_pos(text, start, end, pref_col)
    assert 0 <= col <= pref_col
    assert termcols.move_next_char(text, start, end) > start
    assert termcols.move_prev_char(text, start, end) < end
    assert termcols.is_wide_char(text, start) in (True, False)
    # A width splits at a character boundary: the position that the column search reaches.
    if pos < end and not (isinstance(text, bytes) and mode != "utf8"):
        assert termcols.calc_width(text, start, end) == col + termcols.calc_width(text, pos, end)


# One character of each storage kind: the text after it is held in 1 (not ASCII),
# 2 or 4 bytes a character.
KIND_PREFIXES = ["\xe9", "\u0100", "\U00010000"]


@given(TEXTS)
def test_storage_kind_does_not_change_results(text):
    n = units_of(text)
    alone = (
        [termcols.calc_width(text)]
        + [termcols.calc_text_pos(text, 0, n, c) for c in range(2 * n + 1)]
        + [termcols.is_wide_char(text, i) for i in range(n)]
    )
    for prefix in KIND_PREFIXES:
        held, k = prefix + text, units_of(prefix)
        shifted = [termcols.calc_width(held, k)]
        shifted += [(p - k, c) for p, c in (termcols.calc_text_pos(held, k, k + n, c) for c in range(2 * n + 1))]
        shifted += [termcols.is_wide_char(held, k + i) for i in range(n)]
        assert shifted == alone, prefix


@given(TEXTS, OFFSETS, OFFSETS)
def test_str_results_ignore_the_mode(text, start, end):
    results = []
    for mode in MODES:
        termcols.set_byte_encoding(mode)
        results.append(
            (
                outcome(termcols.calc_width, text, start, end),
                outcome(termcols.calc_text_pos, text, start, end, 5),
                outcome(termcols.is_wide_char, text, start),
                termcols.move_next_char(text, start, end),
                termcols.move_prev_char(text, start, end),
            )
        )
    assert results[0] == results[1] == results[2]


def test_no_call_changes_the_mode(mode):
    for call in (
        lambda: termcols.calc_width(b"\xe4\xb8\xad"),
        lambda: termcols.calc_text_pos(b"ab", 0, 2, 1),
        lambda: termcols.is_wide_char(b"\x81", 0),
        lambda: termcols.move_next_char(b"ab", 0, 2),
        lambda: termcols.move_prev_char(b"ab", 0, 2),
        lambda: termcols.decode_one(b"a", 0),
        lambda: termcols.within_double_byte(b"a", 0, 0),
        lambda: termcols.get_width(1),
    ):
        call()
        assert termcols.get_byte_encoding() == mode
