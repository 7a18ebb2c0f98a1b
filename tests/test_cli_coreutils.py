"""The `termcols` command beside coreutils 9.10's column-aware `fold` in C.UTF-8,
on text whose characters the two width tables measure alike: ASCII, CJK, kana,
Hangul, Greek, and Latin with combining marks after its letters. Outputs must be
identical, with -s and without, and by bytes (-b) and characters (-c) too, where
bytes that begin no valid sequence are strewn in.

The fold to compare with is the command in TERMCOLS_COLUMN_FOLD (split as a shell
would; `bash scripts/in_sid.sh fold` reaches the sid chroot's from this machine), else
the `fold` on PATH when it is coreutils 9.10 or later. CI sets no TERMCOLS_COLUMN_FOLD:
these run in cpython-3.14, whose suite runs inside the sid chroot, where `fold` is sid's
(pypy-3.11 runs there too, but leaves the command's tests to the jobs that run them).
coreutils' own tests of fold and cut run against the command in the coreutils-suites
job (scripts/coreutils_suites.sh).
"""

import os
import random
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

import pytest
from conftest import SID_FOLD_JOB, runs_in

TERMCOLS = str(Path(sys.executable).parent / "termcols")
ENV = dict(os.environ, LC_ALL="C.UTF-8")


def column_fold():
    named = os.environ.get("TERMCOLS_COLUMN_FOLD")
    command = shlex.split(named) if named else (["fold"] if shutil.which("fold") else None)
    if command is None:
        return None, f"no fold on PATH and no TERMCOLS_COLUMN_FOLD; {runs_in(SID_FOLD_JOB)}"
    done = subprocess.run([*command, "--version"], capture_output=True, text=True, env=ENV, timeout=120)
    found = re.search(r"\(GNU coreutils\) (\d+)\.(\d+)", done.stdout)
    if not found or (int(found.group(1)), int(found.group(2))) < (9, 10):
        return None, (f"{' '.join(command)} is not coreutils 9.10 or later; {runs_in(SID_FOLD_JOB)}")
    return command, ""


FOLD, WHY_NOT = column_fold()

LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;!?-()"
RANGES = [
    (0x4E00, 0x9FA5),  # CJK
    (0x3041, 0x3096),  # hiragana
    (0x30A1, 0x30FA),  # katakana
    (0xAC00, 0xD7A3),  # Hangul syllables
    (0x03B1, 0x03C9),  # Greek
]
MARKS = [chr(c) for c in range(0x0300, 0x0370)]


def word(rng):
    kind = rng.randrange(3)
    if kind == 0:
        return "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 9)))
    if kind == 1:
        lo, hi = rng.choice(RANGES)
        return "".join(chr(rng.randint(lo, hi)) for _ in range(rng.randint(1, 6)))
    # Latin letters, some with a combining mark: never after a blank, where the
    # two folds part (termcols keeps a mark with its blank).
    return "".join(rng.choice("aeiouncsz") + (rng.choice(MARKS) if rng.random() < 0.4 else "") for _ in range(5))


def texts():
    rng = random.Random(910)
    lines = []
    for _ in range(240):
        lines.append(" ".join(word(rng) for _ in range(rng.randint(1, 12))) + rng.choice(["", " ", "  "]))
    return ("\n".join(lines) + "\n").encode("utf-8")


def with_stray_bytes(data):
    """data with bytes of no valid sequence (a lone continuation, a lead cut short)
    after some characters: neither fold's bytes nor its characters split a character.
    No 0xFF: coreutils 9.10's fold takes it for the end of its input."""
    rng = random.Random(10)
    strays = [b"\x80", b"\xbf", b"\xe4\xb8", b"\xf0\x9f\x98", b"\xc3"]
    text = data.decode("utf-8")
    return b"".join(c.encode("utf-8") + (rng.choice(strays) if rng.random() < 0.05 else b"") for c in text)


