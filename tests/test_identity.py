"""Argument handling is the interpreter's own: every termcols function against a twin
(tests/identity) that parses the same arguments with PyArg_ParseTuple and the
function's format. For every argument shape both raise the same exception with the
same message, or both get through the parser; they issue the same warnings and call
the same __index__ methods in the same order. What termcols raises after a successful
parse (its own IndexError, TypeError and ValueError) is its own business."""

import array
import ctypes
import itertools
import mmap
import re
import subprocess
import sys
import textwrap
import warnings

import pytest
import termcols

from conftest import CPYTHON_JOB, PARAMS, runs_in

sys.path.insert(0, __file__.rsplit("/", 1)[0] + "/identity")
import build as identity_build  # noqa: E402


UTF8 = b"a\xe4\xb8\xad"
BASE_CALLS = {
    "get_byte_encoding": [()],
    "set_byte_encoding": [("utf8",)],
    "get_width": [(0x4E00,)],
    "decode_one": [(UTF8, 1)],
    "decode_one_right": [(UTF8, 3)],
    "within_double_byte": [(b"\x93\xfa\x96\x7b", 0, 3), ("\u65e5\u672c", 0, 4)],
    "is_wide_char": [("a\u65e5", 1), (UTF8, 1)],
    "move_prev_char": [(UTF8, 0, 4), ("a\u65e5", 0, 2)],
    "move_next_char": [(UTF8, 1, 4), ("a\u65e5", 0, 2)],
    "calc_width": [("a\u65e5",), ("a\u65e5", 1), ("a\u65e5", 0, 2), (UTF8, 0, 4)],
    "calc_text_pos": [("a\u65e5b", 0, 3, 2), (UTF8, 0, 4, 2)],
}

LOG = []


class HostileError(Exception):
    pass


class IntSub(int):
    pass


class Index:
    """Converts to value, and says so in LOG."""

    def __init__(self, value, tag="index"):
        self.value, self.tag = value, tag

    def __index__(self):
        LOG.append(self.tag)
        return self.value

    def __repr__(self):
        return f"Index({self.value!r}, {self.tag!r})"


class RaisingIndex(Index):
    def __index__(self):
        LOG.append(self.tag)
        raise HostileError(self.tag)


class IndexOnInt(int):
    """An int already: the parser reads it without calling __index__."""

    def __index__(self):
        LOG.append("IndexOnInt")
        return 7


class IntOnly:
    def __int__(self):
        LOG.append("__int__")
        return 2


class FloatSub(float):
    pass


def hostile_ints(plain, tag):
    return [
        IntSub(plain),
        True,
        False,
        Index(plain, tag),
        Index(-1, tag),
        Index(2**64, tag),
        Index(True, tag),
        Index(IntSub(plain), tag),
        Index(1.5, tag),
        RaisingIndex(0, tag),
        IndexOnInt(plain),
        IntOnly(),
        1.5,
        FloatSub(2.0),
        float("nan"),
        1j,
        "1",
        b"1",
        None,
        [1],
        0,
        -1,
        2**31 - 1,
        2**31,
        -(2**31),
        -(2**31) - 1,
        2**63 - 1,
        2**63,
        -(2**63),
        -(2**63) - 1,
        2**64,
        10**100,
    ]


class StrSub(str):
    pass


class BytesSub(bytes):
    pass


TEXTS = [
    "ab\u65e5",
    b"a\xe4\xb8\xad",
    StrSub("ab"),
    BytesSub(b"ab"),
    "",
    b"",
    "a\x00b",
    "\ud800",
    bytearray(b"ab"),
    memoryview(b"ab"),
    array.array("b", b"ab"),
    mmap.mmap(-1, 4),
    None,
    5,
    1.5,
    Index(0, "text"),
    [b"a"],
]
ENCODINGS = [
    "utf8",
    "wide",
    "narrow",
    "UTF8",
    "",
    "utf8\x00",
    "\ud800",
    StrSub("wide"),
    b"utf8",
    bytearray(b"utf8"),
    None,
    5,
    Index(0, "encoding"),
]


