"""The `termcols` command as the installed wheel puts it (the venv's bin/), run
as a process: what it prints for each command, option and input.

Expected outputs are worked out from the column widths: ASCII letters, blanks
and undecodable bytes 1; combining marks (U+0300..U+036F) 0; CJK, kana, Hangul
syllables, full-width forms, U+3000 and emoji 2. In width and fold a tab moves to
the next multiple of 8, a backspace one column back and a carriage return to
column 0; in cut each of them is one column, as the width table has it. Where the
text is ASCII, coreutils' own fold, cut and wc -L (any version) are the judges.
"""

import errno
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata
from pathlib import Path

import pytest
import termcols
from hypothesis import given, settings
from hypothesis import strategies as st
from conftest import CPYTHON_JOB, HUGE_TESTS_JOB, examples, runs_in

SAMPLE = Path(__file__).resolve().parent.parent / "samples" / "sample.txt"
TERMCOLS = str(Path(sys.executable).parent / ("termcols.exe" if os.name == "nt" else "termcols"))
# The program reads its input in blocks of this many bytes: a line that crosses the
# end of one is handed over in parts.
BLOCK = 1 << 16


def call(args, stdin=b"", cwd=None):
    """(exit status, stdout, stderr) of one command line."""
    done = subprocess.run([TERMCOLS, *args], input=stdin, capture_output=True, cwd=cwd, timeout=60)
    return done.returncode, done.stdout, done.stderr


def output(args, stdin=b"", cwd=None):
    status, out, err = call(args, stdin, cwd)
    assert (status, err) == (0, b""), err
    return out


def from_file(args, data):
    """The output for data read from a file, which the program reads a whole block at
    a time (a pipe hands over what it holds)."""
    with tempfile.TemporaryFile() as f:
        f.write(data)
        f.seek(0)
        done = subprocess.run([TERMCOLS, *args], stdin=f, capture_output=True, timeout=60)
    assert (done.returncode, done.stderr) == (0, b""), done.stderr
    return done.stdout


def across_blocks(args, stdin):
    """The output for stdin, checked to be the same when each byte boundary of it in
    turn falls at the end of a block: the input then follows a line of padding that
    fills the block up to there."""
    expected = output(args, stdin)
    line_end = b"\0" if {"-z", "--zero-terminated"} & set(args) else b"\n"
    for cut in range(1, len(stdin)):
        padding = b"p" * (BLOCK - cut - 1) + line_end
        assert from_file(args, padding + stdin) == from_file(args, padding) + expected, cut
    return expected


def u8(text):
    return text.encode("utf-8")


# Widths of the sample's lines, in order.
SAMPLE_WIDTHS = [
    43,  # "Zoë and Renée ate crème brûlée at the café.": 43 letters, blanks and stops; 6 marks add 0
    34,  # 17 CJK and kana characters
    35,  # 15 Hangul syllables (30), 4 blanks and a full stop
    32,  # 15 full-width letters, U+3000 and a full-width "!"
    32,  # 26 ASCII columns and 3 emoji
    32,  # 28 ASCII columns and 4 undecodable bytes
    50,  # plain ASCII
]

SAMPLE_FOLD_20 = [
    u8("Zoe\u0308 and Rene\u0301e ate cr"),  # 20 columns; the grave stays with its e on the next line
    u8("e\u0300me bru\u0302le\u0301e at the ca"),
    u8("fe\u0301."),
    u8("日本語のテキストを端"),  # ten wide characters
    u8("末で折り返す。"),
    u8("한국어 텍스트도 두 "),  # 19 columns: the next syllable would take columns 20 and 21
    u8("칸씩 차지합니다."),
    u8("ＦＵＬＬＷＩＤＴＨ\u3000"),
    u8("ｆｏｒｍｓ！"),
    u8("Emoji, two columns "),  # 19 columns: the emoji would take columns 20 and 21
    u8("\U0001f600 each: \U0001f389\U0001f44d"),
    b"bad \xff\xfe bytes \xe6\x97 stay",  # 20 columns, one per undecodable byte
    b" as they are",
    b"Wrap this plain ASCI",
    b"I line at blanks wit",
    b"h fold -s.",
]


class TestSample:
    def test_width_of_each_line(self):
        assert output(["width", str(SAMPLE)]).split() == [b"%d" % w for w in SAMPLE_WIDTHS]

    def test_width_max(self):
        assert output(["width", "--max", str(SAMPLE)]) == b"50\n"

    def test_fold_20(self):
        assert output(["fold", "-w", "20", str(SAMPLE)]).split(b"\n") == SAMPLE_FOLD_20 + [b""]

    def test_fold_20_at_blanks(self):
        folded = output(["fold", "-s", "-w", "20", str(SAMPLE)]).split(b"\n")
        assert folded[:2] == [u8("Zoe\u0308 and Rene\u0301e ate "), u8("cre\u0300me bru\u0302le\u0301e at the ")]
        assert folded[-4:] == [b"Wrap this plain ", b"ASCII line at ", b"blanks with fold -s.", b""]

    @pytest.mark.parametrize("width", [1, 2, 3, 5, 8, 13, 21, 34, 49, 50])
    @pytest.mark.parametrize("options", [[], ["-s"]])
    def test_fold_only_adds_line_breaks(self, width, options):
        original = SAMPLE.read_bytes()
        folded = output(["fold", "-w", str(width), *options, str(SAMPLE)])
        assert folded.replace(b"\n", b"") == original.replace(b"\n", b"")
        if width >= 2:  # no character is wider than 2
            assert int(output(["width", "--max"], folded)) <= width

    @pytest.mark.parametrize("width", [1, 2, 3, 5, 8, 13])
    @pytest.mark.parametrize("options", [[], ["-s"]])
    def test_fold_splits_no_character(self, width, options):
        well_formed = b"".join(line for line in SAMPLE.read_bytes().splitlines(True) if b"\xff" not in line)
        for line in output(["fold", "-w", str(width), *options], well_formed).split(b"\n"):
            text = line.decode("utf-8")  # strict: a split sequence would not decode
            assert not text or not unicodedata.combining(text[0]), "a mark was cut off its character"


