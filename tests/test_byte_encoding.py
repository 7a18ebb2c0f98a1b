"""The process-wide byte-encoding mode."""

import importlib
import subprocess
import sys

import pytest
import termcols


def test_starts_as_utf8_in_a_fresh_process():
    out = subprocess.run(
        [sys.executable, "-c", "import termcols; print(termcols.get_byte_encoding())"],
        capture_output=True,
        text=True,
        check=True,
    ).stdout
    assert out.strip() == "utf8"


@pytest.mark.parametrize("name", ["wide", "narrow", "utf8"])
def test_set_then_get(name):
    assert termcols.set_byte_encoding(name) is None
    assert termcols.get_byte_encoding() == name


@pytest.mark.parametrize("name", ["UTF8", "utf-8", "utf8 ", "", "Wide", "narrow\x01"])
def test_unknown_names_leave_the_mode(name):
    termcols.set_byte_encoding("narrow")
    with pytest.raises(ValueError, match=r"^Unknown encoding\.$"):
        termcols.set_byte_encoding(name)
    assert termcols.get_byte_encoding() == "narrow"


@pytest.mark.parametrize(
    "args, error",
    [
        ((b"utf8",), TypeError),
        (("ut\0f8",), ValueError),
        ((), TypeError),
        (("utf8", "wide"), TypeError),
        ((None,), TypeError),
    ],
)
def test_argument_errors_leave_the_mode(args, error):
    termcols.set_byte_encoding("wide")
    with pytest.raises(error):
        termcols.set_byte_encoding(*args)
    assert termcols.get_byte_encoding() == "wide"


def test_reimport_keeps_the_mode():
    termcols.set_byte_encoding("narrow")
    again = importlib.reload(termcols)
    assert again.get_byte_encoding() == "narrow"