@pytest.fixture(scope="module")
def twin(tmp_path_factory):
    return identity_build.build(str(tmp_path_factory.mktemp("identity")))


def run(function, args, kwargs=None):
    """The outcome of one call: its result or exception, the __index__ calls it made, its warnings."""
    LOG.clear()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            outcome = ("returned", function(*args, **(kwargs or {})))
        except Exception as e:  # noqa: BLE001 - every exception is compared
            outcome = ("raised", type(e), str(e))
    return outcome, list(LOG), [(w.category, str(w.message)) for w in caught]


INDEX_MESSAGE = re.compile(r'(\w+): Argument "(\w+)" is (?:outside of string|before "line_start")\.')
OWN_TYPE_ERRORS = re.compile(
    r'Neither unicode nor string\.|is_wide_char: Argument "text" is not a string\.'
    r"|expected bytes, \S+ found"
)


def is_own_error(name, outcome):
    """An exception that termcols raises after its arguments have been parsed."""
    _, kind, message = outcome
    if kind is IndexError:
        return INDEX_MESSAGE.fullmatch(message) is not None
    if kind is TypeError:
        return OWN_TYPE_ERRORS.fullmatch(message) is not None
    if kind is ValueError:
        return name == "set_byte_encoding" and message == "Unknown encoding."
    # calc_width too where the width of a range of bytes does not fit in a 32-bit offset.
    return kind is OverflowError and name in ("move_next_char", "move_prev_char", "calc_text_pos", "calc_width")


def compare(twin, name, args, kwargs=None):
    mode = termcols.get_byte_encoding()
    theirs = run(getattr(twin, name), args, kwargs)
    ours = run(getattr(termcols, name), args, kwargs)
    termcols.set_byte_encoding(mode)
    where = f"{name}(*{args!r}, **{kwargs!r})"
    assert ours[1:] == theirs[1:], f"{where}: __index__ calls or warnings differ"
    if theirs[0][0] == "raised":
        assert ours[0] == theirs[0], where
    elif ours[0][0] == "raised":
        assert is_own_error(name, ours[0]), f"{where}: {ours[0]}"
    elif name != "set_byte_encoding":
        # What the parser delivered gives the same answer as the argument it came from.
        parsed = theirs[0][1]
        if name == "within_double_byte":
            parsed = (args[0],) + parsed[1:]
        assert run(getattr(termcols, name), parsed)[0] == ours[0], where


def int_positions(name):
    return [i for i, p in enumerate(PARAMS[name]) if p not in ("text", "encoding")]


def replaced(args, position, value):
    return args[:position] + (value,) + args[position + 1 :]


@pytest.mark.parametrize("name", [n for n in PARAMS if int_positions(n)])
def test_hostile_integers(twin, name, mode):
    for base in BASE_CALLS[name]:
        compare(twin, name, base)
        for position in int_positions(name):
            if position >= len(base):
                continue
            for value in hostile_ints(base[position], PARAMS[name][position]):
                compare(twin, name, replaced(base, position, value))


@pytest.mark.parametrize("name", [n for n in PARAMS if len(int_positions(n)) > 1])
def test_conversion_order_and_stop_after_a_failure(twin, name):
    kinds = [
        lambda v, t: Index(v, t),
        lambda v, t: RaisingIndex(v, t),
        lambda v, t: Index(2**64, t),
        lambda v, t: 1.5,
        lambda v, t: IntSub(v),
    ]
    for base in BASE_CALLS[name]:
        positions = [p for p in int_positions(name) if p < len(base)]
        for choice in itertools.product(kinds, repeat=len(positions)):
            args = base
            for position, make in zip(positions, choice):
                args = replaced(args, position, make(base[position], PARAMS[name][position]))
            compare(twin, name, args)