@pytest.mark.parametrize(
    "stdin, args, expected",
    [
        (u8("日本\n"), ["-w", "1"], u8("日\n本\n")),  # wider than the line: alone
        (u8("日\n"), ["-w", "1"], u8("日\n")),
        (u8("ab日\n"), ["-w", "3"], u8("ab\n日\n")),  # 日 would end at column 4
        (u8("ab日\n"), ["-w", "4"], u8("ab日\n")),
        (u8("e\u0301a\n"), ["-w", "1"], u8("e\u0301\na\n")),  # the mark stays with its e
        (u8("日\u0301x\n"), ["-w", "1"], u8("日\u0301\nx\n")),
        (u8("\u0301ab\n"), ["-w", "1"], u8("\u0301a\nb\n")),  # a leading mark takes no column
        (u8("\U0001f600\U0001f600\n"), ["-w", "1"], u8("\U0001f600\n\U0001f600\n")),
        (u8("\U0001f600\U0001f600\n"), ["-w", "3"], u8("\U0001f600\n\U0001f600\n")),
        (b"abcd\n", ["-w", "4"], b"abcd\n"),
        (b"abcd\r\nef\r\n", ["-w", "2"], b"ab\r\ncd\r\nef\r\n"),  # CRLF lines break with CRLF
        (b"abcd\r\nefgh\n", ["-w", "2"], b"ab\r\ncd\r\nef\ngh\n"),  # each line its own ending
        (b"abc", ["-w", "2"], b"ab\nc"),  # no line ending is added at the end
        (b"ab\r", ["-w", "2"], b"ab\r"),  # a CR without LF is text, back to column 0
        (b"abc\rdef\n", ["-w", "3"], b"abc\rdef\n"),
        (b"ab\bcd\n", ["-w", "2"], b"ab\bc\nd\n"),  # a backspace takes a column back
        (b"\b\bab\n", ["-w", "2"], b"\b\bab\n"),  # never below column 0
        (b"\n\n", ["-w", "2"], b"\n\n"),
        (b"", ["-w", "2"], b""),
        (b"a\tb\n", ["-w", "2"], b"a\n\t\nb\n"),  # a tab to column 8 goes alone
        (b"a\tb\n", ["-w", "9"], b"a\tb\n"),
        (b"a\tb\n", ["-w", "8"], b"a\t\nb\n"),
        (b"\t\rab\n", ["-w", "4"], b"\t\rab\n"),  # after what goes alone, what moves back may follow
        (u8("日\rab\n"), ["-w", "1"], u8("日\ra\nb\n")),
        (u8("ab\t\u0301x\n"), ["-w", "8"], u8("ab\t\u0301\nx\n")),  # a mark stays with its tab
        (b"a\tb\n", ["--tabs=4", "-w", "5"], b"a\tb\n"),
        (b"a\tb\n", ["--tabs", "3", "-w", "3"], b"a\t\nb\n"),
        (u8("日\t日\n"), ["-w", "9"], u8("日\t\n日\n")),
        (b"a\tb\bc\rd\n", ["-b", "-w", "2"], b"a\t\nb\b\nc\r\nd\n"),  # -b: each byte one column
        (u8("日本e\u0301x\n"), ["-c", "-w", "2"], u8("日本\ne\u0301\nx\n")),  # -c: each character one
        (u8("日本\n"), ["--characters", "-w", "1"], u8("日\n本\n")),
        (u8("ab\tc\n"), ["-c", "-w", "8"], u8("ab\t\nc\n")),  # -c moves over tabs as on a screen
        # -b keeps a character whole, as coreutils 9.10 does: one longer than the width alone.
        (u8("日本\n"), ["--bytes", "-w", "2"], u8("日\n本\n")),
        (u8("a日b\n"), ["-b", "-w", "3"], u8("a\n日\nb\n")),
        (u8("a日b\n"), ["-b", "-w", "4"], u8("a日\nb\n")),
        (u8("a\U0001f600b\n"), ["-b", "-w", "4"], u8("a\n\U0001f600\nb\n")),  # the width ends on its 4th byte
        (u8("a\U0001f600b\n"), ["-b", "-w", "3"], u8("a\n\U0001f600\nb\n")),
        (u8("ab\u0301cd\n"), ["-b", "-w", "3"], u8("ab\n\u0301c\nd\n")),  # -b: a mark is bytes like any other
        (b"a\xe6\x97b\n", ["-b", "-w", "2"], b"a\xe6\n\x97b\n"),  # bytes of no character, one each
        (u8("ab 日 c\n"), ["-bs", "-w", "4"], u8("ab \n日 \nc\n")),
        (b"\x93\xfa\x96\x7bA\n", ["--encoding", "wide", "-b", "-w", "3"], b"\x93\xfa\n\x96\x7bA\n"),
        (b"\xe6\x97\xa5\n", ["--encoding", "narrow", "-b", "-w", "2"], b"\xe6\x97\n\xa5\n"),
        # -c: a byte that begins no valid sequence is a character, as it is a column.
        (b"aaa\x80\n", ["-c", "-w", "3"], b"aaa\n\x80\n"),
        (b"a\xe6\x97\n", ["-c", "-w", "2"], b"a\xe6\n\x97\n"),
        (b"\x80\x80\x80\n", ["-c", "-w", "2"], b"\x80\x80\n\x80\n"),
        (b"\x93\xfa\x96\x7bA\n", ["--encoding", "wide", "-c", "-w", "2"], b"\x93\xfa\x96\x7b\nA\n"),
        (b"a\x00bc\x00", ["-z", "-w", "2"], b"a\x00bc\x00"),  # NUL ends a line
        (b"abc\x00d", ["-z", "-w", "2"], b"ab\x00c\x00d"),
        (b"ab\r\x00", ["-z", "-w", "1"], b"a\x00b\r\x00"),  # before NUL a CR is text, no CRLF ending
        (b"abc\ndef\n", ["--zero-terminated", "-w", "5"], b"abc\nd\x00ef\n"),
        (b"\xff\xfe\xfd\n", ["-w", "2"], b"\xff\xfe\n\xfd\n"),
        (b"\xe6\x97\xe6\x97\xa5\n", ["-w", "2"], b"\xe6\x97\n\xe6\x97\xa5\n"),  # a cut-short sequence: 2 columns
        (u8("日本 語のテキスト\n"), ["-s", "-w", "6"], u8("日本 \n語のテ\nキスト\n")),
        (b"abc defgh\n", ["-s", "-w", "4"], b"abc \ndefg\nh\n"),
        (u8("ab \u0301cd\n"), ["-s", "-w", "4"], u8("ab \u0301\ncd\n")),  # a mark on the blank stays with it
        (b"a b\tcd\n", ["-s", "-w", "9"], b"a b\t\ncd\n"),  # a tab is a blank
        (b"ab cd\tef\n", ["-s", "-w", "7"], b"ab \ncd\n\t\nef\n"),  # after the break it reaches column 8
        (u8("日日\n"), ["-s", "-w", "1"], u8("日\n日\n")),
        (b"a\xe6\x97\xa5b\n", ["--encoding", "utf8", "-w", "2"], b"a\n\xe6\x97\xa5\nb\n"),
        (b"\x93\xfa\x96\x7bA\n", ["--encoding", "wide", "-w", "3"], b"\x93\xfa\n\x96\x7bA\n"),
        (b"\x93\xfa\n", ["--encoding", "wide", "-w", "1"], b"\x93\xfa\n"),
        (b"\x93\xfa \x96\x7bA\n", ["--encoding=wide", "-s", "-w", "5"], b"\x93\xfa \n\x96\x7bA\n"),
        (b"\xe6\x97\xa5\n", ["--encoding", "narrow", "-w", "2"], b"\xe6\x97\n\xa5\n"),
    ],
)
def test_fold(stdin, args, expected):
    assert across_blocks(["fold", *args], stdin) == expected


def coreutils(name):
    """A skip mark where the coreutils program `name` is not on PATH: every Linux CI job has it."""
    return pytest.mark.skipif(shutil.which(name) is None, reason=f"no coreutils {name} on PATH; {runs_in(CPYTHON_JOB)}")


