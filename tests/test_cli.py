"""The `termcols` command run in-process, through termcols_cli.run over
in-memory streams (what needs a real process is in test_cli_process.py).

Expected outputs are worked out from the column widths: ASCII letters, blanks,
tabs and undecodable bytes 1; combining marks (U+0300..U+036F) 0; CJK, kana,
Hangul syllables, full-width forms, U+3000 and emoji 2.
"""

import io
import shutil
import subprocess
import unicodedata
from pathlib import Path

import pytest
import termcols_cli
from hypothesis import given, settings
from hypothesis import strategies as st

SAMPLE = Path(__file__).resolve().parent.parent / "samples" / "sample.txt"


def call(args, stdin=b"", read_size=None):
    """(exit status, stdout, stderr) of one command line; read_size makes
    standard input hand over at most that many bytes a read, as a pipe can."""
    source = io.BytesIO(stdin)
    out, err = [], []

    def read(size):
        return source.read(size if read_size is None else min(size, read_size))

    status = termcols_cli.run(list(args), termcols_cli.Streams(read, out.append, err.append))
    return status, b"".join(out), b"".join(err)


def output(args, stdin=b"", read_size=None):
    status, out, err = call(args, stdin, read_size)
    assert (status, err) == (0, b""), err
    return out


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

    def test_utf8_bytes_mode_measures_like_text(self):
        # The sample's only malformed bytes are single undecodable bytes, one column each in both modes.
        assert output(["width", "--encoding", "utf8", str(SAMPLE)]).split() == [b"%d" % w for w in SAMPLE_WIDTHS]

    @pytest.mark.parametrize("width", [1, 2, 3, 5, 8, 13, 21, 34, 49, 50])
    @pytest.mark.parametrize("options", [[], ["-s"], ["--encoding", "utf8"]])
    def test_fold_only_adds_line_breaks(self, width, options):
        original = SAMPLE.read_bytes()
        folded = output(["fold", "-w", str(width), *options, str(SAMPLE)])
        assert folded.replace(b"\n", b"") == original.replace(b"\n", b"")
        if width >= 2:  # no character is wider than 2
            assert int(output(["width", "--max"], folded)) <= width

    @pytest.mark.parametrize("width", [1, 2, 3, 5, 8, 13])
    @pytest.mark.parametrize("options", [[], ["-s"], ["--encoding", "utf8"]])
    def test_fold_splits_no_character(self, width, options):
        well_formed = b"".join(line for line in SAMPLE.read_bytes().splitlines(True) if b"\xff" not in line)
        for line in fold(well_formed, "-w", str(width), *options).split(b"\n"):
            text = line.decode("utf-8")  # strict: a split sequence would not decode
            assert not text or not unicodedata.combining(text[0]), "a mark was cut off its character"


def fold(stdin, *args, read_size=None):
    return output(["fold", *args], stdin, read_size)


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
        (b"abc", ["-w", "2"], b"ab\nc"),  # no line ending is added at the end
        (b"ab\r", ["-w", "2"], b"ab\n\r"),  # a CR without LF is text
        (b"\n\n", ["-w", "2"], b"\n\n"),
        (b"", ["-w", "2"], b""),
        (b"a\tb\n", ["-w", "2"], b"a\t\nb\n"),  # a tab is one column
        (b"\xff\xfe\xfd\n", ["-w", "2"], b"\xff\xfe\n\xfd\n"),
        (
            b"\xe6\x97\xe6\x97\xa5\n",
            ["-w", "2"],
            b"\xe6\x97\n\xe6\x97\xa5\n",
        ),  # a cut-short sequence: 2 bytes, 2 columns
        (u8("日本 語のテキスト\n"), ["-s", "-w", "6"], u8("日本 \n語のテ\nキスト\n")),
        (b"abc defgh\n", ["-s", "-w", "4"], b"abc \ndefg\nh\n"),
        (u8("ab \u0301cd\n"), ["-s", "-w", "4"], u8("ab \u0301\ncd\n")),  # a mark on the blank stays with it
        (b"a\tbc d\n", ["-s", "-w", "3"], b"a\t\nbc \nd\n"),  # a tab is a blank
        (b"a\xe6\x97\xa5b\n", ["--encoding", "utf8", "-w", "2"], b"a\n\xe6\x97\xa5\nb\n"),
        (b"\x93\xfa\x96\x7bA\n", ["--encoding", "wide", "-w", "3"], b"\x93\xfa\n\x96\x7bA\n"),
        (b"\x93\xfa\n", ["--encoding", "wide", "-w", "1"], b"\x93\xfa\n"),
        (b"\xe6\x97\xa5\n", ["--encoding", "narrow", "-w", "2"], b"\xe6\x97\n\xa5\n"),
    ],
)
@pytest.mark.parametrize("read_size", [None, 1, 3])
def test_fold(stdin, args, expected, read_size):
    assert fold(stdin, *args, read_size=read_size) == expected


