"""Every function under hostile arguments, in every byte-encoding mode.

Each call must return a value of the function's documented type or raise TypeError,
ValueError, IndexError or OverflowError (UnicodeEncodeError only where
within_double_byte or set_byte_encoding encodes a str holding a lone surrogate), or let a hostile
argument's own exception through unchanged. Never SystemError, never a crash, and the
mode is unchanged afterwards. Arguments equal to a plain value in disguise (an int
subclass, __index__, a str or bytes subclass) must give the plain value's answer.

The number of calls made is printed as "hostile calls: N" at the end of the run.
"""

import itertools
import platform
import re

import pytest
import termcols

from conftest import MODES, PARAMS

TEXT_FUNCTIONS = [name for name, params in PARAMS.items() if params[:1] == ("text",)]

MIXED_BYTES = b"a\xe4\xb8\xad\x93\xfa\x96\x7b\xf0\x9f\x98\x80"  # UTF-8, double-byte and 4-byte runs
MIXED_STR = "a\u65e5\U0001f600\u0301b"

# Calls that must succeed; the matrix replaces one argument of each at a time.
BASE_CALLS = {
    "get_width": [(0x4E00,)],
    "decode_one": [(MIXED_BYTES, 1)],
    "decode_one_right": [(MIXED_BYTES, 3)],
    "within_double_byte": [(MIXED_BYTES, 0, 5), ("\u65e5\u672c", 0, 4)],
    "is_wide_char": [(MIXED_BYTES, 1), (MIXED_STR, 1)],
    "move_prev_char": [(MIXED_BYTES, 0, 4), (MIXED_STR, 0, 2)],
    "move_next_char": [(MIXED_BYTES, 1, 12), (MIXED_STR, 1, 3)],
    "calc_width": [(MIXED_BYTES, 0, 12), (MIXED_STR, 1, 3)],
    "calc_text_pos": [(MIXED_BYTES, 0, 12, 3), (MIXED_STR, 0, 4, 3)],
}


class HostileError(Exception):
    """Raised by the hostile objects themselves; it must reach the caller as it is."""


class IntSub(int):
    pass


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class BadIndex:
    def __index__(self):
        raise HostileError("__index__")


class BadLen:
    def __len__(self):
        raise HostileError("__len__")


class StrSub(str):
    pass


class BytesSub(bytes):
    pass


class LyingStr(str):
    """Claims far more units than it holds: a length taken from len() would overrun."""

    def __len__(self):
        return 10**6


class LyingBytes(bytes):
    def __len__(self):
        return 10**6


class BadLenStr(str):
    def __len__(self):
        raise HostileError("__len__")


class BadLenBytes(bytes):
    def __len__(self):
        raise HostileError("__len__")


# (value, the plain value it must behave as, or None)
HOSTILE_INTS = [
    (None, None),
    (1.5, None),
    (float("nan"), None),
    (float("inf"), None),
    (-0.0, None),
    (1 + 2j, None),
    ("1", None),
    (b"1", None),
    ([1], None),
    (BadIndex(), None),
    (Index(2**64), None),
    (True, 1),
    (False, 0),
    (IntSub(2), 2),
    (Index(1), 1),
    (Index(-1), -1),
    (0, None),
    (-1, None),
    (2**31 - 1, None),
    (2**31, None),
    (-(2**31), None),
    (-(2**31) - 1, None),
    (2**63 - 1, None),
    (2**63, None),
    (-(2**63), None),
    (-(2**63) - 1, None),
    (2**64, None),
    (10**100, None),
    (-(10**100), None),
]

