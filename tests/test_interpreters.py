"""The module in an isolated subinterpreter (one with its own GIL): it loads, it
works, and the byte encoding it sets is the one every importer of the process sees."""

import sys

import pytest
import termcols

from conftest import CPYTHON_JOB, runs_in

interpreters = None
if sys.implementation.name == "cpython" and sys.version_info >= (3, 13):
    import _interpreters as interpreters  # isolated by default
elif sys.implementation.name == "cpython" and sys.version_info >= (3, 12):
    import _xxsubinterpreters as interpreters  # isolated by default

pytestmark = pytest.mark.skipif(
    interpreters is None, reason=f"needs CPython 3.12+ subinterpreters; {runs_in(CPYTHON_JOB)}"
)


def run(code):
    interp = interpreters.create()
    try:
        return interpreters.run_string(interp, code)
    finally:
        interpreters.destroy(interp)


def test_loads_and_measures_in_an_isolated_interpreter():
    assert run("import termcols\nassert termcols.calc_width('日本語', 0, 3) == 6\n") is None


def test_the_mode_belongs_to_the_process():
    assert termcols.get_byte_encoding() == "utf8"
    assert run("import termcols\ntermcols.set_byte_encoding('narrow')\n") is None
    assert termcols.get_byte_encoding() == "narrow"
    assert (
        run("import termcols\nassert termcols.get_byte_encoding() == 'narrow'\ntermcols.set_byte_encoding('utf8')\n")
        is None
    )
    assert termcols.get_byte_encoding() == "utf8"


def test_small_answers_are_each_interpreters_own_ints():
    code = (
        "import termcols\n"
        "assert all(termcols.calc_width('a' * n) is int(str(n)) for n in range(257))\n"
        "assert all(c is int(str(n)) for n in range(257) for c in termcols.calc_text_pos('a' * n, 0, n, n))\n"
    )
    assert run(code) is None