def by_coreutils(args, stdin):
    done = subprocess.run(args, input=stdin, capture_output=True, env=dict(os.environ, LC_ALL="C"), timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


# ASCII lines with the bytes that move a screen's cursor: on ASCII a column is a byte
# but for those, so any coreutils is a fair judge of fold, cut and wc -L. None ends in
# CRLF, whose CR this program takes as part of the ending.
ascii_lines = st.lists(
    st.lists(st.sampled_from([b"a", b"b", b" ", b" ", b"\t", b"\b", b"\r"]), max_size=30).map(b"".join), max_size=4
).map(lambda lines: b"".join(line + (b"a\n" if line.endswith(b"\r") else b"\n") for line in lines))


@coreutils("fold")
@settings(max_examples=examples(200), deadline=None)
@given(data=ascii_lines, width=st.integers(1, 12), options=st.sampled_from([[], ["-s"], ["-b"], ["-b", "-s"]]))
def test_fold_agrees_with_coreutils_on_ascii(data, width, options):
    args = [*options, "-w", str(width)]
    assert output(["fold", *args], data) == by_coreutils(["fold", *args], data)


@coreutils("fold")
@pytest.mark.parametrize("width", [1, 3, 4, 5, 7, 10])
@pytest.mark.parametrize(
    "text",
    [b"hello world", b"a bb ccc dddd eeeee", b"  leading and trailing  ", b"nospaceatallinthisline", b"x  y   z"]
    + [b"\tab\tcd ef\tgh", b"ab\bcd \b\bef", b"abc def\rgh ij"],
)
def test_fold_at_blanks_agrees_with_coreutils_on_ascii(text, width):
    args = ["-s", "-w", str(width)]
    assert output(["fold", *args], text + b"\n") == by_coreutils(["fold", *args], text + b"\n")


@coreutils("fold")
def test_fold_folds_at_80_by_default():
    data = b"".join(b"x" * n + b" \t" * (n % 3) + b"\n" for n in range(75, 170, 7))
    assert output(["fold"], data) == by_coreutils(["fold"], data)


@coreutils("wc")
@settings(max_examples=examples(100), deadline=None)
@given(data=ascii_lines.map(lambda data: data.replace(b"\b", b"")))
def test_width_max_agrees_with_wc_on_ascii(data):
    # wc -L leaves a backspace uncounted (it does not move back): none here.
    assert output(["width", "--max"], data).strip() == by_coreutils(["wc", "-L"], data).strip()


@pytest.mark.parametrize(
    "stdin, columns, expected",
    [
        (u8("ab日cd\n"), "1-2", b"ab\n"),
        (u8("ab日cd\n"), "3-3", b"\n"),  # only half of 日 (columns 3 and 4)
        (u8("ab日cd\n"), "3-4", u8("日\n")),
        (u8("ab日cd\n"), "4-5", b"c\n"),
        (u8("ab日cd\n"), "2-4", u8("b日\n")),
        (u8("ab日cd\n"), "3-", u8("日cd\n")),
        (u8("ab日cd\n"), "-3", b"ab\n"),
        (u8("ab日cd\n"), "5", b"c\n"),
        (u8("ab日cd\n"), "7-9", b"\n"),
        (u8("a日\u0301b\n"), "3-4", b"b\n"),  # the half-covered 日 is left out with its mark
        (u8("e\u0301xy\n"), "1-1", u8("e\u0301\n")),
        (u8("e\u0301xy\n"), "2-3", b"xy\n"),
        (u8("xe\u0301y\n"), "2-2", u8("e\u0301\n")),
        (u8("\u0301ab\n"), "1-1", u8("\u0301a\n")),
        (u8("a\U0001f600b\n"), "2-3", u8("\U0001f600\n")),
        (u8("a\U0001f600b\n"), "3-4", b"b\n"),
        (b"abc\r\nxyz\r\n", "2-2", b"b\r\ny\r\n"),
        (b"abc", "1-1", b"a\n"),  # the last line gets an ending, as coreutils gives it
        (b"ab\r", "2-3", b"b\r\n"),  # a CR without LF is text, one column
        (b"a\tb\bc\n", "2-4", b"\tb\b\n"),  # a tab and a backspace one column each, as in coreutils
        (u8("ab日cd\n"), "1,5", b"ac\n"),
        (u8("ab日cd\n"), "5,1", b"ac\n"),  # pieces in the line's order
        (u8("ab日cd\n"), "4-5,1-3", b"abc\n"),  # 日 crosses from 3 into 4
        (u8("ab日cd\n"), "1-2,3-4", u8("ab日\n")),
        (u8("ab日cd\n"), "1-3,2-4", u8("ab日\n")),  # overlapping: one range
        (u8("ab日cd\n"), "2 3-", u8("b日cd\n")),  # blanks separate too
        (u8("a日\u0301b\n"), "1,4", b"ab\n"),
        (u8("a日\u0301b\n"), "2-3", u8("日\u0301\n")),
        (b"a\xffb\n", "2-2", b"\xff\n"),
        (b"A\x93\xfa\x96\x7b\n", "2-3", b"\x93\xfa\n"),  # under utf8 each of these bytes is a column
    ],
)
def test_cut(stdin, columns, expected):
    assert across_blocks(["cut", "-c", columns], stdin) == expected


@pytest.mark.parametrize(
    "stdin, args, expected",
    [
        (u8("ab日cd\n"), ["--complement", "-c", "3-4"], b"abcd\n"),
        (u8("ab日cd\n"), ["--complement", "-c", "3"], b"abcd\n"),  # 日 lies half in the gaps
        (u8("ab日cd\n"), ["--complement", "-c", "2,5", "--output-delimiter=:"], u8("a:日:d\n")),
        (u8("ab日cd\n"), ["-c", "1-2,3-4,6", "--output-delimiter=:"], u8("ab:日:d\n")),  # adjacent ranges apart
        (u8("ab日cd\n"), ["-c", "1-3,5", "--output-delimiter", "日"], u8("ab日c\n")),
        (u8("ab日cd\n"), ["-c", "3,5-", "--output-delimiter=:"], b"cd\n"),  # 3 selects nothing: no delimiter
        (u8("ab日cd\n"), ["-c", "1-", "--complement"], b"\n"),
        (u8("ab日cd\n"), ["-b", "3-5"], u8("日") + b"\n"),
        (u8("ab日cd\n"), ["-b", "4"], u8("日")[1:2] + b"\n"),  # a byte whatever the encoding
        (b"abc\r\nd", ["-b", "3-4"], b"c\r\n\n"),  # -b: a CR is a byte
        (b"abcd", ["-b", "2-", "--complement"], b"a\n"),
        (b"a\x00bcd\x00efg", ["-z", "-c", "2-3"], b"\x00cd\x00fg\x00"),
        (b"a\nb\x00cd", ["--zero-terminated", "-b", "2"], b"\n\x00d\x00"),
        (b"abc\n", ["-n", "-b", "2"], b"b\n"),
        (b"abc\n", ["--output-delimiter=", "-c", "1,3"], b"a\x00c\n"),  # an empty delimiter is a NUL
        (b"abc\n", ["--output-delimiter", "", "-b", "1,3"], b"a\x00c\n"),
        (b"abc\n", ["--co", "-c", "1"], b"bc\n"),  # coreutils' --complement, the hidden --columns aside
        (b"abc\n", ["--columns", "2"], b"b\n"),
    ],
)
def test_cut_lists(stdin, args, expected):
    assert across_blocks(["cut", *args], stdin) == expected


@pytest.mark.parametrize(
    "encoding, stdin, columns, expected",
    [
        ("wide", b"A\x93\xfa\x96\x7b\n", "2-3", b"\x93\xfa\n"),
        ("wide", b"A\x93\xfa\x96\x7b\n", "3-4", b"\n"),  # each edge falls inside a character
        ("wide", b"A\x93\xfa\x96\x7b\n", "2-", b"\x93\xfa\x96\x7b\n"),
        ("narrow", b"\xe6\x97\xa5\n", "2-3", b"\x97\xa5\n"),
        ("utf8", b"a\xe6\x97\xa5b\n", "2-3", b"\xe6\x97\xa5\n"),
        ("utf8", b"a\xe6\x97\xa5b\n", "3-4", b"b\n"),
    ],
)
def test_cut_bytes(encoding, stdin, columns, expected):
    assert across_blocks(["cut", "--encoding", encoding, "-c", columns], stdin) == expected


@pytest.mark.parametrize(
    "stdin, expected",
    [
        (u8("ab\r\n日本\n\n\u0301\n"), b"2\n4\n0\n0\n"),  # CR is part of the line ending
        (b"\r\n", b"0\n"),
        (b"last line", b"9\n"),
        (b"ab\r", b"2\n"),  # a CR without LF is text: back to column 0
        (b"a\r\r\n", b"1\n"),
        (b"abc\rx\n", b"3\n"),  # the furthest column reached
        (b"abc\bx\n", b"3\n"),  # a backspace takes a column back (wc -L leaves it uncounted)
        (b"\b\bx\n", b"1\n"),  # never below column 0
        (b"a\tb\n", b"9\n"),
        (u8("日\t\t日\n"), b"18\n"),
        (b"\x0c\x0bx\x1b\n", b"4\n"),  # other controls take the table's column
        (b"", b""),
        (b"\x0e\x0f\x7f\n", b"0\n"),  # shift-out, shift-in and DEL take no column
        # The module's lenient reading of UTF-8, where Python's codec would refuse:
        # an encoded surrogate and the 4-byte forms past U+10FFFF are one character
        # of one column each ...
        (b"\xed\xa0\x80\n", b"1\n"),
        (b"\xf4\x90\x80\x80\n", b"1\n"),
        (b"\xf7\xbf\xbf\xbf\n", b"1\n"),
        # ... and a byte that begins no sequence is a character of its own.
        (b"\xc0\xaf\n", b"2\n"),  # an overlong form
        (b"a\x80b\n", b"3\n"),  # a stray continuation byte
        (u8("\U0010fffd\n"), b"1\n"),
    ],
)
def test_width(stdin, expected):
    assert across_blocks(["width"], stdin) == expected


@pytest.mark.parametrize(
    "encoding, stdin, expected",
    [
        ("utf8", u8("日本\n"), b"4\n"),
        ("wide", u8("日本\n"), b"6\n"),
        ("narrow", u8("日本\n"), b"6\n"),
        ("wide", b"\x93\xfa\x96\x7b\r\n", b"4\n"),
    ],
)
def test_width_bytes(encoding, stdin, expected):
    assert across_blocks(["width", "--encoding", encoding], stdin) == expected


@pytest.mark.parametrize(
    "args, stdin, expected",
    [
        (["--tabs=4"], b"a\tb\n", b"5\n"),
        (["--tabs", "1"], b"\t\t\n", b"2\n"),
        (["-z"], b"a\tb\nc\x00de\r\x00", b"11\n2\n"),  # NUL ends a line; LF, and CR before NUL, are text
        (["--zero-terminated", "--max"], b"abc\x00d", b"3\n"),
        (["--ma"], b"ab\ncde\n", b"3\n"),  # a start of --max and of --max-line-length, one option
        (["--max-l"], b"ab\ncde\n", b"3\n"),
    ],
)
def test_width_options(args, stdin, expected):
    assert output(["width", *args], stdin) == expected


def test_width_max_of_no_input_is_0():
    assert output(["width", "--max"]) == b"0\n"


def test_lines_longer_than_a_block():
    lines = [b"x" * 300_000, u8("日") * 100_000, b"", b"ab\r", u8("\u0301") * 100_000] * 3
    data = b"\n".join(lines) + b"\nend"
    assert output(["width"], data).split() == [b"300000", b"200000", b"0", b"2", b"0"] * 3 + [b"3"]
    folded = output(["fold", "-w", "7"], data)
    assert folded.replace(b"\n", b"").replace(b"\r", b"") == data.replace(b"\n", b"").replace(b"\r", b"")
    # 42858 pieces of at most 7 x, 33334 of at most three 日 (6 columns), the empty line,
    # "ab" and the marks, which take no column
    assert folded.count(b"\n") == 3 * (42_858 + 33_334 + 1 + 1 + 1)
    cut = output(["cut", "-c", "199999-"], data).split(b"\n")
    assert cut[:5] == [b"x" * 100_002, u8("日"), b"", b"\r", b""]
    assert output(["cut", "-c", "1"], data).split(b"\n")[4] == u8("\u0301") * 100_000


@pytest.mark.parametrize(
    "line, args, expected",
    [
        (b"abc " * 9000, ["-s", "-w", "4"], b"abc \n" * 9000),
        (u8("日") * 9000, ["-w", "1"], u8("日\n") * 9000),
        (b"a\t" * 9000, ["-w", "8"], b"a\t\n" * 9000),
        (b"xy" * 90000 + b"\r", ["-w", "2"], b"xy\r\n" * 90000),
    ],
    # Short ids: pytest puts the id in every child's environment, where one of these
    # lines would pass the kernel's limit on a single string.
    ids=["blanks", "wide", "tabs", "ending-cr"],
)
def test_fold_of_a_line_of_many_pieces(line, args, expected):
    assert output(["fold", *args], line + b"\n") == expected


# Bytes that make the UTF-8 reading interesting: ASCII, line ends, blanks,
# lead bytes of every length, continuation bytes and bytes that lead nothing.
telling_bytes = st.binary(max_size=60) | st.lists(
    st.sampled_from(
        [b"a", b" ", b"\t", b"\n", b"\r", b"\x80", b"\xbf", b"\xc3", b"\xe6", b"\x97", b"\xa5", b"\xf0", b"\x9f"]
        + [b"\xed", b"\xf4", b"\xff", u8("\u0301"), u8("日"), u8("\U0001f600")]
    ),
    max_size=40,
).map(b"".join)


# Short lines of narrow, wide and zero-width characters, so that the edges of a range
# often fall on a wide character, and lines with CRs.
text_lines = (
    st.lists(
        st.lists(
            st.sampled_from([b"a", b"b", b" ", b"\xff", b"\x80", u8("\u0301"), u8("日"), u8("本"), u8("\U0001f600")]),
            max_size=14,
        ).map(b"".join),
        max_size=4,
    ).map(b"\n".join)
    | st.lists(
        st.tuples(
            st.lists(st.sampled_from([b"a", b"\r", b" ", u8("日"), u8("\u0301")]), max_size=14).map(b"".join),
            st.sampled_from([b"\r\n", b"\n"]),
        ).map(b"".join),
        max_size=4,
    ).map(b"".join)
    | telling_bytes
)


@settings(max_examples=examples(150), deadline=None)
@given(data=telling_bytes, width=st.integers(1, 9))
def test_default_reading_is_the_utf8_mode(data, width):
    for args in (["width"], ["fold", "-w", str(width)], ["cut", "-c", f"{width}-{width + 3}"]):
        assert output(args, data) == output([*args, "--encoding", "utf8"], data)


def lines_of(data):
    """The lines of data, each with its ending: (text, ending)."""
    lines = []
    for line in data.split(b"\n")[:-1] if data.endswith(b"\n") else data.split(b"\n"):
        lines.append((line, b"\n"))
    if not data.endswith(b"\n") and lines:
        lines[-1] = (lines[-1][0], b"")
    for i, (text, ending) in enumerate(lines):
        if ending and text.endswith(b"\r"):
            lines[i] = (text[:-1], b"\r\n")
    return [] if not data else lines


CONTROLS = (b"\t", b"\b", b"\r")


def characters(text):
    """The characters of a line under utf8, as the module's decoder steps through them,
    with the width calc_width gives each alone; a zero-width one joins the character
    before it (at the start, a group of no columns). A tab, backspace or carriage
    return begins a group of its own, whose columns cursor_after() counts."""
    groups = [[b"", 0]]
    pos = 0
    while pos < len(text):
        after = termcols.decode_one(text, pos)[1]
        char = text[pos:after]
        width = termcols.calc_width(char)
        if width or char in CONTROLS:
            groups.append([b"", width])
        groups[-1][0] += char
        pos = after
    return [g for g in groups if g[0]]


def cursor_after(col, group, tab_stop=8):
    """The screen column after a group that starts at col."""
    first = group[0][:1]
    if first == b"\t":
        return col + tab_stop - col % tab_stop
    if first == b"\b":
        return max(col - 1, 0)
    if first == b"\r":
        return 0
    return col + group[1]


def fold_by_characters(text, width, at_blanks):
    """The pieces of one folded line: as many characters as fit in width columns, or
    the one that does not fit alone; with -s, up to the last blank that fits."""
    groups = characters(text)
    pieces, i = [], 0
    while True:
        # What does not fit alone goes alone, with what moves the cursor back after it.
        col, j = 0, i
        while j < len(groups) and (cursor_after(col, groups[j]) <= width or j == i):
            col = cursor_after(col, groups[j])
            j += 1
        if j == len(groups):
            pieces.append(groups[i:])
            break
        if at_blanks:
            blanks = [k for k in range(i, j) if groups[k][0][:1] in (b" ", b"\t")]
            if blanks:
                j = blanks[-1] + 1
        if j == len(groups):
            pieces.append(groups[i:])
            break
        pieces.append(groups[i:j])
        i = j
    return [b"".join(g[0] for g in piece) for piece in pieces]


@settings(max_examples=examples(300), deadline=None)
@given(data=text_lines, width=st.integers(1, 9), spaces=st.booleans())
def test_fold_takes_the_characters_that_fit(data, width, spaces):
    args = ["fold", "-w", str(width)] + (["-s"] if spaces else [])
    expected = b"".join(
        (ending or b"\n").join(fold_by_characters(text, width, spaces)) + ending for text, ending in lines_of(data)
    )
    assert output(args, data) == expected


@settings(max_examples=examples(200), deadline=None)
@given(
    data=text_lines,
    width=st.integers(1, 9),
    spaces=st.booleans(),
    encoding=st.sampled_from(["utf8", "wide", "narrow"]),
)
def test_fold_is_lossless(data, width, spaces, encoding):
    args = ["fold", "-w", str(width), "--encoding", encoding] + (["-s"] if spaces else [])
    folded = output(args, data)
    pieces = []
    for text, ending in lines_of(data):
        line_pieces = output(args, text + ending)
        body = line_pieces[: len(line_pieces) - len(ending)]
        assert body.replace(b"\r\n" if ending == b"\r\n" else b"\n", b"") == text
        pieces.append(line_pieces)
    assert b"".join(pieces) == folded  # line after line


END = 10**30  # past every line


def ranges_of(cut_list, complement=False):
    """The ranges a LIST names, sorted, the overlapping ones merged (adjacent ones stay
    apart); with complement, the runs of positions they leave out."""
    ranges = []
    for item in cut_list.split(","):
        first, dash, last = item.partition("-")
        ranges.append((int(first or 1), (int(last) if last else END) if dash else int(first)))
    merged = []
    for first, last in sorted(ranges):
        if merged and first <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], last))
        else:
            merged.append((first, last))
    if not complement:
        return merged
    gaps, position = [], 1
    for first, last in merged:
        if first > position:
            gaps.append((position, first - 1))
        position = last + 1
    return gaps + ([(position, END)] if position < END else [])


