"""The `termcols` command: measure, fold and cut lines by terminal screen columns.

Input is read as bytes and handed to the termcols module under its byte
encoding (UTF-8 unless --encoding says otherwise), so every column is the
module's and every byte of a cut or a fold is an input byte: nothing is decoded
or re-encoded here.
"""

from __future__ import annotations

import os
import sys

# Annotations only: typing costs a start-up of its own.
TYPE_CHECKING = False
if TYPE_CHECKING:
    import signal
    from typing import Callable, Dict, Iterator, List, NoReturn, Optional, Sequence, Tuple

    Reader = Callable[[int], bytes]
    Writer = Callable[[bytes], None]
else:
    try:
        # signal less its enum wrappers, which take long to import on some
        # interpreters: the interrupt handler goes in before anything slow.
        import _signal as signal
    except ImportError:
        import signal


def _interrupted(signum: int, frame: object) -> None:
    # Leave at once, from wherever the interrupt finds us: no traceback, and no
    # half-written buffer flushed after the user asked to stop.
    os._exit(_INTERRUPTED)


_INTERRUPTED = 130
if __name__ == "__main__" or os.path.basename(sys.argv[0]).startswith("termcols"):
    # Run as the command: an interrupt during the imports below is quiet too.
    signal.signal(signal.SIGINT, _interrupted)

import argparse  # noqa: E402
from itertools import compress, repeat  # noqa: E402
from operator import getitem, itemgetter, lt, sub  # noqa: E402

import termcols  # noqa: E402

# calc_text_pos takes its column as a signed 32-bit int.
_MAX_COLUMN = 2**31 - 1
# Input is read, and output written, in blocks of about this many bytes.
_BLOCK_SIZE = 1 << 18
_FLUSH_SIZE = 1 << 16
_ENCODINGS = ("utf8", "wide", "narrow")
# The only ASCII bytes of no column: fold -s needs no look for marks after a
# blank that another ASCII byte follows.
_ZERO_WIDTH_ASCII = frozenset(b for b in range(128) if termcols.get_width(b) == 0)
_FAILED = 2


class _Exit(Exception):
    def __init__(self, status: int) -> None:
        super().__init__(status)
        self.status = status


class _WriteFailed(Exception):
    pass


class _Output:
    """Buffered writer of output bytes; writes go through `write_raw`."""

    def __init__(self, write_raw: Writer) -> None:
        self.write_raw = write_raw
        self.chunks: List[bytes] = []
        self.size = 0

    def write(self, data: bytes) -> None:
        self.chunks.append(data)
        self.size += len(data)
        if self.size >= _FLUSH_SIZE:
            self.flush()

    def flush(self) -> None:
        if not self.chunks:
            return
        data = self.chunks[0] if len(self.chunks) == 1 else b"".join(self.chunks)
        self.chunks.clear()
        self.size = 0
        try:
            self.write_raw(data)
        except OSError as e:
            raise _WriteFailed(e.strerror or str(e)) from None


class Streams:
    """Where a run reads standard input and writes its output and messages."""

    def __init__(self, read_stdin: Reader, write_stdout: Writer, write_stderr: Writer) -> None:
        self.read_stdin = read_stdin
        self.out = _Output(write_stdout)
        self.write_stderr = write_stderr
        self.failed = False

    def error_text(self, text: str) -> None:
        """Text on standard error, after all output so far; nothing if standard
        error cannot be written."""
        self.out.flush()
        try:
            # A file name keeps the bytes it was given as.
            data = text.encode("utf-8", "surrogateescape")
        except UnicodeEncodeError:
            data = text.encode("utf-8", "backslashreplace")
        try:
            self.write_stderr(data)
        except OSError:
            pass

    def message(self, text: str) -> None:
        self.error_text(f"termcols: {text}\n")

    def report(self, name: str, error: OSError) -> None:
        self.failed = True
        self.message(f"{name}: {error.strerror or error}")


# --- Reading -----------------------------------------------------------------