@pytest.mark.skipif(shutil.which("fold") is None, reason="no coreutils fold")
@pytest.mark.parametrize("width", [1, 3, 4, 5, 7, 10])
@pytest.mark.parametrize(
    "text",
    [b"hello world", b"a bb ccc dddd eeeee", b"  leading and trailing  ", b"nospaceatallinthisline", b"x  y   z"],
)
def test_fold_at_blanks_agrees_with_coreutils_on_ascii(text, width):
    # On ASCII text without tabs a column is a byte, so coreutils is a fair judge.
    expected = subprocess.run(["fold", "-s", "-w", str(width)], input=text + b"\n", capture_output=True).stdout
    assert fold(text + b"\n", "-s", "-w", str(width)) == expected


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
        (u8("e\u0301xy\n"), "1-1", u8("e\u0301\n")),
        (u8("e\u0301xy\n"), "2-3", b"xy\n"),
        (u8("xe\u0301y\n"), "2-2", u8("e\u0301\n")),
        (u8("\u0301ab\n"), "1-1", u8("\u0301a\n")),
        (u8("a\U0001f600b\n"), "2-3", u8("\U0001f600\n")),
        (u8("a\U0001f600b\n"), "3-4", b"b\n"),
        (b"abc\r\nxyz\r\n", "2-2", b"b\r\ny\r\n"),
        (b"abc", "1-1", b"a"),
        (b"ab\r", "2-3", b"b\r"),  # a CR without LF is text, one column
        (b"a\xffb\n", "2-2", b"\xff\n"),
    ],
)
@pytest.mark.parametrize("read_size", [None, 2])
def test_cut(stdin, columns, expected, read_size):
    assert output(["cut", "-c", columns], stdin, read_size) == expected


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
    assert output(["cut", "--encoding", encoding, "-c", columns], stdin) == expected


@pytest.mark.parametrize(
    "stdin, expected",
    [
        (u8("ab\r\n日本\n\n\u0301\n"), b"2\n4\n0\n0\n"),  # CR is part of the line ending
        (b"\r\n", b"0\n"),
        (b"last line", b"9\n"),
        (b"ab\r", b"3\n"),
        (b"a\r\r\n", b"2\n"),
        (b"", b""),
        (b"\x0e\x0f\x7f\n", b"0\n"),  # shift-out, shift-in and DEL take no column
    ],
)
def test_width(stdin, expected):
    assert output(["width"], stdin) == expected


@pytest.mark.parametrize(
    "encoding, stdin, expected",
    [("utf8", u8("日本\n"), b"4\n"), ("wide", u8("日本\n"), b"6\n"), ("narrow", u8("日本\n"), b"6\n")],
)
def test_width_bytes(encoding, stdin, expected):
    assert output(["width", "--encoding", encoding], stdin) == expected


