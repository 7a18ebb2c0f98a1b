"""The installed stubs against the module's real calling conventions.

Each stub signature is the module's own text signature (names, defaults,
positional-only), and it is tried on the module: the arguments it names are
accepted, one more or one fewer is refused, keywords are refused, and the
result has the type the stub promises.
"""

import ast
import inspect
from pathlib import Path

import pytest

import termcols

STUB = Path(termcols.__file__).parent / "termcols-stubs" / "__init__.pyi"
ENCODINGS = ("utf8", "wide", "narrow")


def stub_functions():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def sample(annotation):
    """A harmless argument of the annotated type (offsets 0, a short bytes text)."""
    text = ast.unparse(annotation)
    if text == "int":
        return 0
    if text in ("bytes", "str | bytes"):
        return b"ab"
    if text == "_ByteEncoding":
        return termcols.get_byte_encoding()  # leaves the mode as it was
    raise AssertionError(f"no sample for {text}")


def check_result(result, annotation):
    text = ast.unparse(annotation)
    if text == "int":
        assert type(result) is int
    elif text == "bool":
        assert type(result) is bool
    elif text == "None":
        assert result is None
    elif text == "tuple[int, int]":
        assert type(result) is tuple and [type(v) for v in result] == [int, int]
    elif text == "_ByteEncoding":
        assert result in ENCODINGS
    else:
        raise AssertionError(f"unchecked result type {text}")


def test_stubs_name_every_function_and_nothing_else():
    public = {name for name in vars(termcols) if not name.startswith("_")}
    assert set(stub_functions()) == public


def stub_signature(node):
    """The signature text that inspect gives for the stub's parameters, without annotations."""
    params = node.args.posonlyargs
    defaults = [None] * (len(params) - len(node.args.defaults)) + node.args.defaults
    parts = [p.arg if d is None else f"{p.arg}={ast.unparse(d)}" for p, d in zip(params, defaults)]
    return "(" + ", ".join(parts + (["/"] if params else [])) + ")"


@pytest.mark.parametrize("name", sorted(stub_functions()))
def test_stub_signature_is_the_modules_text_signature(name):
    assert stub_signature(stub_functions()[name]) == str(inspect.signature(getattr(termcols, name)))


@pytest.mark.parametrize("name", sorted(stub_functions()))
def test_stub_signature_matches_the_module(name):
    node = stub_functions()[name]
    params = node.args.posonlyargs
    assert not node.args.args and not node.args.kwonlyargs and not node.args.vararg
    required = len(params) - len(node.args.defaults)
    args = [sample(p.annotation) for p in params]
    function = getattr(termcols, name)

    for count in range(required, len(params) + 1):
        check_result(function(*args[:count]), node.returns)
    with pytest.raises(TypeError):
        function(*args, 0)
    if required:
        with pytest.raises(TypeError):
            function(*args[: required - 1])
        with pytest.raises(TypeError):
            function(*args[1:], **{params[0].arg: args[0]})


@pytest.mark.parametrize(
    "name",
    sorted(
        n
        for n, f in stub_functions().items()
        if any(ast.unparse(p.annotation) == "str | bytes" for p in f.args.posonlyargs)
    ),
)
def test_str_or_bytes_parameters_take_a_str(name):
    node = stub_functions()[name]
    args = ["ab" if ast.unparse(p.annotation) == "str | bytes" else sample(p.annotation) for p in node.args.posonlyargs]
    check_result(getattr(termcols, name)(*args), node.returns)