def cut_by_characters(text, ranges, delimiter=b""):
    """The columns of one line inside the ranges, from its characters one by one: a
    character is kept where one range holds all its columns; leading marks where a
    range starts at 1. The delimiter goes between the pieces of different ranges."""
    pieces, col = {}, 0
    for chars, width in characters(text):
        for k, (first, last) in enumerate(ranges):
            if (width == 0 and first == 1) or (width and first <= col + 1 and col + width <= last):
                pieces[k] = pieces.get(k, b"") + chars
        col += width
    return delimiter.join(pieces[k] for k in sorted(pieces))


def a_list(items):
    return ",".join(f"{first}-{first + span}" if span else f"{first}" for first, span in items)


lists = st.lists(st.tuples(st.integers(1, 9), st.integers(0, 6)), min_size=1, max_size=3).map(a_list) | st.builds(
    lambda first, rest: f"{first}-" + (f",{rest}" if rest else ""), st.integers(1, 9), st.sampled_from(["", "-2", "4"])
)


@settings(max_examples=examples(300), deadline=None)
@given(data=text_lines, cut_list=lists, complement=st.booleans(), delimiter=st.sampled_from([None, "", ":", "<>"]))
def test_cut_takes_the_characters_inside_the_ranges(data, cut_list, complement, delimiter):
    args = ["cut", "-c", cut_list] + (["--complement"] if complement else [])
    args += [] if delimiter is None else [f"--output-delimiter={delimiter}"]
    joint = b"\0" if delimiter == "" else (delimiter or "").encode()
    expected = b"".join(
        cut_by_characters(text, ranges_of(cut_list, complement), joint) + (ending or b"\n")
        for text, ending in lines_of(data)
    )
    assert output(args, data) == expected