def test_lines_longer_than_a_read_and_across_reads():
    lines = [b"x" * 300_000, u8("日") * 100_000, b"", b"ab\r"] * 3
    data = b"\n".join(lines) + b"\nend"
    assert output(["width"], data).split() == [b"300000", b"200000", b"0", b"2"] * 3 + [b"3"]
    folded = output(["fold", "-w", "7"], data)
    assert folded.replace(b"\n", b"").replace(b"\r", b"") == data.replace(b"\n", b"").replace(b"\r", b"")
    # 42858 pieces of at most 7 x, 33334 of at most three 日 (6 columns), the empty line and "ab"
    assert folded.count(b"\n") == 3 * (42_858 + 33_334 + 1 + 1)
    assert output(["cut", "-c", "199999-"], data).split(b"\n")[:4] == [b"x" * 100_002, u8("日"), b"", b"\r"]


@pytest.mark.parametrize(
    "line, args, expected",
    [
        # More pieces than one batch of a line, on each of fold's walks.
        (b"abc " * 9000, ["-s", "-w", "4"], b"abc \n" * 9000),
        (u8("日") * 9000, ["-w", "1"], u8("日\n") * 9000),
        (b"ab\r" * 9000 + b"\r", ["-w", "3"], b"ab\r\r\n" * 9000),
        (b"xy" * 9000 + b"\r", ["-w", "2"], b"xy\r\n" * 9000),
    ],
)
def test_fold_of_a_line_of_many_pieces(line, args, expected):
    assert fold(line + b"\n", *args) == expected


def test_width_max_of_no_input_is_0():
    assert output(["width", "--max"]) == b"0\n"


@pytest.mark.parametrize(
    "stdin, widths",
    [
        # The module's lenient reading, where Python's codec would refuse: an
        # encoded surrogate and the 4-byte forms past U+10FFFF are one
        # character of one column each ...
        (b"\xed\xa0\x80\n", b"1\n"),
        (b"\xf4\x90\x80\x80\n", b"1\n"),
        (b"\xf7\xbf\xbf\xbf\n", b"1\n"),
        # ... and a byte that begins no sequence is a character of its own.
        (b"\xc0\xaf\n", b"2\n"),  # an overlong form
        (b"a\x80b\n", b"3\n"),  # a stray continuation byte
        (u8("\U0010fffd\n"), b"1\n"),
    ],
)
def test_width_reads_utf8_as_the_module_does(stdin, widths):
    for options in ([], ["--encoding", "utf8"]):
        assert output(["width", *options], stdin) == widths


# Bytes that make the UTF-8 reading interesting: ASCII, line ends, blanks,
# lead bytes of every length, continuation bytes and bytes that lead nothing.
telling_bytes = st.binary(max_size=60) | st.lists(
    st.sampled_from(
        [
            b"a",
            b" ",
            b"\t",
            b"\n",
            b"\r",
            b"\x80",
            b"\xbf",
            b"\xc3",
            b"\xe6",
            b"\x97",
            b"\xa5",
            b"\xf0",
            b"\x9f",
            b"\xed",
            b"\xf4",
            b"\xff",
            u8("\u0301"),
            u8("日"),
            u8("\U0001f600"),
        ]
    ),
    max_size=40,
).map(b"".join)


# Short lines of narrow, wide and zero-width characters, so that the edges of
# a range often fall on a wide character; CRs come in lines of their own
# shape, since a block with a CR takes another path through cut.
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
            st.lists(st.sampled_from([b"a", b"\r", u8("日"), u8("\u0301")]), max_size=14).map(b"".join),
            st.sampled_from([b"\r\n", b"\n"]),
        ).map(b"".join),
        max_size=4,
    ).map(b"".join)
    | telling_bytes
)


@settings(max_examples=300, deadline=None)
@given(data=telling_bytes, width=st.integers(1, 9))
def test_default_reading_is_the_utf8_mode(data, width):
    for args in (["width"], ["fold", "-w", str(width)], ["cut", "-c", f"{width}-{width + 3}"]):
        assert output(args, data) == output([*args, "--encoding", "utf8"], data)


def unfold_line(folded, ending):
    """The pieces of one folded line and the line they came from, less its ending."""
    body = folded[: len(folded) - len(ending)]
    return body.split(b"\r\n" if ending == b"\r\n" else b"\n")