@pytest.mark.skipif(FOLD is None, reason=WHY_NOT)
@pytest.mark.parametrize("width", [1, 2, 3, 5, 8, 13, 20, 40])
# Ids by the options and the text's name: pytest's own id for a bytes value is the
# value itself in some versions, which would differ from job to job.
@pytest.mark.parametrize(
    "options, data",
    [pytest.param(o, texts(), id=" ".join(["words", *o])) for o in ([], ["-s"])]
    + [
        pytest.param(o, with_stray_bytes(texts()), id=" ".join(["strays", *o]))
        for o in (["-b"], ["-b", "-s"], ["-c"], ["-c", "-s"])
    ],
)
def test_fold_agrees_with_coreutils_column_fold(width, options, data):
    args = [*options, "-w", str(width)]
    theirs = subprocess.run([*FOLD, *args], input=data, capture_output=True, env=ENV, timeout=120)
    ours = subprocess.run([TERMCOLS, "fold", *args], input=data, capture_output=True, timeout=120)
    assert (theirs.returncode, theirs.stderr) == (0, b"")
    assert (ours.returncode, ours.stderr) == (0, b"")
    if ours.stdout != theirs.stdout:
        for mine, coreutils in zip(ours.stdout.split(b"\n"), theirs.stdout.split(b"\n")):
            assert mine.decode(errors="backslashreplace") == coreutils.decode(errors="backslashreplace")
    assert ours.stdout == theirs.stdout


# What fold refuses, and its words for it, as coreutils 9.10's fold says them: a width
# in one line with no usage hint, a long option named as given, its value included.
@pytest.mark.skipif(FOLD is None, reason=WHY_NOT)
@pytest.mark.parametrize(
    "args",
    [
        ["-w", "0"],
        ["-w", "1x"],
        ["-w", ""],
        ["-w", "-weird"],
        ["-w", str(2**64 + 5)],  # 5 where the digits wrap
        ["-3s"],
        ["--width=07x"],
        ["--foo=3"],
        ["--spaces=1"],
        ["--wid"],
        ["-x"],
    ],
)
def test_refusals_as_coreutils_fold(args):
    env = dict(os.environ, LC_ALL="C")
    theirs = subprocess.run([*FOLD, *args], input=b"abc\n", capture_output=True, env=env, timeout=120)
    ours = subprocess.run([TERMCOLS, "fold", *args], input=b"abc\n", capture_output=True, timeout=120)
    # termcols quotes as coreutils does in the C locale, whatever the locale.
    expected = theirs.stderr.replace("\u2018".encode(), b"'").replace("\u2019".encode(), b"'")
    expected = re.sub(rb"(?m)^fold: ", b"termcols: ", expected).replace(b"'fold --help'", b"'termcols fold --help'")
    assert theirs.returncode == 1
    assert (ours.returncode, ours.stdout, ours.stderr) == (1, b"", expected)


# Marks after a blank, which the texts above leave out: by characters and by bytes a
# mark is a character of its own, and -s breaks before it, as coreutils' fold does.
@pytest.mark.skipif(FOLD is None, reason=WHY_NOT)
@pytest.mark.parametrize("width", [1, 2, 3, 4, 6])
@pytest.mark.parametrize("options", [["-s", "-c"], ["-s", "-b"]])
def test_marks_after_blanks_by_characters_and_bytes(width, options):
    data = "a \u0301bc de\u0301\u0302 \u0303\u0304f\tg\u0301h\n".encode()
    args = [*options, "-w", str(width)]
    theirs = subprocess.run([*FOLD, *args], input=data, capture_output=True, env=ENV, timeout=120)
    ours = subprocess.run([TERMCOLS, "fold", *args], input=data, capture_output=True, timeout=120)
    assert (theirs.returncode, theirs.stderr) == (0, b"")
    assert (ours.returncode, ours.stdout, ours.stderr) == (0, theirs.stdout, b"")