def _read_blocks(read: Reader) -> Iterator[Tuple[bytes, bool, bool]]:
    """The bytes of one input in blocks of whole lines: (block, whether it ends
    with LF, whether the source had no more bytes ready). Cutting after an LF
    is safe in every encoding: 0x0A is never part of a longer UTF-8 sequence nor
    the second half of a double-byte character."""
    pending: List[bytes] = []
    while True:
        data = read(_BLOCK_SIZE)
        if not data:
            if pending:
                yield b"".join(pending), False, True
            return
        cut = data.rfind(b"\n") + 1
        if cut == 0:
            pending.append(data)
            continue
        if pending:
            pending.append(data[:cut])
            block = b"".join(pending)
        else:
            block = data[:cut] if cut < len(data) else data
        pending = [data[cut:]] if cut < len(data) else []
        yield block, True, len(data) < _BLOCK_SIZE


def _inputs(names: Sequence[str], streams: Streams) -> Iterator[Tuple[bytes, bool]]:
    """Every input file in turn ('-' is standard input); a file that cannot be
    opened or read is reported and skipped."""
    for name in names or ["-"]:
        try:
            if name == "-":
                for block, terminated, short in _read_blocks(streams.read_stdin):
                    yield block, terminated
                    if short:
                        # A pipe or terminal that paused: let the reader see
                        # what is done so far.
                        streams.out.flush()
            else:
                with open(name, "rb", buffering=0) as stream:
                    for block, terminated, _ in _read_blocks(stream.read):
                        yield block, terminated
        except OSError as e:
            streams.report(name, e)


# --- Columns -----------------------------------------------------------------


def _fit_far(t: bytes, pos: int, end: int, columns: int) -> Tuple[int, int]:
    """calc_text_pos for any number of columns, in steps the module takes."""
    col = 0
    while True:
        step = min(columns - col, _MAX_COLUMN)
        p, c = termcols.calc_text_pos(t, pos, end, step)
        col += c
        # A step can stop short of its columns before a wide character that
        # the next step may still take.
        if p >= end or col >= columns or p == pos:
            return p, col
        pos = p


def _fit(t: bytes, pos: int, end: int, columns: int) -> Tuple[int, int]:
    """The longest run from pos that takes at most `columns` columns (with the
    zero-width characters after it), and the columns it takes. A line has no
    more columns than bytes, so a bound past the line stands for its end."""
    columns = min(columns, end - pos) if end > pos else 0
    if columns > _MAX_COLUMN:
        return _fit_far(t, pos, end, columns)
    return termcols.calc_text_pos(t, pos, end, columns)


def _text_end(t: bytes, has_lf: bool) -> int:
    """Where the text of a line ends: the CR of a CRLF ending is no column. A
    CR before the end of input without LF is text."""
    return len(t) - 1 if has_lf and t.endswith(b"\r") else len(t)


def fold_block(block: bytes, width: int, at_blanks: bool) -> Iterator[bytes]:
    """A block of lines folded at `width` columns, in pieces of output: no
    output line is wider, no character is split, zero-width characters stay
    with the character before them, and a character wider than `width` goes
    alone. Breaks are inserted, nothing else changes: the output less the added
    breaks is the block."""
    if not at_blanks and 2 <= width <= _MAX_COLUMN:
        yield from _fold_block_plain(block, width)
        return
    calc_text_pos = termcols.calc_text_pos if width <= _MAX_COLUMN else _fit_far
    # The block cut at every added break; joined with LF, the CR of a CRLF
    # line's added break is at the end of its piece.
    pieces: List[bytes] = []
    append = pieces.append
    find, rfind = block.find, block.rfind
    has_tab = b"\t" in block
    n = len(block)
    copied = pos = 0
    while pos < n:
        eol = find(b"\n", pos)
        if eol < 0:
            eol = end = n
        else:
            end = eol - 1 if eol > pos and block[eol - 1] == 13 else eol
        # A line has no more columns than bytes: most lines need no look.
        if end - pos > width:
            start = pos
            while True:
                for _ in _BATCH:
                    p = calc_text_pos(block, start, end, width)[0]
                    if p >= end:
                        break
                    if p == start:
                        # Only a two-column character can fail to fit a width
                        # of 1: its end and its marks are where two columns end.
                        p = calc_text_pos(block, start, end, 2)[0]
                        if p >= end:
                            break
                    elif at_blanks:
                        blank = rfind(b" ", start, p)
                        if has_tab:
                            blank = max(blank, rfind(b"\t", start, p))
                        if blank >= 0:
                            p = blank + 1
                            if p < end and (block[p] >= 0x80 or block[p] in _ZERO_WIDTH_ASCII):
                                # Marks on the blank stay with it.
                                p = calc_text_pos(block, p, end, 0)[0]
                    append(block[copied:p] if end == eol else block[copied:p] + b"\r")
                    copied = start = p
                else:
                    yield _hand_on(pieces)
                    continue
                break
        pos = eol + 1
    yield _last_piece(pieces, block, copied)