@settings(max_examples=500, deadline=None)
@given(
    data=text_lines,
    width=st.integers(1, 9),
    spaces=st.booleans(),
    encoding=st.sampled_from(["utf8", "wide", "narrow"]),
)
def test_fold_is_lossless(data, width, spaces, encoding):
    args = ["fold", "-w", str(width), "--encoding", encoding] + (["-s"] if spaces else [])
    folded = output(args, data)
    lines, start = [], 0
    while start < len(data):
        lf = data.find(b"\n", start)
        lines.append(data[start : lf + 1] if lf >= 0 else data[start:])
        start = lf + 1 if lf >= 0 else len(data)
    assert b"".join(output(args, line) for line in lines) == folded  # line after line
    module = termcols_cli.termcols
    for line in lines:
        ending = b"\r\n" if line.endswith(b"\r\n") else b"\n" if line.endswith(b"\n") else b""
        pieces = unfold_line(output(args, line), ending)
        assert b"".join(pieces) == line[: len(line) - len(ending)]
        before = module.get_byte_encoding()
        module.set_byte_encoding(encoding)
        try:
            widths = [module.calc_width(piece) for piece in pieces]
        finally:
            module.set_byte_encoding(before)
        assert all(w <= max(width, 2) for w in widths), (pieces, widths)


def cut_by_characters(line, first, last):
    """Columns first..last of one line, from the line's characters one by one:
    decode_one's steps and get_width's widths, each zero-width character going
    with the character before it (or, at the start, with column 1)."""
    module = termcols_cli.termcols
    groups = [[b"", 0]]
    pos = 0
    while pos < len(line):
        ordinal, after = module.decode_one(line, pos)
        width = module.get_width(ordinal)
        if width:
            groups.append([b"", width])
        groups[-1][0] += line[pos:after]
        pos = after
    kept, col = [], 0
    for text, width in groups:
        if (width == 0 and first == 1) or (width and first <= col + 1 and col + width <= last):
            kept.append(text)
        col += width
    return b"".join(kept)


@settings(max_examples=400, deadline=None)
@given(data=text_lines, first=st.integers(1, 9), span=st.integers(0, 9), to_end=st.booleans())
def test_cut_takes_the_characters_inside_the_range(data, first, span, to_end):
    last = 10**30 if to_end else first + span
    cut = output(["cut", "-c", f"{first}-" if to_end else f"{first}-{last}"], data)
    expected = []
    for line in data.split(b"\n"):
        cr = b"\r" if line.endswith(b"\r") and len(expected) < data.count(b"\n") else b""
        expected.append(cut_by_characters(line[: len(line) - len(cr)], first, last) + cr)
    assert cut == b"\n".join(expected)


@settings(max_examples=300, deadline=None)
@given(
    data=st.lists(st.sampled_from([b"a", u8("日"), u8("\u0301"), b"\xff"]), max_size=20).map(b"".join),
    columns=st.integers(0, 30),
)
def test_columns_past_a_32_bit_int_are_taken_in_steps(data, columns):
    # With steps of 3 columns, the steps must end where one call ends.
    calc_text_pos = termcols_cli.termcols.calc_text_pos
    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(termcols_cli, "_MAX_COLUMN", 3)
        assert termcols_cli._fit_far(data, 0, len(data), columns) == calc_text_pos(data, 0, len(data), columns)


class TestFiles:
    @pytest.fixture
    def files(self, tmp_path, monkeypatch):
        (tmp_path / "a.txt").write_bytes(u8("日本\n"))
        (tmp_path / "b.txt").write_bytes(b"abc\n")
        (tmp_path / "dir").mkdir()
        monkeypatch.chdir(tmp_path)
        return tmp_path

    @pytest.mark.parametrize("bad", ["missing.txt", "dir"])
    def test_unreadable_file_is_reported_and_the_rest_done(self, files, bad):
        status, out, err = call(["width", "a.txt", bad, "b.txt"])
        assert (status, out) == (2, b"4\n3\n")
        [message] = err.decode().splitlines()
        assert message.startswith(f"termcols: {bad}: ")

    def test_dash_reads_standard_input_in_its_place(self, files):
        assert call(["width", "a.txt", "-", "b.txt"], stdin=b"xy\n") == (0, b"4\n2\n3\n", b"")

    def test_max_over_all_files(self, files):
        assert output(["width", "--max", "b.txt", "a.txt"]) == b"4\n"

    @pytest.mark.parametrize(
        "args, expected",
        [
            (["width", "a.txt", "--max", "b.txt"], b"4\n"),
            (["fold", "a.txt", "-w", "2", "b.txt"], u8("日\n本\nab\nc\n")),
            (["cut", "b.txt", "-c", "2", "a.txt"], b"b\n\n"),
            (["cut", "-c", "3-4", "--", "a.txt"], u8("本\n")),
        ],
    )
    def test_files_before_between_and_after_options(self, files, args, expected):
        assert output(args) == expected