@coreutils("cut")
@settings(max_examples=examples(200), deadline=None)
@given(
    data=st.binary(max_size=40) | ascii_lines,
    cut_list=lists,
    options=st.sampled_from(
        [[], ["--complement"], ["--output-delimiter=:"], ["--complement", "--output-delimiter=<>"]]
        + [["--output-delimiter="]]
    ),
    z=st.booleans(),
)
def test_cut_bytes_agree_with_coreutils(data, cut_list, options, z):
    args = ["-b", cut_list, *options] + (["-z"] if z else [])
    assert output(["cut", *args], data) == by_coreutils(["cut", *args], data)


@coreutils("cut")
@settings(max_examples=examples(100), deadline=None)
@given(data=ascii_lines.map(lambda data: data.replace(b"\r", b"")), cut_list=lists, complement=st.booleans())
def test_cut_columns_agree_with_coreutils_on_ascii(data, cut_list, complement):
    # coreutils counts a tab or backspace as one, as the width table does.
    args = ["-c", cut_list, "--output-delimiter=:"] + (["--complement"] if complement else [])
    assert output(["cut", *args], data) == by_coreutils(["cut", *args], data)


class TestFiles:
    @pytest.fixture
    def files(self, tmp_path):
        (tmp_path / "a.txt").write_bytes(u8("日本\n"))
        (tmp_path / "b.txt").write_bytes(b"abc\n")
        (tmp_path / "c.txt").write_bytes(b"xy\n")
        (tmp_path / "c\nd").write_bytes(b"xyz\n")
        (tmp_path / "e f").write_bytes(b"x\n")
        (tmp_path / "nl").write_bytes(b"\n")
        (tmp_path / "-s").write_bytes(b"dash s\n")
        (tmp_path / "dir").mkdir()
        return tmp_path

    @pytest.mark.parametrize(
        "bad, reason, shown",
        [
            ("missing.txt", "No such file or directory", b""),
            ("dir", "Is a directory", b"      0 dir\n"),  # opened: its figure, as wc gives it
        ],
    )
    def test_unreadable_file_is_reported_and_the_rest_done(self, files, bad, reason, shown):
        message = f"termcols: {bad}: {reason}\n".encode()
        # wc -L's layout: the figures as wide as the digits of all the files' bytes
        # (7 where one is no regular file), each with its file's name.
        figures = b" 4 a.txt\n" + shown + b" 3 b.txt\n" + b" 4 total\n"
        if shown:
            figures = figures.replace(b" 4 ", b"      4 ").replace(b" 3 ", b"      3 ")
        assert call(["width", "--max", "a.txt", bad, "b.txt"], cwd=files) == (1, figures, message)
        assert call(["width", "a.txt", bad, "b.txt"], cwd=files)[0::2] == (1, message)

    def test_each_line_with_its_file_name(self, files):
        assert output(["width", "a.txt", "b.txt", "a.txt"], cwd=files) == b" 4 a.txt\n 3 b.txt\n 4 a.txt\n"

    def test_dash_reads_standard_input_in_its_place(self, files):
        expected = b"      4 a.txt\n      2 -\n      3 b.txt\n"
        assert call(["width", "a.txt", "-", "b.txt"], stdin=b"xy\n", cwd=files) == (0, expected, b"")

    @pytest.mark.parametrize(
        "args, expected",
        [
            (["--max", "b.txt", "a.txt"], b" 3 b.txt\n 4 a.txt\n 4 total\n"),  # 11 bytes: two digits
            (["-L", "b.txt", "a.txt", "b.txt"], b" 3 b.txt\n 4 a.txt\n 3 b.txt\n 4 total\n"),
            (["--max", "a.txt", "c.txt"], b" 4 a.txt\n 2 c.txt\n 4 total\n"),  # 10 bytes: two digits
            (["--max", "b.txt", "c.txt"], b"3 b.txt\n2 c.txt\n3 total\n"),  # 7 bytes: one
            (["--max", "c.txt", "c.txt", "c.txt", "nl"], b" 2 c.txt\n 2 c.txt\n 2 c.txt\n 0 nl\n 2 total\n"),  # 10
            # wc quotes only a name that would break its line.
            (["c.txt", "c\nd", "e f"], b"2 c.txt\n3 'c'$'\\n''d'\n1 e f\n"),
            (["--max-line-length", "b.txt"], b"3\n"),  # one file: the figure alone
            # An input with no status adds no size, first or not, as in wc.
            (["--max", "missing.txt", "a.txt"], b"4 a.txt\n4 total\n"),
            (["--max", "missing.txt", "a.txt", "b.txt"], b" 4 a.txt\n 3 b.txt\n 4 total\n"),
        ],
    )
    def test_max_over_all_files(self, files, args, expected):
        assert call(["width", *args], cwd=files)[1] == expected

    def test_width_of_many_files_agrees_with_wc(self, files):
        if shutil.which("wc") is None:
            pytest.skip(f"no coreutils wc on PATH; {runs_in(CPYTHON_JOB)}")
        args = ["b.txt", "a.txt", "-s", "b.txt"]
        (files / "a.txt").write_bytes(b"x\ty\n" * 500)
        assert (
            output(["width", "--max", "--", *args], cwd=files)
            == subprocess.run(["wc", "-L", "--", *args], capture_output=True, cwd=files, timeout=60).stdout
        )

    @pytest.mark.parametrize(
        "args, expected",
        [
            (["width", "a.txt", "--max"], b"4\n"),
            (["fold", "a.txt", "-w", "2", "b.txt"], u8("日\n本\nab\nc\n")),
            (["cut", "b.txt", "-c", "2", "a.txt"], b"b\n\n"),
            (["cut", "-c", "3-4", "--", "a.txt"], u8("本\n")),
            # -- ends the options: what follows is a file, whatever it looks like.
            (["fold", "-w", "2", "--", "-s"], b"da\nsh\n s\n"),
            (["width", "--", "-s", "--max"], None),
        ],
    )
    def test_files_before_between_and_after_options(self, files, args, expected):
        if expected is None:
            status, out, err = call(args, cwd=files)
            assert (status, out, err) == (1, b"6 -s\n", b"termcols: --max: No such file or directory\n")
        else:
            assert output(args, cwd=files) == expected