def _fold_block_plain(block: bytes, width: int) -> Iterator[bytes]:
    """fold_block without -s and for a width of 2 or more, where every piece
    takes at least one character: the same walk with nothing else to look at
    (12% less time on mixed text)."""
    calc_text_pos = termcols.calc_text_pos
    pieces: List[bytes] = []
    append = pieces.append
    find = block.find
    n = len(block)
    copied = pos = 0
    while pos < n:
        eol = find(b"\n", pos)
        if eol < 0:
            eol = end = n
        else:
            end = eol - 1 if eol > pos and block[eol - 1] == 13 else eol
        if end - pos > width:
            start = pos
            crlf = end != eol
            while True:
                for _ in _BATCH:
                    p = calc_text_pos(block, start, end, width)[0]
                    if p >= end:
                        break
                    append(block[copied:p] + b"\r" if crlf else block[copied:p])
                    copied = start = p
                else:
                    yield _hand_on(pieces)
                    continue
                break
        pos = eol + 1
    yield _last_piece(pieces, block, copied)


# A very long line is handed on in batches of this many pieces, so that its
# pieces and their joined copy never add up to another copy of the line.
_BATCH = range(4096)


def _hand_on(pieces: List[bytes]) -> bytes:
    """The pieces so far with the break after the last one; the list is emptied."""
    pieces.append(b"")
    done = b"\n".join(pieces)
    pieces.clear()
    return done


def _last_piece(pieces: List[bytes], block: bytes, copied: int) -> bytes:
    if not pieces and not copied:
        return block
    pieces.append(block[copied:])
    return b"\n".join(pieces)


def cut_line(t: bytes, has_lf: bool, first: int, last: int) -> bytes:
    """Columns first..last (1-based, inclusive) of one line (without its LF),
    with the CR of a CRLF ending. A wide character that crosses either edge is
    left out whole; zero-width characters go with the character before them."""
    end = _text_end(t, has_lf)
    pos, col = 0, 0
    if first > 1:
        pos, col = _fit(t, 0, end, first - 1)
        if col < first - 1 and pos < end:
            # The two-column character at pos covers columns first - 1 and first.
            pos = _fit(t, pos, end, 2)[0]
            col += 2
    stop = _fit(t, pos, end, last - col)[0] if last > col else pos
    return t[pos:stop] + t[end:]


_slice_bytes: Callable[[bytes, slice], bytes] = getitem  # type: ignore[assignment]  # overloaded


def cut_block(block: bytes, first: int, last: int) -> bytes:
    lines = block.split(b"\n")
    if b"\r" in block or len(block) > _MAX_COLUMN:
        final = len(lines) - 1
        return b"\n".join([cut_line(t, i < final, first, last) for i, t in enumerate(lines)])
    # The same steps as cut_line, a call per line mapped over the block.
    calc_text_pos = termcols.calc_text_pos
    # No line has more columns than the block has bytes.
    last = min(last, len(block))
    lengths = list(map(len, lines))
    if first > 1:
        heads = list(map(calc_text_pos, lines, repeat(0), lengths, repeat(min(first - 1, len(block)))))
        starts = list(map(itemgetter(0), heads))
        columns = list(map(itemgetter(1), heads))
        for i in compress(range(len(lines)), map(lt, columns, repeat(first - 1))):
            if starts[i] < lengths[i]:
                # The two-column character there covers columns first - 1 and first.
                starts[i] = calc_text_pos(lines[i], starts[i], lengths[i], 2)[0]
                columns[i] += 2
        budgets: Iterator[int] = map(sub, repeat(last), columns)
    else:
        starts = [0] * len(lines)
        budgets = repeat(last)
    stops = map(itemgetter(0), map(calc_text_pos, lines, starts, lengths, budgets))
    return b"\n".join(map(_slice_bytes, lines, map(slice, starts, stops)))


