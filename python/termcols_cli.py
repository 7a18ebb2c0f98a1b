"""The `termcols` command: measure, fold and cut lines by terminal screen columns.

Every measurement is made by the termcols extension module, one call per line
or per output piece, so the columns are exactly those of the module's table.
"""

from __future__ import annotations

import argparse
import array
import signal
import sys
from typing import IO, Callable, Dict, Generic, Iterator, List, Literal, Optional, Sequence, Tuple, TypeVar

import termcols

AnyStr = TypeVar("AnyStr", str, bytes)
ByteEncoding = Literal["utf8", "wide", "narrow"]

# calc_text_pos takes its column as a signed 32-bit int.
_MAX_COLUMN = 2**31 - 1
_ENCODINGS: Dict[str, ByteEncoding] = {"utf8": "utf8", "wide": "wide", "narrow": "narrow"}
# Input is read, and output written, in blocks of about this many bytes.
_BLOCK_SIZE = 1 << 16
_FLUSH_SIZE = 1 << 16


def _has_utf16_units() -> bool:
    # A build with UTF-16 units sees U+1F600 as two surrogates of width 1 and
    # stops between them; a code-point build sees one character of width 2.
    return termcols.calc_text_pos("\U0001F600", 0, 2, 1)[0] == 1


_UTF16_UNITS = _has_utf16_units()


def _is_high_surrogate(t: str, i: int) -> bool:
    return "\ud800" <= t[i] <= "\udbff"


def _to_units(t: str) -> str:
    """Spell characters above U+FFFF as two surrogate code points, so that str
    indexes equal the module's offsets in a UTF-16 build."""
    if t.isascii():
        return t
    utf16 = t.encode("utf-16-le", "surrogatepass")
    if len(utf16) == 2 * len(t):
        return t
    units = array.array("H")
    units.frombytes(utf16)
    return array.array("I", units).tobytes().decode("utf-32-le", "surrogatepass")


def _from_units(t: str) -> str:
    # Joins surrogate pairs again; the lone low surrogates that stand for
    # undecodable bytes stay as they are, since no high surrogate precedes them.
    return t.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "surrogatepass")


class _Kind(Generic[AnyStr]):
    """How one kind of input (decoded text or raw bytes) is read and written."""

    decode: Callable[[bytes], AnyStr]
    encode: Callable[[AnyStr], bytes]
    char_end: Callable[[AnyStr, int, int], int]
    lf: AnyStr
    cr: AnyStr
    crlf: AnyStr
    blanks: Tuple[AnyStr, AnyStr]
    empty: AnyStr

    def __init__(
        self,
        decode: Callable[[bytes], AnyStr],
        encode: Callable[[AnyStr], bytes],
        char_end: Callable[[AnyStr, int, int], int],
        lf: AnyStr,
        cr: AnyStr,
        blanks: Tuple[AnyStr, AnyStr],
    ) -> None:
        self.decode = decode
        self.encode = encode
        self.char_end = char_end
        self.lf = lf
        self.cr = cr
        self.crlf = cr + lf
        self.blanks = blanks
        self.empty = lf[:0]


def _text_char_end(t: str, pos: int, end: int) -> int:
    if _UTF16_UNITS and pos + 1 < end and _is_high_surrogate(t, pos):
        return pos + 2
    return pos + 1


def _utf8_char_end(t: bytes, pos: int, end: int) -> int:
    # decode_one steps as calc_text_pos does: a malformed byte is one character.
    return min(termcols.decode_one(t, pos)[1], end)


def _byte_char_end(t: bytes, pos: int, end: int) -> int:
    return min(termcols.move_next_char(t, pos, end), end)


def _decode_text(raw: bytes) -> str:
    t = raw.decode("utf-8", "surrogateescape")
    return _to_units(t) if _UTF16_UNITS else t


def _encode_text(t: str) -> bytes:
    if _UTF16_UNITS:
        t = _from_units(t)
    return t.encode("utf-8", "surrogateescape")


def _text_kind() -> _Kind[str]:
    return _Kind(_decode_text, _encode_text, _text_char_end, "\n", "\r", (" ", "\t"))


def _bytes_kind(encoding: str) -> _Kind[bytes]:
    char_end = _utf8_char_end if encoding == "utf8" else _byte_char_end
    return _Kind(bytes, bytes, char_end, b"\n", b"\r", (b" ", b"\t"))


def _width(t: AnyStr, start: int, end: int) -> int:
    # calc_width reads an end of 0 or -1 as "to the end of the text".
    return termcols.calc_width(t, start, end) if end > start else 0


def _fit_units(t: AnyStr, pos: int, end: int, columns: int) -> Tuple[int, int]:
    p, col = termcols.calc_text_pos(t, pos, end, columns)
    if isinstance(t, str) and pos < p < end and _is_high_surrogate(t, p - 1):
        # Never end between the two halves of a character above U+FFFF.
        p, col = p - 1, col - 1
    return p, col


# The longest run from pos that takes at most `columns` columns (zero-width
# marks after its last character included), and the columns it takes.
_fit = _fit_units if _UTF16_UNITS else termcols.calc_text_pos


