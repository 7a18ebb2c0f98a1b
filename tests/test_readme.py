"""The examples of README.md, run against the installed module and command:
each ```pycon block as a doctest (all blocks share one namespace, in order),
each ```console block line by line through the shell. A block after the line
`<!-- doctest: CPython only -->` runs on CPython only."""

import doctest
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import platform

import pytest
import termcols

from conftest import CPYTHON_JOB, runs_in

README = Path(__file__).resolve().parent.parent / "README.md"
BLOCK = re.compile(r"^```(pycon|console)\n(.*?)^```$", re.S | re.M)


CPYTHON_ONLY = "<!-- doctest: CPython only -->\n"


def blocks(kind):
    text = README.read_text(encoding="utf-8")
    found = []
    for m in BLOCK.finditer(text):
        if m.group(1) != kind:
            continue
        if text[: m.start()].endswith(CPYTHON_ONLY) and platform.python_implementation() != "CPython":
            continue
        found.append((text.count("\n", 0, m.start()) + 1, m.group(2)))
    return found


def test_readme_has_examples():
    assert blocks("pycon") and blocks("console")


def test_pycon_examples():
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    namespace = {}
    before = termcols.get_byte_encoding()
    try:
        for line, source in blocks("pycon"):
            test = parser.get_doctest(source, namespace, f"README.md:{line}", str(README), line)
            runner.run(test, out=sys.stdout.write, clear_globs=False)
            namespace = test.globs
    finally:
        termcols.set_byte_encoding(before)
    failed, attempted = runner.summarize(verbose=False)
    assert attempted > 0
    assert failed == 0, "README examples failed; see the captured output"


def console_examples():
    for line, source in blocks("console"):
        command, expected = None, []
        for text in source.splitlines(keepends=True):
            if text.startswith("$ "):
                if command is not None:
                    yield line, command, "".join(expected)
                command, expected = text[2:].rstrip("\n"), []
            else:
                expected.append(text)
        if command is not None:
            yield line, command, "".join(expected)


@pytest.mark.skipif(shutil.which("sh") is None, reason=f"no POSIX shell; {runs_in(CPYTHON_JOB)}")
@pytest.mark.parametrize("line, command, expected", list(console_examples()))
def test_console_examples(line, command, expected):
    env = dict(os.environ, PATH=os.pathsep.join([str(Path(sys.executable).parent), os.environ.get("PATH", "")]))
    done = subprocess.run(["sh", "-c", command], capture_output=True, env=env, timeout=60)
    assert (done.returncode, done.stderr) == (0, b""), f"README.md:{line}: {command}"
    assert done.stdout.decode("utf-8") == expected, f"README.md:{line}: {command}"
