"""A plain Python model of the module's routines, for property tests.

It follows the reference algorithms step by step, with this project's offsets rule:
nothing is read outside the text, and an offset whose unit must be read but lies
outside raises IndexError. Str units are code points, or UTF-16 code units when
``utf16`` is true.
"""

WIDTH_TABLE = [
    (126, 1), (159, 0), (687, 1), (710, 0), (711, 1), (727, 0), (733, 1), (879, 0),
    (1154, 1), (1161, 0), (4347, 1), (4447, 2), (7467, 1), (7521, 0), (8369, 1),
    (8426, 0), (9000, 1), (9002, 2), (11021, 1), (12350, 2), (12351, 1), (12438, 2),
    (12442, 0), (19893, 2), (19967, 1), (55203, 2), (63743, 1), (64106, 2), (65039, 1),
    (65059, 0), (65131, 2), (65279, 1), (65376, 2), (65500, 1), (65510, 2), (120831, 1),
    (262141, 2), (1114109, 1),
]

MODES = ("utf8", "wide", "narrow")


class Outside(IndexError):
    """The unit that had to be read lies outside the text."""


def width(ord_):
    if ord_ in (14, 15):
        return 0
    for bound, w in WIDTH_TABLE:
        if ord_ <= bound:
            return w
    return 1


def str_units(text, utf16=False):
    """The units of a str: code points, or UTF-16 code units."""
    if not utf16:
        return [ord(c) for c in text]
    units = []
    for c in text:
        o = ord(c)
        if o > 0xFFFF:
            o -= 0x10000
            units += [0xD800 | (o >> 10), 0xDC00 | (o & 0x3FF)]
        else:
            units.append(o)
    return units


def is_cont(b):
    return b & 0xC0 == 0x80


def decode_utf8(text, pos):
    count = len(text)
    b0 = text[pos]
    bad = (63, pos + 1)
    if b0 < 0x80:
        return b0, pos + 1
    remaining = count - pos
    if remaining < 2:
        return bad
    if b0 & 0xE0 == 0xC0:
        if not is_cont(text[pos + 1]):
            return bad
        o = (b0 & 0x1F) << 6 | text[pos + 1] & 0x3F
        return (o, pos + 2) if o >= 0x80 else bad
    if remaining < 3:
        return bad
    if b0 & 0xF0 == 0xE0:
        if not (is_cont(text[pos + 1]) and is_cont(text[pos + 2])):
            return bad
        o = (b0 & 0x0F) << 12 | (text[pos + 1] & 0x3F) << 6 | text[pos + 2] & 0x3F
        return (o, pos + 3) if o >= 0x800 else bad
    if remaining < 4 or b0 & 0xF8 != 0xF0:
        return bad
    if not all(is_cont(text[pos + k]) for k in (1, 2, 3)):
        return bad
    o = (b0 & 0x07) << 18 | (text[pos + 1] & 0x3F) << 12 | (text[pos + 2] & 0x3F) << 6 | text[pos + 3] & 0x3F
    return (o, pos + 4) if o >= 0x10000 else bad


def decode_one(text, pos):
    if not 0 <= pos < len(text):
        raise Outside("pos")
    return decode_utf8(text, pos)


def decode_one_right(text, pos):
    if pos < 0:
        return 63, 0
    if pos >= len(text):
        raise Outside("pos")
    for i in range(pos, -1, -1):
        if not is_cont(text[i]):
            return decode_utf8(text, i)[0], i - 1
    return 63, 0


def double_byte_position(text, line_start, pos):
    """Class of pos by pairing the run of high bytes that ends there."""

    def run_class(p):
        i = p - 1
        while i >= line_start and text[i] >= 0x80:
            i -= 1
        return 1 if (p - i) % 2 else 2

    b = text[pos]
    if 0x40 <= b <= 0x7E:
        if pos == line_start:
            return 0
        if text[pos - 1] >= 0x81:
            return 2 if run_class(pos - 1) == 1 else 0
    if b < 0x80:
        return 0
    return run_class(pos)


def within_double_byte(text, line_start, pos):
    if isinstance(text, str):
        text = text.encode("utf-8")
    if not 0 <= line_start < len(text):
        raise Outside("line_start")
    if not 0 <= pos < len(text):
        raise Outside("pos")
    if pos < line_start:
        raise IndexError("before")
    return double_byte_position(text, line_start, pos)


def move_next_char(text, start, end, mode):
    if isinstance(text, str):
        return start + 1
    i = start + 1
    if mode == "utf8":
        end = min(end, len(text))
        if i >= end:
            return i
        if i < 0:
            raise Outside("start_offs")
        while i < end and is_cont(text[i]):
            i += 1
        return i
    if mode == "wide":
        if not 0 <= start < len(text):
            raise Outside("start_offs")
        return start + 2 if text[start] >= 0x80 else i
    return i


def move_prev_char(text, start, end, mode):
    if isinstance(text, str):
        return end - 1
    i = end - 1
    if mode == "utf8":
        lowest = max(start, 0)
        if i <= lowest:
            return i
        if i >= len(text):
            raise Outside("end_offs")
        while i > lowest and is_cont(text[i]):
            i -= 1
        return i
    if mode == "wide":
        if i < start:
            return i
        if not 0 <= i < len(text):
            raise Outside("end_offs")
        return i - 1 if double_byte_position(text, max(start, 0), i) == 2 else i
    return i


def is_wide_char(text, offs, mode, utf16=False):
    if isinstance(text, str):
        units = str_units(text, utf16)
        if not 0 <= offs < len(units):
            raise Outside("offs")
        return width(units[offs]) == 2
    if mode == "narrow":
        return False
    if not 0 <= offs < len(text):
        raise Outside("offs")
    if mode == "wide":
        return double_byte_position(text, offs, offs) == 1
    return width(decode_utf8(text, offs)[0]) == 2


def calc_width(text, start=0, end=0, mode="utf8", utf16=False):
    """The whole call, with the end offset replaced as the wrapper replaces it."""
    units = str_units(text, utf16) if isinstance(text, str) else None
    length = len(units) if units is not None else len(text)
    if end in (0, -1) or end > length:
        end = length
    if units is None and mode != "utf8":
        return end - start
    end = min(end, length)
    if start >= end:
        return 0
    if start < 0:
        raise Outside("start_offs")
    if units is not None:
        return sum(width(u) for u in units[start:end])
    total, pos = 0, start
    while pos < end:
        o, pos = decode_utf8(text, pos)
        total += width(o)
    return total


def calc_text_pos(text, start, end, pref_col, mode="utf8", utf16=False):
    if isinstance(text, str) or mode == "utf8":
        units = str_units(text, utf16) if isinstance(text, str) else None
        end = min(end, len(units) if units is not None else len(text))
        if pref_col < 0 or start >= end:
            return start, 0
        if start < 0:
            raise Outside("start_offs")
        pos, col = start, 0
        while pos < end:
            if units is not None:
                w, nxt = width(units[pos]), pos + 1
            else:
                o, nxt = decode_utf8(text, pos)
                w = width(o)
            if col + w > pref_col:
                break
            col += w
            pos = nxt
        return pos, col
    candidate = start + pref_col
    if candidate >= end:
        return end, end - start
    if mode == "wide" and candidate >= len(text):
        return (start, 0) if start >= len(text) else (len(text), len(text) - start)
    pos = candidate
    if mode == "wide" and pos >= start and pos >= 0 and double_byte_position(text, max(start, 0), pos) == 2:
        pos -= 1
    return pos, pos - start