@pytest.mark.parametrize("name", [n for n in PARAMS if PARAMS[n][:1] == ("text",)])
def test_texts(twin, name, mode):
    for base in BASE_CALLS[name]:
        for text in TEXTS:
            compare(twin, name, (text,) + base[1:])
            # A text refused by the parser stops the conversion of the offsets after it.
            compare(twin, name, (text,) + tuple(Index(v, f"p{i}") for i, v in enumerate(base[1:])))


def test_encodings(twin):
    for value in ENCODINGS:
        compare(twin, "set_byte_encoding", (value,))


@pytest.mark.parametrize("name", list(PARAMS))
def test_argument_counts(twin, name):
    base = BASE_CALLS[name][0]
    padded = base + tuple(Index(0, f"extra{i}") for i in range(6))
    for count in range(len(padded) + 1):
        compare(twin, name, padded[:count])


@pytest.mark.parametrize("name", list(PARAMS))
def test_keywords(twin, name):
    base = BASE_CALLS[name][-1]
    params = PARAMS[name]
    attempts = [
        (base, {}),
        (base, {"bogus": 1}),
        ((), {"bogus": 1}),
        (base, {"bogus": Index(0, "kw")}),
        ((Index(0, "first"),) + base[1:], {"bogus": 1}),
    ]
    if params:
        attempts.append((base[:-1], {params[len(base) - 1]: base[-1]}))
        attempts.append(((), dict(zip(params, base))))
    for args, kwargs in attempts:
        compare(twin, name, args, kwargs)


# --- within_double_byte and objects that only lend a buffer ----------------------------


class Buffer:
    """A 3.12+ buffer exporter written in Python."""

    def __init__(self, data):
        self.data = data

    def __buffer__(self, flags):
        LOG.append("__buffer__")
        return memoryview(self.data)


def lenders():
    found = [ctypes.create_string_buffer(b"\x82\xa0A"), ctypes.c_int(0x41)]
    if sys.version_info >= (3, 12):
        found.append(Buffer(b"\x82\xa0A"))
    return found


@pytest.mark.parametrize("text", lenders(), ids=lambda t: type(t).__name__)
def test_objects_that_only_lend_a_buffer(twin, text):
    for args in ((text, 0, 1), (text, Index(0, "line_start"), Index(1, "pos")), (text, RaisingIndex(0, "x"), 0)):
        compare(twin, "within_double_byte", args)


# The owner frees the buffer after the conversion: the first resizes it from an offset's
# __index__, the second hands over a view it drops at once. What is read is the copy
# taken at conversion time. Run apart, so that a crash fails only this test.
LENT_AND_FREED = {
    "ctypes buffer resized by __index__": (
        """
        import ctypes, termcols
        buf = ctypes.create_string_buffer(b'\\x82\\xa0' * (1 << 20))
        class Idx:
            def __index__(self):
                ctypes.resize(buf, 1 << 23); buf[(1 << 21) - 2] = b'A'; return (1 << 21) - 1
        print(termcols.within_double_byte(buf, 0, Idx()))
        """,
        "2",
    ),
    "__buffer__ that hands over a temporary view": (
        """
        import termcols
        class B:
            def __buffer__(self, flags): return memoryview(b'\\x82\\xa0' * (1 << 23))
        print(termcols.within_double_byte(B(), 0, (1 << 24) - 1))
        """,
        "2",
    ),
}


@pytest.mark.parametrize("case", list(LENT_AND_FREED))
def test_lent_buffers_are_read_from_a_copy(case):
    if "__buffer__" in case and sys.version_info < (3, 12):
        pytest.skip(f"__buffer__ in Python needs CPython 3.12; {runs_in(CPYTHON_JOB)}")
    if "ctypes" in case and sys.implementation.name == "pypy":
        pytest.skip(f"PyPy's ctypes has no resize; {runs_in(CPYTHON_JOB)}")
    code, printed = LENT_AND_FREED[case]
    proc = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=120)
    assert proc.returncode == 0, proc.stderr[-2000:]
    assert proc.stdout == printed + "\n"
