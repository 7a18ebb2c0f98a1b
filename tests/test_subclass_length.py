"""str and bytes subclasses whose __len__ lies about their length.

The module must read a text's own length, never what len() says: an interpreter whose
length accessors follow a __len__ override (PyPy's do) would otherwise read past the end
of the text or stop short of it. Every result, IndexError and its message included, must
equal that of the plain str or bytes with the same content.

PyPy's C layer itself calls __len__ the first time such an object is handed to any C
function, to size the object's C-level copy, before the module's code runs: a __len__
that raises fails that first call, a claim below the content fails it with ValueError, a
huge claim with MemoryError. After one failed crossing PyPy keeps the object's C copy and
later calls reach the module; an object that can never cross is skipped, with the
interpreter's error as the reason.
"""

import sys

import pytest

import termcols

from conftest import CPYTHON_JOB, runs_in


class Lie(Exception):
    pass


def lying(base, claimed):
    """A subclass of base whose __len__ claims `claimed`, or raises when it is None."""

    def __len__(self):
        if claimed is None:
            raise Lie("__len__ was called")
        return claimed

    return type(f"Lying{base.__name__.capitalize()}", (base,), {"__len__": __len__})


TEXTS = {
    "utf8": "\u65e5\u672cab".encode(),
    "double_byte": bytes.fromhex("93fa967b41"),
    "malformed": bytes.fromhex("e282f09f98"),
    "empty_bytes": b"",
    "str_ucs2": "\u65e5\u672cab",
    "str_ucs4": "a\U0001f600b",
    "str_latin1": "\xe9t\xe9",
    "empty_str": "",
}
# Far above and below the true length, one under it, and a __len__ that must never run.
# len() itself refuses a claim past Py_ssize_t: the farthest is half its largest value.
CLAIMS = [1_000_000, (sys.maxsize + 1) // 2, 0, 1, None]


def calls(text, n):
    """Every function, with offsets inside the text, at its end and past it."""
    out = [
        ("calc_width", (text,)),
        ("calc_width", (text, 0, n)),
        ("calc_width", (text, 0, n + 1)),
        ("calc_width", (text, 1, 63)),
        ("calc_text_pos", (text, 0, n, 100)),
        ("calc_text_pos", (text, 0, n + 3, 100)),
        ("calc_text_pos", (text, 1, 999_999, 2)),
    ]
    for offs in (0, n - 1, n, n + 1, 63, 999_999):
        out += [
            ("is_wide_char", (text, offs)),
            ("move_next_char", (text, offs, n)),
            ("move_next_char", (text, 0, offs)),
            ("move_prev_char", (text, 0, offs)),
            ("decode_one", (text, offs)),
            ("decode_one_right", (text, offs)),
            ("within_double_byte", (text, 0, offs)),
        ]
    return out


def reaches_the_module(obj):
    """True once a call with obj gets as far as the module (get_width refuses any text
    with TypeError), else the error with which the interpreter refused it twice."""
    for _ in range(2):
        try:
            termcols.get_width(obj)
        except TypeError:
            return True
        except Exception as e:  # the interpreter's own refusal, before the module runs
            error = f"{type(e).__name__}: {e}"
    return error


def outcome(name, args):
    try:
        return ("ok", getattr(termcols, name)(*args))
    except Exception as e:  # the type and message are part of the answer
        return ("raised", type(e), str(e))


@pytest.mark.parametrize("claimed", CLAIMS, ids=lambda c: "raises" if c is None else f"claims{c}")
@pytest.mark.parametrize("key", TEXTS)
def test_results_ignore_a_lying_len(key, claimed, mode):
    plain = TEXTS[key]
    sub = lying(type(plain), claimed)(plain)
    if claimed is None:
        with pytest.raises(Lie):
            len(sub)
    else:
        assert len(sub) == claimed  # the override is in force
    crossed = reaches_the_module(sub)
    if crossed is not True:
        assert sys.implementation.name != "cpython", f"CPython refused the object: {crossed}"
        pytest.skip(
            f"{sys.implementation.name} refuses the object before the module runs: {crossed}; {runs_in(CPYTHON_JOB)}"
        )
    differ = []
    for (name, plain_args), (_, sub_args) in zip(calls(plain, len(plain)), calls(sub, len(plain))):
        want, got = outcome(name, plain_args), outcome(name, sub_args)
        if got[0] == "raised":  # a TypeError names the argument's type
            got = got[:2] + (got[2].replace(type(sub).__name__, type(plain).__name__),)
        if want != got:
            differ.append(f"{name}{plain_args[1:]}: {got} instead of {want}")
    assert not differ, f"{len(differ)} calls differ under {mode}, e.g. " + "; ".join(differ[:4])
