"""The block-at-a-time walks against plain oracles: long runs of one kind of character
(whole chunks of 8 or 16 units), broken by characters of other widths, in every str
storage kind and in UTF-8 bytes, over ranges that start and end at every alignment."""

import termcols
from hypothesis import given, strategies as st

from conftest import WIDTH_ROWS, decode_at, expected_text_pos, expected_width, str_units, width

# Families whose runs fill whole chunks: ASCII, the zero-width bytes, latin-1, marks
# and other narrow scripts, wide ranges, astral characters, and the neighbours of
# every row bound.
BOUNDS = [
    b + d for _, b, _ in WIDTH_ROWS for d in (-1, 0, 1) if 0 <= b + d <= 0x10FFFF and not 0xD800 <= b + d <= 0xDFFF
]
FAMILIES = [
    "The quick brown fox 0123456789",
    "\x0e\x0f\x7f\x01\x1b",
    "\x80\x85\x9f\xa0\xe9\xff",
    "e\u0301a\u0308o\u0483\u05d0\u0915\u10fb\u10fc",
    "\u4e00\u65e5\u672c\u8a9e\uac00\ud7a3\u3000\uff01",
    "\u1100\u115f\u2329\u232a\u3099\u303f\ufe10\ufe6b\uffe6",
    "\U0001f600\U00020000\U0003fffd\U0003fffe\U0010fffd",
    "".join(chr(o) for o in BOUNDS),
]

# Up to a row bound and one past it: a chunk of these is one row but for its last unit.
NEAR_BOUNDS = [
    "".join(chr(o) for o in range(b - 6, b + 2)) for _, b, _ in WIDTH_ROWS[:-1] if not 0xD800 <= b + 1 <= 0xDFFF
]
RUN = st.tuples(st.sampled_from(FAMILIES + NEAR_BOUNDS), st.integers(0, 1000), st.integers(1, 40))


def build(runs):
    """Runs of one family each, cycling through it from a random point."""
    out = []
    for family, at, n in runs:
        if n % 3 == 0:
            out.append(family[at % len(family)] * n)  # one character repeated: one row throughout
        else:
            out.append("".join(family[(at + i) % len(family)] for i in range(n)))
    return "".join(out)


# A last character that sets the storage kind of an otherwise narrower text.
WIDEST = st.sampled_from(["", "\xff", "\u0100", "\u4e00", "\U0001f600"])
TEXTS = st.builds(lambda runs, widest: build(runs) + widest, st.lists(RUN, max_size=12), WIDEST)
ALIGN = st.integers(0, 31)


def units_of(text):
    return str_units(text)


def reached_columns(widths, start, end):
    """Every column that the walk from start reaches before end."""
    cols, col = [], 0
    for w in widths[start:end]:
        col += w
        cols.append(col)
    return cols


@given(TEXTS, ALIGN, ALIGN)
def test_str_width_over_every_alignment(text, lead, tail):
    n = len(units_of(text))
    end = max(n - tail, 1)
    assert termcols.calc_width(text, lead, end) == expected_width(text, lead, end)


@given(TEXTS, ALIGN, ALIGN, st.data())
def test_str_column_search_stops_where_the_plain_walk_does(text, lead, tail, data):
    units = units_of(text)
    end = len(units) - tail
    cols = reached_columns([width(u) for u in units], lead, end) or [0]
    # Exactly a reached column (marks after it are taken), one short of it (a wide
    # character is left), or anywhere.
    pref = data.draw(
        st.one_of(st.sampled_from(cols), st.sampled_from(cols).map(lambda c: c - 1), st.integers(0, cols[-1] + 2))
    )
    assert termcols.calc_text_pos(text, lead, end, pref) == expected_text_pos(text, lead, end, pref)


MALFORMED = st.sampled_from(
    [
        b"\x80",
        b"\xbf",
        b"\xc0\x80",
        b"\xe4\xb8",
        b"\xed\xa0\x80",
        b"\xf0\x9f\x98",
        b"\xf4\x90\x80\x80",
        b"\xf8",
        b"\xff",
        b"\xe4A",
    ]
)
BYTE_TEXTS = st.builds(
    lambda runs, bad: b"".join(part for pair in zip(runs, bad + [b""] * len(runs)) for part in pair),
    st.lists(st.lists(RUN, max_size=3).map(lambda r: build(r).encode("utf-8")), max_size=6),
    st.lists(MALFORMED, max_size=6),
)


@given(BYTE_TEXTS, ALIGN, ALIGN, st.data())
def test_utf8_walks_over_every_alignment(data_bytes, lead, tail, data):
    end = max(len(data_bytes) - tail, 1)
    assert termcols.calc_width(data_bytes, lead, end) == expected_width(data_bytes, lead, end)
    col, pos, cols = 0, lead, [0]
    while pos < min(end, len(data_bytes)):
        o, pos = decode_at(data_bytes, pos)
        col += width(o)
        cols.append(col)
    pref = data.draw(
        st.one_of(st.sampled_from(cols), st.sampled_from(cols).map(lambda c: c - 1), st.integers(0, col + 2))
    )
    assert termcols.calc_text_pos(data_bytes, lead, end, pref) == expected_text_pos(data_bytes, lead, end, pref)


# Low-plane runs past the 32767 chunks that the 16-bit lane counters hold before they
# are summed, in 2- and 4-byte storage; the 4-byte one ends on an astral character.
LONG_LOW_PLANE = "e\u0301a\u0308 x\x7fo\u0483\u10fb\u02c6" * 30000


def test_long_low_plane_runs():
    for text in (LONG_LOW_PLANE, LONG_LOW_PLANE + "\U0001f600"):
        n = len(units_of(text))
        for start, end in ((0, n), (1, n - 1), (5, 8 * 32767 + 3)):
            assert termcols.calc_width(text, start, end) == expected_width(text, start, end)
