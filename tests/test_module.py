"""The module object: its namespace, documentation strings and calling convention."""

import ast
import inspect
import os
import subprocess
import sys
import types

import pytest
import termcols

from conftest import CPYTHON_JOB, UTF16, runs_in

FUNCTIONS = [
    "get_byte_encoding",
    "set_byte_encoding",
    "get_width",
    "decode_one",
    "decode_one_right",
    "within_double_byte",
    "is_wide_char",
    "move_prev_char",
    "move_next_char",
    "calc_width",
    "calc_text_pos",
]

DOCS = {
    "get_byte_encoding": ("get_byte_encoding() -> string encoding\n\nGet byte encoding ('utf8', 'wide', or 'narrow')."),
    "set_byte_encoding": (
        "set_byte_encoding(string encoding) -> None\n\nSet byte encoding. \n\n"
        "encoding -- one of 'utf8', 'wide', 'narrow'"
    ),
    "get_width": (
        "get_width(int ord) -> int width\n\nReturn the screen column width for unicode ordinal ord.\n\nord -- ordinal"
    ),
    "decode_one": (
        "decode_one(string text, int pos) -> (int ord, int nextpos)\n\n"
        "Return (ordinal at pos, next position) for UTF-8 encoded text.\n\ntext -- string text\n"
        "pos -- position in text"
    ),
    "decode_one_right": (
        "decode_one_right(string text, int pos) -> (int ord, int nextpos)\n\n"
        "Return (ordinal at pos, next position) for UTF-8 encoded text.\n"
        "pos is assumed to be on the trailing byte of a utf-8 sequence.\ntext -- text string \n"
        "pos -- position in text"
    ),
    "within_double_byte": (
        "within_double_byte(strint text, int line_start, int pos) -> int withindb\n\n"
        "Return whether pos is within a double-byte encoded character.\n\nstr -- string in question\n"
        "line_start -- offset of beginning of line (< pos)\npos -- offset in question\n\nReturn values:\n"
        "0 -- not within dbe char, or double_byte_encoding == False\n1 -- pos is on the 1st half of a dbe char\n"
        "2 -- pos is on the 2nd half of a dbe char"
    ),
    "is_wide_char": (
        "is_wide_char(string/unicode text, int offs) -> bool iswide\n\n"
        "Test if the character at offs within text is wide.\n\ntext -- string or unicode text\noffs -- offset"
    ),
    "move_prev_char": (
        "move_prev_char(string/unicode text, int start_offs, int end_offs) -> int pos\n\n"
        "Return the position of the character before end_offs.\n\ntext -- string or unicode text\n"
        "start_offs -- start offset\nend_offs -- end offset"
    ),
    "move_next_char": (
        "move_next_char(string/unicode text, int start_offs, int end_offs) -> int pos\n\n"
        "Return the position of the character after start_offs.\n\ntext -- string or unicode text\n"
        "start_offs -- start offset\nend_offs -- end offset"
    ),
    "calc_width": (
        "calc_width(string/unicode text, int start_off, int end_offs) -> int width\n\n"
        "Return the screen column width of text between start_offs and end_offs.\n\n"
        "text -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset"
    ),
    "calc_text_pos": (
        "calc_text_pos(string/unicode text, int start_offs, int end_offs, int pref_col)\n"
        "-> (int pos, int actual_col)\n\nCalculate the closest position to the screen column pref_col in text\n"
        "where start_offs is the offset into text assumed to be screen column 0\n"
        "and end_offs is the end of the range to search.\n\nReturns (position, actual_col).\n\n"
        "text -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset\n"
        "pref_col -- preferred column"
    ),
}

# A valid positional call of each function, used for the keyword tests.
GOOD_ARGS = {
    "get_byte_encoding": (),
    "set_byte_encoding": ("utf8",),
    "get_width": (65,),
    "decode_one": (b"a", 0),
    "decode_one_right": (b"a", 0),
    "within_double_byte": (b"a", 0, 0),
    "is_wide_char": ("a", 0),
    "move_prev_char": ("ab", 0, 2),
    "move_next_char": ("ab", 0, 2),
    "calc_width": ("ab",),
    "calc_text_pos": ("ab", 0, 2, 1),
}


def test_namespace_is_the_eleven_functions_and_standard_attributes():
    plain = types.ModuleType("plain")
    extra = set(dir(termcols)) - set(dir(plain)) - {"__file__"}
    assert extra == set(FUNCTIONS)
    assert termcols.__doc__ is None


def test_methods_keep_the_table_order():
    listed = [name for name in termcols.__dict__ if name in DOCS]
    assert listed == FUNCTIONS


@pytest.mark.parametrize("name", FUNCTIONS)
def test_docstring_is_exact(name):
    function = getattr(termcols, name)
    assert function.__doc__ == DOCS[name]
    # The signature head is stripped from __doc__ and kept apart.
    assert function.__text_signature__ is not None


SIGNATURES = {
    "get_byte_encoding": "()",
    "set_byte_encoding": "(encoding, /)",
    "get_width": "(ord, /)",
    "decode_one": "(text, pos, /)",
    "decode_one_right": "(text, pos, /)",
    "within_double_byte": "(text, line_start, pos, /)",
    "is_wide_char": "(text, offs, /)",
    "move_prev_char": "(text, start_offs, end_offs, /)",
    "move_next_char": "(text, start_offs, end_offs, /)",
    "calc_width": "(text, start_offs=0, end_offs=0, /)",
    "calc_text_pos": "(text, start_offs, end_offs, pref_col, /)",
}


