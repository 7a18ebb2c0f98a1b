"""The five text routines against the plain model, on random texts and offsets."""
import pytest
import termcols
from hypothesis import given, strategies as st

import model
from conftest import UTF16

# Characters that change a width: controls 14/15/127, C1 controls, combining marks,
# latin-1, CJK and other wide ranges, surrogates, astral characters.
CHARS = st.one_of(
    st.sampled_from("\x00\x0e\x0f\x1b\x7f\x80\x9f\xa0éa \u0301\u0483\u1100\u115f\u1160\u2329\u3000\u303f"
                    "\u3099\u4e00\ud7a3\ud800\udfff\ufe10\uff01\uffe6\U0001F600\U0003FFFD\U0003FFFE\U0010FFFF"),
    st.characters(min_codepoint=0, max_codepoint=0x10FFFF),
)
TEXTS = st.text(CHARS, max_size=24)
ASCII_TEXTS = st.text(st.sampled_from("ab \x0e\x0f\x7f\x01"), max_size=70)
HIGH_BYTES = st.lists(st.sampled_from([0x41, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0xA0, 0xBF, 0xC0, 0xC3, 0xE2, 0xE6,
                                       0xF0, 0xF4, 0xF8, 0xFF]), max_size=24).map(bytes)
BYTE_TEXTS = st.one_of(st.binary(max_size=24), HIGH_BYTES,
                       TEXTS.map(lambda t: t.encode("utf-8", "surrogatepass")))
OFFSETS = st.integers(-3, 30)
COLUMNS = st.integers(-2, 40)


def outcome(function, *args):
    try:
        return function(*args)
    except IndexError:
        return IndexError


def units_of(text):
    return len(model.str_units(text, UTF16)) if isinstance(text, str) else len(text)


@given(st.one_of(TEXTS, ASCII_TEXTS, BYTE_TEXTS), st.sampled_from(model.MODES), OFFSETS, OFFSETS)
def test_calc_width(text, mode, start, end):
    termcols.set_byte_encoding(mode)
    assert outcome(termcols.calc_width, text, start, end) == \
        outcome(model.calc_width, text, start, end, mode, UTF16)


@given(st.one_of(TEXTS, ASCII_TEXTS, BYTE_TEXTS), st.sampled_from(model.MODES), OFFSETS, OFFSETS, COLUMNS)
def test_calc_text_pos(text, mode, start, end, pref_col):
    termcols.set_byte_encoding(mode)
    assert outcome(termcols.calc_text_pos, text, start, end, pref_col) == \
        outcome(model.calc_text_pos, text, start, end, pref_col, mode, UTF16)


@given(st.one_of(TEXTS, BYTE_TEXTS), st.sampled_from(model.MODES), OFFSETS)
def test_is_wide_char(text, mode, offs):
    termcols.set_byte_encoding(mode)
    assert outcome(termcols.is_wide_char, text, offs) == outcome(model.is_wide_char, text, offs, mode, UTF16)


@given(st.one_of(TEXTS, BYTE_TEXTS), st.sampled_from(model.MODES), OFFSETS, OFFSETS)
def test_stepping(text, mode, start, end):
    termcols.set_byte_encoding(mode)
    assert outcome(termcols.move_next_char, text, start, end) == outcome(model.move_next_char, text, start, end, mode)
    assert outcome(termcols.move_prev_char, text, start, end) == outcome(model.move_prev_char, text, start, end, mode)


@given(st.one_of(TEXTS, BYTE_TEXTS), st.sampled_from(model.MODES), st.data())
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
    alone = ([termcols.calc_width(text)] + [termcols.calc_text_pos(text, 0, n, c) for c in range(2 * n + 1)]
             + [termcols.is_wide_char(text, i) for i in range(n)])
    for prefix in KIND_PREFIXES:
        held, k = prefix + text, units_of(prefix)
        shifted = [termcols.calc_width(held, k)]
        shifted += [(p - k, c) for p, c in (termcols.calc_text_pos(held, k, k + n, c) for c in range(2 * n + 1))]
        shifted += [termcols.is_wide_char(held, k + i) for i in range(n)]
        assert shifted == alone, prefix


@given(TEXTS, OFFSETS, OFFSETS)
def test_str_results_ignore_the_mode(text, start, end):
    results = []
    for mode in model.MODES:
        termcols.set_byte_encoding(mode)
        results.append((outcome(termcols.calc_width, text, start, end),
                        outcome(termcols.calc_text_pos, text, start, end, 5),
                        outcome(termcols.is_wide_char, text, start),
                        termcols.move_next_char(text, start, end), termcols.move_prev_char(text, start, end)))
    assert results[0] == results[1] == results[2]


def test_no_call_changes_the_mode(mode):
    for call in (lambda: termcols.calc_width(b"\xe4\xb8\xad"), lambda: termcols.calc_text_pos(b"ab", 0, 2, 1),
                 lambda: termcols.is_wide_char(b"\x81", 0), lambda: termcols.move_next_char(b"ab", 0, 2),
                 lambda: termcols.move_prev_char(b"ab", 0, 2), lambda: termcols.decode_one(b"a", 0),
                 lambda: termcols.within_double_byte(b"a", 0, 0), lambda: termcols.get_width(1)):
        call()
        assert termcols.get_byte_encoding() == mode