def width_lines(block: bytes, terminated: bool) -> List[int]:
    """The widths of the lines of a block; the CR of a CRLF ending is no
    column, and calc_width of a whole line needs no offsets."""
    lines = block.replace(b"\r\n", b"\n").split(b"\n")
    if terminated:
        lines.pop()
    return list(map(termcols.calc_width, lines))


# --- Commands ----------------------------------------------------------------


def _run_width(args: argparse.Namespace, streams: Streams) -> None:
    widest = 0
    for block, terminated in _inputs(args.files, streams):
        widths = width_lines(block, terminated)
        if args.max:
            widest = max(widest, max(widths, default=0))
        elif widths:
            streams.out.write(b"\n".join(map(b"%d".__mod__, widths)) + b"\n")
    if args.max:
        streams.out.write(b"%d\n" % widest)


def _run_fold(args: argparse.Namespace, streams: Streams) -> None:
    for block, _ in _inputs(args.files, streams):
        for piece in fold_block(block, args.width, args.spaces):
            streams.out.write(piece)


def _run_cut(args: argparse.Namespace, streams: Streams) -> None:
    first, last = args.columns
    for block, _ in _inputs(args.files, streams):
        streams.out.write(cut_block(block, first, last))


def _number(text: str) -> int:
    # Plain ASCII decimals only: int() would also take blanks, underscores,
    # signs and other scripts' digits.
    if not (text.isascii() and text.isdigit()):
        raise ValueError(text)
    return int(text)


def _positive(value: str) -> int:
    try:
        n = _number(value)
    except ValueError:
        n = 0
    if n < 1:
        raise argparse.ArgumentTypeError(f"not a number of columns from 1 up: {value!r}")
    return n


def _column_range(value: str) -> Tuple[int, int]:
    """FROM-TO, FROM-, -TO or N (1-based, inclusive); TO may be any size."""
    first_text, dash, last_text = value.partition("-")
    try:
        first = _number(first_text) if first_text else 1
        last = _number(last_text) if last_text else (sys.maxsize if dash else first)
    except ValueError:
        first = last = 0
    if not 1 <= first <= last or (not first_text and not last_text):
        raise argparse.ArgumentTypeError(f"not a column range FROM-TO with 1 <= FROM <= TO: {value!r}")
    return first, last


