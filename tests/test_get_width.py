"""Column width of one ordinal."""

import pytest
import termcols

from conftest import WIDTH_ROWS, width


@pytest.mark.parametrize(
    "ord_, width",
    [
        (14, 0),
        (15, 0),
        (0, 1),
        (10, 1),
        (13, 1),
        (16, 1),
        (126, 1),
        (127, 0),
        (159, 0),
        (160, 1),
        (4447, 2),
        (4448, 1),
        (55203, 2),
        (55204, 1),
        (65039, 1),
        (65040, 0),
        (710, 0),
        (711, 1),
        (712, 0),
        (12350, 2),
        (12351, 1),
        (12352, 2),
        (768, 0),
        (12441, 0),
        (4352, 2),
        (19968, 2),
        (44032, 2),
        (65281, 2),
        (128512, 2),
        (131072, 2),
        (55296, 1),
        (57343, 1),
        (262141, 2),
        (262142, 1),
        (1114109, 1),
        (1114110, 1),
        (1114111, 1),
        (2097151, 1),
        (-1, 1),
        (-2147483648, 1),
        (2147483647, 1),
    ],
)
def test_widths(ord_, width):
    assert termcols.get_width(ord_) == width


def test_rows_cover_the_range_without_gaps():
    assert WIDTH_ROWS[0][0] == 0 and WIDTH_ROWS[-1][1] == 0x10FFFD
    assert all(a[1] + 1 == b[0] and a[2] != b[2] for a, b in zip(WIDTH_ROWS, WIDTH_ROWS[1:]))


def test_every_unicode_ordinal_matches_the_table():
    # The native sweep covers all 2^32 ordinals; this checks the Python path end to end.
    expected = [1] * 0x110000
    for first, last, w in WIDTH_ROWS:
        expected[first : last + 1] = [w] * (last - first + 1)
    expected[14] = expected[15] = 0
    wrong = [o for o in range(0x110000) if termcols.get_width(o) != expected[o]]
    assert wrong == []


@pytest.mark.parametrize(
    "ordinal",
    [o for first, last, _ in WIDTH_ROWS for o in (first - 1, first, last, last + 1)]
    + [-(2**31), 2**31 - 1, 0x10FFFE, 0x1FFFFF],
)
def test_both_ends_of_every_row(ordinal):
    assert termcols.get_width(ordinal) == width(ordinal)


@pytest.mark.parametrize(
    "arg, error",
    [
        (2147483648, OverflowError),
        (-2147483649, OverflowError),
        (2**64, OverflowError),
        (1.5, TypeError),
        ("a", TypeError),
        (None, TypeError),
    ],
)
def test_argument_errors(arg, error):
    with pytest.raises(error):
        termcols.get_width(arg)


def test_argument_count():
    with pytest.raises(TypeError):
        termcols.get_width()
    with pytest.raises(TypeError):
        termcols.get_width(1, 2)


def test_index_objects_and_bools_are_integers():
    class Index:
        def __index__(self):
            return 0x4E00

    assert termcols.get_width(Index()) == 2
    assert termcols.get_width(True) == 1