@pytest.mark.parametrize(
    "name, shown",
    [
        ("no\nsuch", "'no'$'\\n''such'"),
        ("a b", "'a b'"),
        ("it's", '"it\'s"'),
        ("a\tb", "'a'$'\\t''b'"),
        ("\x7f", "''$'\\177'"),
        ("日本", "日本"),
        ("x#", "x#"),
        ("#x", "'#x'"),
        ("a'b$c", "'a'\\''b$c'"),
        ("a\x1b", "'a'$'\\033'"),
        ("x\ry", "'x'$'\\r''y'"),
        ("x\a\b\v\f", "'x'$'\\a\\b\\v\\f'"),
    ],
)
def test_names_are_quoted_as_coreutils_quotes_them(name, shown, tmp_path):
    status, out, err = call(["width", name], cwd=tmp_path)
    assert (status, out) == (1, b"")
    assert err == f"termcols: {shown}: No such file or directory\n".encode()


def octal(data):
    return "".join(f"\\{b:03o}" for b in data)


# The edges of the shell-escape rule: a character is written as it is where Python's
# strict codec decodes it and it is no control (C0, DEL, C1); each byte of anything
# else is escaped. Each edge stands beside the case one step inside it.
@pytest.mark.parametrize(
    "name, printed",
    [
        (b"x\xff", False),
        (b"\x80", False),  # a continuation byte alone
        (b"\xe6\x97", False),  # cut short
        (b"\xc2\x9f", False),  # U+009F, the last C1 control
        (b"\xc2\xa0", True),  # U+00A0
        (b"\xc2\x80", False),  # U+0080, the first C1 control
        (b"\xc0\xaf", False),  # overlong forms of "/", in 2, 3 and 4 bytes
        (b"\xe0\x80\xaf", False),
        (b"\xf0\x80\x80\xaf", False),
        (b"\xdf\xbf", True),  # U+07FF, the last 2-byte form ...
        (b"\xe0\xa0\x80", True),  # ... and U+0800, the first 3-byte one
        (b"\xe0\x9f\xbf", False),  # U+07FF overlong in 3 bytes
        (b"\xed\x9f\xbf", True),  # U+D7FF, the last before the surrogates
        (b"\xed\xa0\x80", False),  # U+D800, the first surrogate
        (b"\xed\xbf\xbf", False),  # U+DFFF, the last surrogate
        (b"\xee\x80\x80", True),  # U+E000, the first after them
        (b"\xef\xbf\xbf", True),  # U+FFFF, the last 3-byte form ...
        (b"\xf0\x90\x80\x80", True),  # ... and U+10000, the first 4-byte one
        (b"\xf0\x8f\xbf\xbf", False),  # U+FFFF overlong in 4 bytes
        (b"\xf4\x8f\xbf\xbf", True),  # U+10FFFF, the last code point
        (b"\xf4\x90\x80\x80", False),  # U+110000, the first past it
        (b"\xf7\xbf\xbf\xbf", False),  # the largest 4-byte form
        (b"\xf8\x88\x80\x80\x80", False),  # a 5-byte form
    ],
)
def test_name_quoting_at_the_edges_of_the_rule(name, printed, tmp_path):
    # Python's codec and categories are the oracle of the rule.
    try:
        text = name.decode("utf-8")
        assert printed == all(unicodedata.category(c) != "Cc" for c in text)
    except UnicodeDecodeError:
        assert not printed
    lead = name[:1] if name[:1].isascii() else b""
    shown = name.decode() if printed else f"'{lead.decode()}'$'{octal(name[len(lead) :])}'"
    message = f"termcols: {shown}: No such file or directory\n".encode()
    assert call(["width", os.fsdecode(name)], cwd=tmp_path)[2] == message