@pytest.mark.parametrize("name", FUNCTIONS)
def test_signature_is_positional_only(name):
    signature = inspect.signature(getattr(termcols, name))
    assert str(signature) == SIGNATURES[name]
    assert all(p.kind is p.POSITIONAL_ONLY for p in signature.parameters.values())


@pytest.mark.parametrize("name", FUNCTIONS)
def test_keyword_arguments_are_refused(name):
    function = getattr(termcols, name)
    function(*GOOD_ARGS[name])
    with pytest.raises(TypeError, match=rf"^{name}\(\) takes no keyword arguments$"):
        function(*GOOD_ARGS[name], text="a")


def test_get_byte_encoding_takes_no_arguments():
    with pytest.raises(TypeError):
        termcols.get_byte_encoding("utf8")


def test_module_file_exports_only_the_init_function():
    import shutil
    import subprocess

    nm = shutil.which("nm")
    if nm is None:
        pytest.skip(f"nm is not installed; {runs_in(CPYTHON_JOB)}")
    out = subprocess.run(
        [nm, "-D", "--defined-only", termcols.__file__], capture_output=True, text=True, check=True
    ).stdout
    exported = {line.split()[-1] for line in out.splitlines() if line.split()[1:2] == ["T"]}
    assert exported == {"PyInit_termcols"}


def test_installed_version_names_the_unit_model():
    # Two builds share a name; only the local label tells an installed one apart.
    from importlib.metadata import version

    assert version("termcols").endswith("+utf16") == UTF16


def test_small_answers_are_the_interpreters_own_ints():
    # The interpreter keeps one object for each small int; an answer in that range must
    # be it, whatever route builds it, and past it an int of the right value.
    for n in range(300):
        own = int(str(n))
        text = "a" * n
        answers = [termcols.calc_width(text), *termcols.calc_text_pos(text, 0, n, n)]
        assert answers == [n, n, n]
        if n <= 256:
            assert all(a is own for a in answers), n
    assert termcols.get_width(0x65E5) is int("2")


# A module object in each state a program may hold it in: made by importlib's two steps
# without the exec step, with a kernel pin that works or one that cannot be honoured,
# and kept after its exec step raised the ImportError. Each runs in a child interpreter,
# since the pin is read once per process and a fault there would end this one.
HALF_MADE = r"""
import ast, importlib.util, sys
found = importlib.util.find_spec("termcols")
module = importlib.util.module_from_spec(found)
refusal = None
if sys.argv[1] == "exec":
    try:
        found.loader.exec_module(module)
    except ImportError as e:  # anything else ends the child with its traceback
        refusal = (type(e).__name__, str(e))
answers = []
for name, args in ast.literal_eval(sys.argv[2]):
    try:
        answer = getattr(module, name)(*args)
    except Exception as e:
        answers.append((type(e).__name__, str(e)))
        continue
    ints = answer if isinstance(answer, tuple) else (answer,) if type(answer) is int else ()
    # An answer in the interpreter's small range must be its own object, whoever built it.
    own = all(n is int(str(n)) for n in ints if 0 <= n <= 256)
    answers.append(("answer", answer, own))
print(repr((refusal, answers)))
"""

HALF_MADE_CALLS = [
    *GOOD_ARGS.items(),
    ("get_width", (0x65E5,)),
    ("decode_one", (b"\xe6\x97\xa5", 0)),
    ("calc_width", (b"\xe6\x97\xa5" * 40,)),
    ("calc_width", ("a" * 300,)),
    ("calc_text_pos", ("\u65e5" * 40, 0, 40, 9)),
    ("calc_text_pos", (b"a\xe6\x97\xa5" * 90, 0, 360, 300)),
    ("move_next_char", (b"\xe6\x97\xa5a", 0, 4)),
    ("is_wide_char", (b"\xe6\x97\xa5", 0)),
    ("within_double_byte", (b"\x93\xfa", 0, 1)),
]

# The functions that walk a text on every build, which a refused pin leaves no kernel for.
WALKS = {"calc_width", "calc_text_pos"}


def half_made(exec_step, pin):
    env = {name: value for name, value in os.environ.items() if name != "TERMCOLS_KERNEL"}
    if pin is not None:
        env["TERMCOLS_KERNEL"] = pin
    run = subprocess.run(
        [sys.executable, "-c", HALF_MADE, exec_step, repr(HALF_MADE_CALLS)],
        env=env,
        capture_output=True,
        text=True,
        timeout=60,
    )
    assert run.returncode == 0, (run.returncode, run.stderr)
    return ast.literal_eval(run.stdout)


def answers_here():
    """Each call's answer from this process's module, which imported whole."""
    return [(name, getattr(termcols, name)(*args)) for name, args in HALF_MADE_CALLS]


def test_a_module_made_without_its_exec_step_answers_as_the_imported_one():
    refusal, answers = half_made("no-exec", None)
    assert refusal is None
    for (name, expected), got in zip(answers_here(), answers):
        assert got == ("answer", expected, True), name


@pytest.mark.parametrize("exec_step", ["no-exec", "exec"])
def test_a_module_whose_pin_is_refused_raises_the_import_error_where_it_would_walk(exec_step):
    refusal, answers = half_made(exec_step, "nosuch")
    reason = "termcols: TERMCOLS_KERNEL=nosuch: no such kernel in this build; this machine runs: "
    if exec_step == "exec":
        assert refusal[0] == "ImportError" and refusal[1].startswith(reason)
    for (name, expected), got in zip(answers_here(), answers):
        # The walks refuse with the import's own error; the rest need no kernel and answer.
        if name in WALKS or got[0] != "answer":
            assert got[0] == "ImportError" and got[1].startswith(reason), (name, got)
            if refusal is not None:
                assert got[1] == refusal[1]
        else:
            assert got == ("answer", expected, True), name
