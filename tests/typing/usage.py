"""Type-checked with `mypy --strict` against the installed termcols stubs.

Lines marked `# type: ignore[...]` must be rejected by the stubs: strict mode
warns about an ignore that is not needed, so a stub that grew too loose fails.
"""

from typing import List, Tuple, Union

import termcols


def modes() -> None:
    mode = termcols.get_byte_encoding()
    if mode == "wide":
        termcols.set_byte_encoding("narrow")
    termcols.set_byte_encoding(mode)
    termcols.set_byte_encoding("latin1")  # type: ignore[arg-type]
    name: str = "utf8"
    termcols.set_byte_encoding(name)  # type: ignore[arg-type]
    termcols.set_byte_encoding(encoding="utf8")  # type: ignore[call-arg]


def measure(line: Union[str, bytes], column: int) -> Tuple[int, int]:
    width: int = termcols.calc_width(line)
    width += termcols.calc_width(line, 1)
    width += termcols.calc_width(line, 0, len(line))
    pos, actual = termcols.calc_text_pos(line, 0, len(line), column)
    wide: bool = termcols.is_wide_char(line, pos)
    termcols.calc_width(line, start_offs=0)  # type: ignore[call-arg]
    termcols.calc_width(bytearray(b"ab"))  # type: ignore[arg-type]
    return pos + width, actual + int(wide)


def step(line: Union[str, bytes]) -> List[int]:
    starts = [0]
    while starts[-1] < len(line):
        starts.append(termcols.move_next_char(line, starts[-1], len(line)))
    back: int = termcols.move_prev_char(line, 0, len(line))
    return starts + [back]


def decode(data: bytes) -> int:
    ordinal, nextpos = termcols.decode_one(data, 0)
    last, before = termcols.decode_one_right(data, len(data) - 1)
    termcols.decode_one("text", 0)  # type: ignore[arg-type]
    return ordinal + nextpos + last + before + termcols.get_width(ordinal)


def double_byte(data: bytes, text: str) -> int:
    half: int = termcols.within_double_byte(data, 0, len(data) - 1)
    return half + termcols.within_double_byte(text, 0, 0)