@pytest.mark.parametrize("command", [[], ["width"], ["fold"], ["cut"]])
def test_help_and_version(command):
    status, out, err = call([*command, "--help"])
    assert (status, err) == (0, b"")
    assert out.startswith(" ".join(["Usage: termcols", *command]).encode())
    # An 80-column terminal shows every line whole, as coreutils' help keeps it.
    assert [line for line in out.decode("ascii").splitlines() if len(line) > 80] == []
    assert call([*command, "--version"]) == (0, b"termcols " + termcols_version() + b"\n", b"")


# Before the command only --help and --version, which may be shortened, and -- that
# ends them.
@pytest.mark.parametrize(
    "args, expected",
    [
        (["--hel"], b"Usage: termcols COMMAND"),
        (["--v"], b"termcols "),
        (["--help", "width"], b"Usage: termcols COMMAND"),
        (["--", "width", "--max"], b"3\n"),
    ],
)
def test_options_before_the_command(args, expected):
    assert output(args, b"ab\ncde\n").startswith(expected)


def termcols_version():
    from importlib.metadata import version

    return version("termcols").encode()


FIELDS = "fields are not screen columns: -f, -d and -s are not offered (coreutils' cut has them)"


@pytest.mark.parametrize(
    "args, message, command",
    [
        ([], "missing command (width, fold or cut)", ""),
        (["wrap"], "unknown command 'wrap' (width, fold or cut)", ""),
        (["fo"], "unknown command 'fo' (width, fold or cut)", ""),  # a command is named whole
        (["--max"], "unrecognized option '--max'", ""),
        (["cut", "a", "b"], "you must specify a list of bytes, characters, or fields", "cut"),
        (["cut", "--complement"], "you must specify a list of bytes, characters, or fields", "cut"),
        (["cut", "-c", "1", "-b", "2"], "only one list may be specified", "cut"),
        (["cut", "-c1", "-c2"], "only one list may be specified", "cut"),
        (["cut", "-f", "1"], FIELDS, "cut"),
        (["cut", "-c", "1", "-d", ":"], FIELDS, "cut"),
        (["cut", "-s", "-c", "1"], FIELDS, "cut"),
        (["cut", "--fields=2"], FIELDS, "cut"),
        (["cut", "--c", "1"], "option '--c' is ambiguous; possibilities: '--characters' '--complement'", "cut"),
        (["cut", "--col", "1"], "unrecognized option '--col'", "cut"),  # --columns is taken only whole
        # getopt_long names a long option as given, its value included.
        (["cut", "--c=1"], "option '--c=1' is ambiguous; possibilities: '--characters' '--complement'", "cut"),
        (["cut", "--col=1"], "unrecognized option '--col=1'", "cut"),
        (["width", "--maximum=2"], "unrecognized option '--maximum=2'", "width"),
        (["fold", "-z", "-L"], "invalid option -- 'L'", "fold"),
        (["cut", "-3"], "invalid option -- '3'", "cut"),
        (["width", "--encoding", "latin1"], "invalid encoding: 'latin1' (utf8, wide or narrow)", "width"),
        (["width", "--maximum"], "unrecognized option '--maximum'", "width"),
        (["width", "--max=1"], "option '--max' doesn't allow an argument", "width"),
        (["fold", "-s", "-w"], "option requires an argument -- 'w'", "fold"),
        (["fold", "--width"], "option '--width' requires an argument", "fold"),
        (["fold", "-w", "2", "-x"], "invalid option -- 'x'", "fold"),
        (["width", "--e", "x"], "invalid encoding: 'x' (utf8, wide or narrow)", "width"),
    ],
)
def test_usage_errors(args, message, command):
    status, out, err = call(args)
    assert (status, out) == (1, b"")
    help_of = " ".join(["termcols", command]).strip()
    assert err == f"termcols: {message}\nTry '{help_of} --help' for more information.\n".encode()


# A number that is no count is refused in one line, with no usage hint, as coreutils'
# fold refuses a width.
@pytest.mark.parametrize(
    "args, message",
    [
        (["fold", "--tabs=0"], f"invalid tab size: '0': {os.strerror(errno.ERANGE)}"),
        (["width", "--tabs", "x"], "invalid tab size: 'x'"),
        (["fold", "-3s"], "invalid number of columns: '3s'"),
        (["fold", "-w", "-weird"], "invalid number of columns: '-weird'"),
        (["fold", "-w", "a\nb"], "invalid number of columns: 'a'$'\\n''b'"),
    ],
)
def test_numbers_refused(args, message):
    assert call(args) == (1, b"", f"termcols: {message}\n".encode())


@pytest.mark.parametrize(
    "args, expected",
    [
        (["-w7"], b"abcdefg\nh\n"),
        (["-sw", "3"], b"abc\ndef\ngh\n"),
        (["--width=4"], b"abcd\nefgh\n"),
        (["--wid", "4", "--sp"], b"abcd\nefgh\n"),  # long options may be shortened
        (["-3"], b"abc\ndef\ngh\n"),  # coreutils' obsolete -WIDTH
        (["-s3"], b"abc\ndef\ngh\n"),
        (["-12", "-w", "5"], b"abcde\nfgh\n"),
        (["-9"], b"abcdefgh\n"),  # each digit begins the obsolete form, 9 too
    ],
)
def test_option_forms(args, expected):
    assert output(["fold", *args], b"abcdefgh\n") == expected