def _after_marks(t: AnyStr, pos: int, end: int) -> int:
    """The position after the zero-width units that follow pos."""
    return termcols.calc_text_pos(t, pos, end, 0)[0] if pos < end else pos


def fold_long_line(
    kind: _Kind[AnyStr], t: AnyStr, has_lf: bool, width: int, at_blanks: bool, pieces: List[AnyStr], p: int
) -> None:
    """Appends the pieces of one line (without its LF) that is wider than `width`
    columns, folded at `width`; the added breaks repeat the line's own ending
    (CRLF for a CRLF line). p is where the first piece would end by width, as
    _fit(t, 0, len(t), width) gives: a CR at the end does not change it, since
    that walk stopped before the end."""
    end = len(t)
    brk = kind.lf
    if has_lf and t.endswith(kind.cr):
        end -= 1
        brk = kind.crlf
    pos = 0
    while True:
        if p < end:
            if p == pos:
                # A character wider than the line goes alone, with its marks.
                p = _after_marks(t, kind.char_end(t, pos, end), end)
            elif at_blanks:
                space, tab = kind.blanks
                blank = max(t.rfind(space, pos, p), t.rfind(tab, pos, p))
                if blank >= 0:
                    p = _after_marks(t, blank + 1, end)
        if p >= end:
            pieces.append(t[pos:] if pos else t)
            return
        pieces.append(t[pos:p])
        pieces.append(brk)
        pos = p
        p = _fit(t, pos, end, width)[0]


def cut_line(kind: _Kind[AnyStr], t: AnyStr, has_lf: bool, first: int, last: int) -> AnyStr:
    """Columns first..last (1-based, inclusive) of one line (without its LF),
    with the CR of its CRLF ending. A wide character that crosses either edge
    is left out whole."""
    end = len(t) - 1 if has_lf and t.endswith(kind.cr) else len(t)
    pos, col = 0, 0
    if first > 1:
        pos, col = _fit(t, 0, end, first - 1)
        if col < first - 1 and pos < end:
            # The character at pos covers column first - 1 and column first.
            after = kind.char_end(t, pos, end)
            col += _width(t, pos, after)
            pos = _after_marks(t, after, end)
    if last <= col:
        return t[end:]
    stop = _fit(t, pos, end, last - col)[0]
    return t[pos:stop] + t[end:]


class _Output:
    """Buffered writer of encoded pieces to standard output."""

    def __init__(self, stream: IO[bytes]) -> None:
        self.stream = stream
        self.chunks: List[bytes] = []
        self.size = 0

    def write(self, data: bytes) -> None:
        self.chunks.append(data)
        self.size += len(data)
        if self.size >= _FLUSH_SIZE:
            self.flush()

    def flush(self) -> None:
        self.stream.write(b"".join(self.chunks))
        self.chunks.clear()
        self.size = 0
        self.stream.flush()


class _Errors:
    """Reports unreadable inputs on standard error and remembers that one failed."""

    def __init__(self) -> None:
        self.failed = False

    def report(self, name: str, error: OSError) -> None:
        self.failed = True
        print(f"termcols: {name}: {error.strerror or error}", file=sys.stderr, flush=True)


def _blocks(kind: _Kind[AnyStr], names: Sequence[str], errors: _Errors) -> Iterator[Tuple[AnyStr, bool]]:
    """The input, file after file ('-' is standard input), in blocks of whole
    lines, each with whether its last line ends with LF; a file that cannot be
    read is reported and skipped."""
    for name in names or ["-"]:
        try:
            if name == "-":
                yield from _read_blocks(kind, sys.stdin.buffer)
            else:
                with open(name, "rb") as stream:
                    yield from _read_blocks(kind, stream)
        except OSError as e:
            errors.report(name, e)


def _read_blocks(kind: _Kind[AnyStr], stream: IO[bytes]) -> Iterator[Tuple[AnyStr, bool]]:
    # Cutting the raw bytes after an LF is safe: 0x0A is never part of a longer
    # UTF-8 sequence or of a double-byte character. read1 hands on what a pipe
    # has without waiting for a whole block.
    read = getattr(stream, "read1", stream.read)
    rest: List[bytes] = []
    while True:
        data = read(_BLOCK_SIZE)
        if not data:
            tail = b"".join(rest)
            if tail:
                yield kind.decode(tail), False
            return
        cut = data.rfind(b"\n") + 1
        if cut == 0:
            rest.append(data)
            continue
        rest.append(data[:cut])
        yield kind.decode(b"".join(rest)), True
        rest = [data[cut:]]


def _lines(kind: _Kind[AnyStr], block: AnyStr, terminated: bool) -> Iterator[Tuple[AnyStr, bool]]:
    """The lines of a block without their LF, each with whether an LF ended it."""
    lines = block.split(kind.lf)
    last = lines.pop()  # empty when the block ends with LF
    for t in lines:
        yield t, True
    if not terminated:
        yield last, False