MILLION = 10**6
HOSTILE_TEXTS = [
    (None, None),
    (5, None),
    (1.5, None),
    (True, None),
    ([1, 2], None),
    (BadLen(), None),
    (bytearray(b"a\xe4\xb8\xad"), None),
    (memoryview(b"a\xe4\xb8\xad"), None),
    (memoryview(bytearray(b"ab")), None),
    (StrSub(MIXED_STR), MIXED_STR),
    (BytesSub(MIXED_BYTES), MIXED_BYTES),
    (LyingStr(MIXED_STR), MIXED_STR),
    (LyingBytes(MIXED_BYTES), MIXED_BYTES),
    (BadLenStr(MIXED_STR), MIXED_STR),
    (BadLenBytes(MIXED_BYTES), MIXED_BYTES),
    ("a\x00b", None),
    (b"a\x00b", None),
    ("\ud800", None),
    ("a\udfffb", None),
    ("\udc00\ud800", None),
    ("\ud83d", None),
    ("", None),
    (b"", None),
    ("\U0001f600\U0010ffff\x80", None),
    (b"\xf7\xbf\xbf\xbf\xff\xc0", None),
]
# Long runs that make every walk and look-back as long as it can be.
MILLION_TEXTS = [
    "a" * MILLION,
    "\u65e5" * MILLION,
    "\U0001f600" * (MILLION // 2),
    b"\x80" * MILLION,
    b"\xb0" * MILLION,
    b"\xe6\x97\xa5" * (MILLION // 3),
]

INDEX_MESSAGE = re.compile(r'(\w+): Argument "(\w+)" is (?:outside of string|before "line_start")\.')
ALLOWED = (TypeError, ValueError, IndexError, OverflowError)
STR_CONVERTING = ("within_double_byte", "set_byte_encoding")  # take a str as UTF-8 bytes


def is_documented_result(name, result, args):
    def is_int(x):
        return type(x) is int

    def is_pair(x):
        return type(x) is tuple and len(x) == 2 and all(map(is_int, x))

    if name == "get_byte_encoding":
        return result in MODES
    if name == "set_byte_encoding":
        return result is None
    if name in ("get_width", "within_double_byte"):
        return is_int(result) and result in (0, 1, 2)
    if name in ("decode_one", "decode_one_right"):
        return is_pair(result) and 0 <= result[0] <= 0x1FFFFF
    if name == "is_wide_char":
        return result is True or result is False
    if name == "calc_text_pos":
        return is_pair(result)
    return is_int(result)


class Prober:
    """Makes one call, checks its outcome against the rules above, and counts it."""

    def __init__(self):
        self.calls = 0

    def __call__(self, name, *args, **kwargs):
        self.calls += 1
        mode = termcols.get_byte_encoding()
        try:
            result = getattr(termcols, name)(*args, **kwargs)
        except HostileError:
            assert termcols.get_byte_encoding() == mode
            return ("raised", HostileError)
        except ALLOWED as e:
            assert termcols.get_byte_encoding() == mode, f"{name}{args!r} changed the mode and failed"
            if isinstance(e, UnicodeError):  # only from the interpreter's str to UTF-8 conversion
                assert name in STR_CONVERTING and isinstance(e, UnicodeEncodeError), (name, args, e)
            if type(e) is IndexError:
                match = INDEX_MESSAGE.fullmatch(str(e))
                assert match, f"{name}: unexpected IndexError message {e}"
                assert match[1] == ("is_wide_char" if name == "within_double_byte" else name)
                assert match[2] in PARAMS[name]
            return ("raised", type(e))  # messages may name the argument's type
        assert is_documented_result(name, result, args), f"{name}{args!r} gave {result!r}"
        if name == "set_byte_encoding":
            assert termcols.get_byte_encoding() == args[0]
        else:
            assert termcols.get_byte_encoding() == mode, f"{name}{args!r} changed the mode"
        return ("returned", result)


@pytest.fixture(scope="module")
def probe(summary_line):
    prober = Prober()
    yield prober
    summary_line(f"hostile calls: {prober.calls}")


def short(value):
    text = repr(value)
    return text if len(text) < 40 else text[:37] + "..."


def replaced(args, position, value):
    return args[:position] + (value,) + args[position + 1 :]


@pytest.mark.parametrize("name", list(BASE_CALLS))
def test_hostile_integer_arguments(probe, mode, name):
    for base in BASE_CALLS[name]:
        assert probe(name, *base)[0] == "returned", f"{name}{short(base)} must succeed"
        for position in range(len(base)):
            if PARAMS[name][position] == "text":
                continue
            for value, plain in HOSTILE_INTS:
                got = probe(name, *replaced(base, position, value))
                if plain is not None:
                    assert got == probe(name, *replaced(base, position, plain)), (name, base, position, value)


def len_raised_crossing_over(text, got):
    """PyPy's C-API layer calls a str or bytes subclass's __len__ to hand it over to C, so
    the hostile __len__ raises before the module sees the text."""
    return (
        platform.python_implementation() == "PyPy"
        and isinstance(text, (BadLenStr, BadLenBytes))
        and got == ("raised", HostileError)
    )


def offset_choices(length, size):
    """Offsets at and just around both ends of a text of this length."""
    if size > 1000:
        return [0, length - 1, length, length + 1]
    return [-1, 0, 1, length - 1, length, length + 1, 2**31 - 1]


@pytest.mark.parametrize("name", TEXT_FUNCTIONS)
def test_hostile_texts(probe, mode, name):
    arity = len(PARAMS[name])
    for text, plain in HOSTILE_TEXTS:
        try:
            length = len(text)
        except (TypeError, HostileError):
            length = 2
        length = min(length, 64)  # a lying length still names offsets near the real text
        choices = offset_choices(length, length)
        for offsets in itertools.product(choices, repeat=arity - 1):
            got = probe(name, text, *offsets)
            if plain is not None and not len_raised_crossing_over(text, got):
                assert got == probe(name, plain, *offsets), (name, short(text), offsets)
        if name == "calc_width":
            probe(name, text)
            probe(name, text, 0)


@pytest.mark.parametrize("name", TEXT_FUNCTIONS)
def test_million_unit_texts(probe, mode, name):
    arity = len(PARAMS[name])
    for text in MILLION_TEXTS:
        n = len(text)
        for offsets in itertools.product(offset_choices(n, n), repeat=arity - 1):
            probe(name, text, *offsets)
        # The longest walks: the whole text, and a column search that never stops early.
        if name == "calc_width":
            assert probe(name, text)[0] == "returned"
        if name == "calc_text_pos":
            assert probe(name, text, 0, n, 2**31 - 1)[0] == "returned"
        if name == "within_double_byte" and isinstance(text, bytes):
            assert probe(name, text, 0, n - 1)[0] == "returned"


HOSTILE_ENCODINGS = [
    None,
    5,
    b"utf8",
    bytearray(b"wide"),
    memoryview(b"narrow"),
    "UTF8",
    "utf-8",
    "utf8 ",
    " utf8",
    "",
    "utf8\x00",
    "wide\x00junk",
    "\ud800",
    "narrow" * 1000,
    StrSub("wide"),
    BadLenStr("narrow"),
    BadIndex(),
]


def test_hostile_encodings(probe, mode):
    for value in HOSTILE_ENCODINGS:
        probe("set_byte_encoding", value)
        termcols.set_byte_encoding(mode)
    # A failed call after a successful one leaves the successful one's mode.
    for value in HOSTILE_ENCODINGS:
        probe("set_byte_encoding", "narrow")
        got = probe("set_byte_encoding", value)
        if got[0] == "raised":
            assert termcols.get_byte_encoding() == "narrow"
    termcols.set_byte_encoding(mode)


def valid_counts(name):
    return {1, 2, 3} if name == "calc_width" else {len(PARAMS[name])}


@pytest.mark.parametrize("name", list(PARAMS))
def test_wrong_argument_counts(probe, mode, name):
    base = (BASE_CALLS.get(name) or [(mode,)] if PARAMS[name] else [()])[0]
    padded = base + (0,) * 6
    for count in range(7):
        if count in valid_counts(name):
            continue
        got = probe(name, *padded[:count])
        assert got[:2] == ("raised", TypeError), (name, count, got)


@pytest.mark.parametrize("name", list(PARAMS))
def test_keyword_arguments(probe, mode, name):
    params = PARAMS[name]
    base = (BASE_CALLS.get(name) or [(mode,)] if params else [()])[0]
    attempts = [{"bogus": 1}]
    if params:
        attempts.append({params[-1]: base[-1]})
        attempts.append(dict(zip(params, base)))
    for kwargs in attempts:
        positional = base[: len(base) - len(kwargs)] if set(kwargs) <= set(params) else base
        got = probe(name, *positional, **kwargs)
        assert got[:2] == ("raised", TypeError), (name, kwargs, got)