def _add_width_options(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("--max", action="store_true", help="print only the largest width of all lines")
    parser.set_defaults(run=_run_width)


def _add_fold_options(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("-w", "--width", type=_positive, required=True, metavar="WIDTH", help="columns per line")
    parser.add_argument("-s", "--spaces", action="store_true", help="break after the last blank that fits, if any")
    parser.set_defaults(run=_run_fold)


def _add_cut_options(parser: argparse.ArgumentParser) -> None:
    parser.add_argument(
        "-c",
        "--columns",
        type=_column_range,
        required=True,
        metavar="FROM-TO",
        help="column range: FROM-TO, FROM- (to the end), -TO (from column 1) or N",
    )
    parser.set_defaults(run=_run_cut)


# name: (summary, description, options)
_COMMANDS: Dict[str, Tuple[str, str, Callable[[argparse.ArgumentParser], None]]] = {
    "width": (
        "print the screen width of each line",
        "Print the screen width of each input line, in columns.",
        _add_width_options,
    ),
    "fold": (
        "wrap lines at a screen width",
        "Wrap each input line so that no output line is wider than WIDTH columns. A character is never split "
        "and stays with its zero-width marks; a character wider than WIDTH goes alone on its line.",
        _add_fold_options,
    ),
    "cut": (
        "print a range of screen columns of each line",
        "Print the screen columns FROM to TO (1-based, inclusive) of each input line. A wide character that "
        "lies only half inside is left out.",
        _add_cut_options,
    ),
}


def _parser(streams: Streams, command: Optional[str]) -> argparse.ArgumentParser:
    """The parser of one command, or with `command` None the top-level parser
    with all of them, for its help and its errors."""

    class Parser(argparse.ArgumentParser):
        # Help goes to our output, usage errors to our messages, and neither
        # ends the process from inside the parser.
        def _print_message(self, message: str, file: object = None) -> None:
            if message:
                streams.out.write(message.encode(errors="backslashreplace"))

        def exit(self, status: int = 0, message: Optional[str] = None) -> NoReturn:
            if message:
                streams.error_text(message)
            raise _Exit(status)

        def error(self, message: str) -> NoReturn:
            streams.error_text(f"{self.format_usage()}{self.prog}: error: {message}\n")
            raise _Exit(_FAILED)

    def add_input_options(parser: argparse.ArgumentParser) -> None:
        parser.add_argument(
            "--encoding",
            choices=_ENCODINGS,
            default="utf8",
            help="the byte encoding of termcols to read the input under (default: utf8, "
            "where every byte that begins no valid sequence is a character of one column)",
        )
        parser.add_argument("files", nargs="*", metavar="FILE", help="input files; '-' or none for standard input")

    if command is not None:
        _, description, add_options = _COMMANDS[command]
        parser = Parser(prog=f"termcols {command}", description=description)
        add_input_options(parser)
        add_options(parser)
        return parser
    parser = Parser(
        prog="termcols",
        description="Measure, fold and cut lines by terminal screen columns "
        "(0, 1 or 2 per character, as the termcols module counts them).",
    )
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", required=True)
    for name, (summary, description, add_options) in _COMMANDS.items():
        sub = commands.add_parser(name, help=summary, description=description)
        add_input_options(sub)
        add_options(sub)
    return parser


def run(argv: Sequence[str], streams: Streams) -> int:
    """Runs one command line over the given streams and gives its exit status.
    The byte encoding is set for the run and set back afterwards."""
    try:
        try:
            argv = list(argv)
            if argv and argv[0] in _COMMANDS:
                # Files may come before, between and after options, as with fold and cut.
                args = _parser(streams, argv[0]).parse_intermixed_args(argv[1:])
            else:
                args = _parser(streams, None).parse_args(argv)
            previous = termcols.get_byte_encoding()
            termcols.set_byte_encoding(args.encoding)
            try:
                args.run(args, streams)
            finally:
                termcols.set_byte_encoding(previous)
            status = _FAILED if streams.failed else 0
        except _Exit as e:
            status = e.status
        streams.out.flush()
    except _WriteFailed as e:
        streams.out.chunks.clear()
        streams.message(f"write error: {e}")
        return _FAILED
    return status


def _write_all(fd: int) -> Writer:
    def write(data: bytes) -> None:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view) :]

    return write


def _guard_standard_fds() -> None:
    """A closed standard stream gets /dev/null opened the wrong way round in its
    place: its reads or writes then fail as on a closed stream, and no file the
    command opens can take its number and be mistaken for it."""
    for fd, flags in ((0, os.O_WRONLY), (1, os.O_RDONLY), (2, os.O_RDONLY)):
        try:
            os.fstat(fd)
        except OSError:
            os.open(os.devnull, flags)


def main(argv: Optional[Sequence[str]] = None) -> int:
    signal.signal(signal.SIGINT, _interrupted)
    if hasattr(signal, "SIGPIPE"):
        # Stop quietly when the reader goes away, as other filters do.
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    _guard_standard_fds()

    def read_stdin(size: int) -> bytes:
        return os.read(0, size)

    streams = Streams(read_stdin, _write_all(1), _write_all(2))
    return run(sys.argv[1:] if argv is None else argv, streams)


if __name__ == "__main__":
    sys.exit(main())