def _run_width(kind: _Kind[AnyStr], args: argparse.Namespace, out: _Output, errors: _Errors) -> None:
    widest = 0
    for block, terminated in _blocks(kind, args.files, errors):
        # The CR of a CRLF ending is no column; calc_width of a whole line
        # needs no offsets, and of an empty one gives 0.
        lines = block.replace(kind.crlf, kind.lf).split(kind.lf)
        if terminated:
            lines.pop()
        widths = list(map(termcols.calc_width, lines))
        if args.max:
            widest = max(widest, max(widths, default=0))
        elif widths:
            out.write("\n".join(map(str, widths)).encode() + b"\n")
    if args.max:
        out.write(b"%d\n" % widest)


def _run_fold(kind: _Kind[AnyStr], args: argparse.Namespace, out: _Output, errors: _Errors) -> None:
    width, at_blanks, lf, fit = args.width, args.spaces, kind.lf, _fit
    for block, terminated in _blocks(kind, args.files, errors):
        pieces: List[AnyStr] = []
        append = pieces.append
        for t, has_lf in _lines(kind, block, terminated):
            p = fit(t, 0, len(t), width)[0]
            if p >= len(t):
                append(t)
            else:
                fold_long_line(kind, t, has_lf, width, at_blanks, pieces, p)
            append(lf)
        if not terminated:
            pieces.pop()
        out.write(kind.encode(kind.empty.join(pieces)))


def _run_cut(kind: _Kind[AnyStr], args: argparse.Namespace, out: _Output, errors: _Errors) -> None:
    first, last = args.columns
    for block, terminated in _blocks(kind, args.files, errors):
        cut = kind.lf.join([cut_line(kind, t, has_lf, first, last) for t, has_lf in _lines(kind, block, terminated)])
        out.write(kind.encode(cut + kind.lf if terminated else cut))


def _positive(value: str) -> int:
    try:
        n = int(value)
    except ValueError:
        n = 0
    if not 1 <= n <= _MAX_COLUMN:
        raise argparse.ArgumentTypeError(f"not a number of columns from 1 up: {value!r}")
    return n


def _column_range(value: str) -> Tuple[int, int]:
    """FROM-TO, FROM-, -TO or N (1-based, inclusive)."""
    first_text, dash, last_text = value.partition("-")
    try:
        first = int(first_text) if first_text else 1
        last = int(last_text) if last_text else (_MAX_COLUMN if dash else first)
    except ValueError:
        first = last = 0
    if not 1 <= first <= last <= _MAX_COLUMN or (not first_text and not last_text):
        raise argparse.ArgumentTypeError(f"not a column range FROM-TO with 1 <= FROM <= TO: {value!r}")
    return first, last


def _parser() -> argparse.ArgumentParser:
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument(
        "--encoding",
        choices=_ENCODINGS,
        help="read the input as raw bytes under this byte encoding of termcols "
        "(default: UTF-8 text, undecodable bytes kept as they are)",
    )
    common.add_argument("files", nargs="*", metavar="FILE", help="input files; '-' or none for standard input")

    parser = argparse.ArgumentParser(
        prog="termcols",
        description="Measure, fold and cut lines by terminal screen columns "
        "(0, 1 or 2 per character, as the termcols module counts them).",
    )
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)

    width = commands.add_parser(
        "width", parents=[common], help="print the screen width of each line",
        description="Print the screen width of each input line, in columns.",
    )
    width.add_argument("--max", action="store_true", help="print only the largest width of all lines")
    width.set_defaults(run=_run_width)

    fold = commands.add_parser(
        "fold", parents=[common], help="wrap lines at a screen width",
        description="Wrap each input line so that no output line is wider than WIDTH "
        "columns. A character is never split and stays with its zero-width marks; "
        "a character wider than WIDTH goes alone on its line.",
    )
    fold.add_argument("-w", "--width", type=_positive, required=True, metavar="WIDTH", help="columns per line")
    fold.add_argument("-s", "--spaces", action="store_true", help="break after the last blank that fits, if any")
    fold.set_defaults(run=_run_fold)

    cut = commands.add_parser(
        "cut", parents=[common], help="print a range of screen columns of each line",
        description="Print the screen columns FROM to TO (1-based, inclusive) of each "
        "input line. A wide character that lies only half inside is left out.",
    )
    cut.add_argument(
        "-c", "--columns", type=_column_range, required=True, metavar="FROM-TO",
        help="column range: FROM-TO, FROM- (to the end), -TO (from column 1) or N",
    )
    cut.set_defaults(run=_run_cut)
    return parser


def main(argv: Optional[Sequence[str]] = None) -> int:
    args = _parser().parse_args(argv)
    if hasattr(signal, "SIGPIPE"):
        # Stop quietly when the reader goes away, as other filters do.
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    out = _Output(sys.stdout.buffer)
    errors = _Errors()
    try:
        if args.encoding is None:
            args.run(_text_kind(), args, out, errors)
        else:
            termcols.set_byte_encoding(_ENCODINGS[args.encoding])
            args.run(_bytes_kind(args.encoding), args, out, errors)
    except KeyboardInterrupt:
        return 130
    finally:
        out.flush()
    return 2 if errors.failed else 0


if __name__ == "__main__":
    sys.exit(main())