# The largest count the command takes: its offsets are as wide as a Py_ssize_t (2^63 - 1,
# or 2^31 - 1 on a 32-bit machine).
BIGGEST = sys.maxsize


@pytest.mark.parametrize("value", ["1", "7", "07", str(BIGGEST), f"000{BIGGEST}"])
def test_width_numbers_accepted(value):
    expected = b"\n".join([b"abcdefgh"[i : i + int(value)] for i in range(0, 8, int(value))]) + b"\n"
    assert output(["fold", "-w", value], b"abcdefgh\n") == expected


# A count from 1 to the largest offset: outside that range it is refused with the
# reason, as coreutils' fold refuses a width.
@pytest.mark.parametrize(
    "value",
    # 2 * (BIGGEST + 1) + 5 is 5 where the digits wrap.
    ["0", "00", str(BIGGEST + 1), "18446744073709551606", str(2 * (BIGGEST + 1) + 5), "123456789012345678901234567890"],
)
@pytest.mark.parametrize(
    "option, command, message",
    [
        ("-w", "fold", "invalid number of columns"),
        ("--tabs", "fold", "invalid tab size"),
        ("--tabs", "width", "invalid tab size"),
    ],
)
def test_numbers_out_of_range(value, option, command, message):
    reason = f"termcols: {message}: '{value}': {os.strerror(errno.ERANGE)}\n"
    assert call([command, option, value], b"abc\n") == (1, b"", reason.encode())


# Columns near the largest an Offset holds: a width is exact or refused, never wrapped,
# and fold compares them without overflow.
@pytest.mark.parametrize(
    "args, stdin, expected, refused",
    [
        (["width", f"--tabs={BIGGEST}"], b"\t\n", b"%d\n" % BIGGEST, False),
        (["width", f"--tabs={BIGGEST // 2}"], b"\t\t\n", b"%d\n" % (BIGGEST - 1), False),
        (["width", "--max", f"--tabs={BIGGEST}"], u8("日\t\n"), b"%d\n" % BIGGEST, False),
        (["width", f"--tabs={BIGGEST}"], b"\tx\n", b"", True),
        (["width", "--tabs", str(BIGGEST // 2 + 1)], b"a\n\t\t\nb\n", b"1\n", True),  # what came before stands
        (["fold", f"--tabs={BIGGEST}", "-w", str(BIGGEST)], b"a\tb\n", b"a\t\nb\n", False),
        (["fold", f"--tabs={BIGGEST}", "-w", str(BIGGEST)], b"\t\t\n", b"\t\n\t\n", False),
        (["fold", f"--tabs={BIGGEST}", "-w", str(BIGGEST - 1)], b"\t\bx\n", b"\t\b\nx\n", False),
        (["fold", f"--tabs={BIGGEST}", "-w", "3"], b"ab\t\bc\n", b"ab\n\t\n\bc\n", False),
        (["fold", "--tabs", str(BIGGEST // 2 + 1), "-w", str(BIGGEST)], b"\t\tx\n", b"\t\n\tx\n", False),
        (["fold", "-c", f"--tabs={BIGGEST}", "-w", str(BIGGEST)], b"a\tb\n", b"a\t\nb\n", False),
    ],
)
def test_columns_at_the_largest_offset(args, stdin, expected, refused):
    message = b"termcols: input line is too long\n" if refused else b""
    assert call(args, stdin) == (int(refused), expected, message)


@pytest.mark.parametrize("value", ["0", "00", "", " 5", "5 ", "1_0", "+2", "-2", "٣", "３", "²", "1e3", "0x10", "5.0"])
def test_width_numbers_refused(value):
    status, out, err = call(["fold", "-w", value], b"abc\n")
    assert (status, out) == (1, b"")
    assert err.startswith(b"termcols: invalid number of columns: ")


@pytest.mark.parametrize(
    "value, expected",
    [
        ("2", b"b\n"),
        ("2-3", b"bc\n"),
        ("2-", b"bcd\n"),
        ("-2", b"ab\n"),
        ("02-003", b"bc\n"),
        ("1-2147483648", b"abcd\n"),
        ("3-18446744073709551614", b"cd\n"),  # the largest position coreutils takes
        ("18446744073709551613-18446744073709551614", b"\n"),
        ("4,1", b"ad\n"),
        ("1\t3", b"ac\n"),
        ("2-3,3-4", b"bcd\n"),
        ("2-,-1", b"abcd\n"),
    ],
)
def test_lists_accepted(value, expected):
    assert output(["cut", "-c", value], b"abcd\n") == expected
    assert output(["cut", "-b", value], b"abcd\n") == expected


# coreutils 9.10's messages for each fault of a LIST.
NUMBERED_FROM_1 = "byte/character positions are numbered from 1"


@pytest.mark.parametrize(
    "value, message",
    [
        ("0", NUMBERED_FROM_1),
        ("0-2", NUMBERED_FROM_1),
        ("", NUMBERED_FROM_1),
        ("2,,3", NUMBERED_FROM_1),
        ("3-2", "invalid decreasing range"),
        ("-0", "invalid decreasing range"),
        (
            "99999999999999999999999-99999999999999999999998",
            "byte/character offset '99999999999999999999999' is too large",
        ),
        ("-", "invalid range with no endpoint: -"),
        ("1,-", "invalid range with no endpoint: -"),
        ("2-3-4", "invalid byte or character range"),
        ("--", "invalid byte or character range"),
        ("a-b", "invalid byte/character position 'a-b'"),
        ("1-a", "invalid byte/character position 'a'"),
        ("+2-+3", "invalid byte/character position '+2-+3'"),
        ("1_0", "invalid byte/character position '_0'"),
        ("٣", "invalid byte/character position '٣'"),
        ("1-\n", "invalid byte/character position ''$'\\n'"),
        ("18446744073709551615", "byte/character offset '18446744073709551615' is too large"),
        ("2,18446744073709551616-3", "byte/character offset '18446744073709551616' is too large"),
    ],
)
@pytest.mark.parametrize("option", ["-c", "-b"])
def test_lists_refused(value, message, option):
    assert call(["cut", option, value], b"abcd\n") == (
        1,
        b"",
        f"termcols: {message}\nTry 'termcols cut --help' for more information.\n".encode(),
    )


@pytest.mark.skipif(not os.environ.get("TERMCOLS_HUGE_TESTS"), reason=f"streams 2 GiB; {runs_in(HUGE_TESTS_JOB)}")
@pytest.mark.skipif(os.name != "posix", reason=f"a shell pipeline; {runs_in(HUGE_TESTS_JOB)}")
# cut ends the last line with a newline, as coreutils does.
@pytest.mark.parametrize("first, expected", [(2**31 + 2, b"b\n"), (2**31 + 1, u8("日b\n"))])
def test_columns_past_a_32_bit_int(first, expected):
    # 2^31 columns of "a", then 日 on columns 2^31 + 1 and 2^31 + 2.
    script = f"{{ head -c {2**31} /dev/zero | tr '\\0' a; printf '\\346\\227\\245b'; }} | \"$0\" cut -c {first}-"
    done = subprocess.run(["sh", "-c", script, TERMCOLS], capture_output=True, timeout=600)
    assert (done.returncode, done.stdout, done.stderr) == (0, expected, b"")