@pytest.mark.parametrize("command", [[], ["width"], ["fold"], ["cut"]])
def test_help(command):
    status, out, err = call(command + ["--help"])
    assert (status, err) == (0, b"")
    assert out.startswith(" ".join(["usage: termcols"] + command).encode())


@pytest.mark.parametrize(
    "args, usage",
    [
        ([], "termcols"),
        (["wrap"], "termcols"),
        (["--max"], "termcols"),
        (["fold"], "termcols fold"),
        (["width", "--encoding", "latin1"], "termcols width"),
        (["width", "--maximum"], "termcols width"),
        (["cut", "a", "b"], "termcols cut"),
    ],
)
def test_usage_errors(args, usage):
    status, out, err = call(args)
    assert (status, out) == (2, b"")
    assert err.startswith(f"usage: {usage} ".encode())
    assert err.decode().splitlines()[-1].startswith(f"{usage}: error: ")


@pytest.mark.parametrize("value", ["1", "7", "07", "123456789012345678901234567890"])
def test_width_numbers_accepted(value):
    assert (
        output(["fold", "-w", value], b"abcdefgh\n")
        == b"\n".join([b"abcdefgh"[i : i + int(value)] for i in range(0, 8, int(value))]) + b"\n"
    )


@pytest.mark.parametrize("value", ["0", "00", "", " 5", "5 ", "1_0", "+2", "-2", "٣", "３", "²", "1e3", "0x10", "5.0"])
def test_width_numbers_refused(value):
    status, out, err = call(["fold", "-w", value], b"abc\n")
    assert (status, out) == (2, b"")
    assert b"argument -w/--width" in err


@pytest.mark.parametrize(
    "value, expected",
    [
        ("2", b"b\n"),
        ("2-3", b"bc\n"),
        ("2-", b"bcd\n"),
        ("-2", b"ab\n"),
        ("02-003", b"bc\n"),
        ("1-2147483648", b"abcd\n"),
        ("3-99999999999999999999999", b"cd\n"),
    ],
)
def test_column_ranges_accepted(value, expected):
    assert output(["cut", "-c", value], b"abcd\n") == expected


@pytest.mark.parametrize(
    "value", ["3-2", "0-2", "0", "-", "--", "", "a-b", "+2-+3", " 2-3", "2- 3", "1_0", "٣", "1-٣", "2-3-4", "2,3"]
)
def test_column_ranges_refused(value):
    status, out, err = call(["cut", "-c", value], b"abcd\n")
    assert (status, out) == (2, b"")
    assert b"argument -c/--columns" in err


def test_the_mode_is_set_back_after_a_run():
    before = termcols_cli.termcols.get_byte_encoding()
    output(["width", "--encoding", "narrow"], b"ab\n")
    assert termcols_cli.termcols.get_byte_encoding() == before


@pytest.mark.parametrize("failing_call", [0, 1])
def test_write_error_is_one_line_and_status_2(failing_call):
    calls = []

    def write(data):
        calls.append(data)
        if len(calls) > failing_call:
            raise OSError(28, "No space left on device")

    err = []
    # Enough output to need a flush before the end, so a second failure could be reported.
    streams = termcols_cli.Streams(io.BytesIO(b"abc\n" * 100_000).read, write, err.append)
    assert termcols_cli.run(["width"], streams) == 2
    assert err == [b"termcols: write error: No space left on device\n"]
