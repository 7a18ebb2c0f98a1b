"""The pure-Python fallback a UI would write: the 38-row width table searched in
order, a UTF-8 decoder, and the same walks. Slow on purpose only in that it is plain."""

WIDTHS = [
    (126, 1),
    (159, 0),
    (687, 1),
    (710, 0),
    (711, 1),
    (727, 0),
    (733, 1),
    (879, 0),
    (1154, 1),
    (1161, 0),
    (4347, 1),
    (4447, 2),
    (7467, 1),
    (7521, 0),
    (8369, 1),
    (8426, 0),
    (9000, 1),
    (9002, 2),
    (11021, 1),
    (12350, 2),
    (12351, 1),
    (12438, 2),
    (12442, 0),
    (19893, 2),
    (19967, 1),
    (55203, 2),
    (63743, 1),
    (64106, 2),
    (65039, 1),
    (65059, 0),
    (65131, 2),
    (65279, 1),
    (65376, 2),
    (65500, 1),
    (65510, 2),
    (120831, 1),
    (262141, 2),
    (1114109, 1),
]


def get_width(o):
    if o == 0xE or o == 0xF:
        return 0
    for num, wid in WIDTHS:
        if o <= num:
            return wid
    return 1


def decode_one(text, pos):
    """(ordinal, next position) of the UTF-8 character at pos; '?' for malformed."""
    b1 = text[pos]
    if not b1 & 0x80:
        return b1, pos + 1
    lt = len(text) - pos
    error = 63, pos + 1
    if lt < 2:
        return error
    if b1 & 0xE0 == 0xC0:
        b2 = text[pos + 1]
        if b2 & 0xC0 != 0x80:
            return error
        o = ((b1 & 0x1F) << 6) | (b2 & 0x3F)
        return error if o < 0x80 else (o, pos + 2)
    if lt < 3:
        return error
    if b1 & 0xF0 == 0xE0:
        b2, b3 = text[pos + 1], text[pos + 2]
        if b2 & 0xC0 != 0x80 or b3 & 0xC0 != 0x80:
            return error
        o = ((b1 & 0x0F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F)
        return error if o < 0x800 else (o, pos + 3)
    if lt < 4:
        return error
    if b1 & 0xF8 == 0xF0:
        b2, b3, b4 = text[pos + 1], text[pos + 2], text[pos + 3]
        if b2 & 0xC0 != 0x80 or b3 & 0xC0 != 0x80 or b4 & 0xC0 != 0x80:
            return error
        o = ((b1 & 0x07) << 18) | ((b2 & 0x3F) << 12) | ((b3 & 0x3F) << 6) | (b4 & 0x3F)
        return error if o < 0x10000 else (o, pos + 4)
    return error


def calc_width(text, start_offs, end_offs):
    if isinstance(text, str):
        return sum(get_width(ord(c)) for c in text[start_offs:end_offs])
    width = 0
    i = start_offs
    while i < end_offs:
        o, i = decode_one(text, i)
        width += get_width(o)
    return width


def calc_text_pos(text, start_offs, end_offs, pref_col):
    col = 0
    i = start_offs
    if isinstance(text, str):
        while i < end_offs:
            w = get_width(ord(text[i]))
            if col + w > pref_col:
                break
            col += w
            i += 1
        return i, col
    while i < end_offs:
        o, n = decode_one(text, i)
        w = get_width(o)
        if col + w > pref_col:
            break
        col += w
        i = n
    return i, col


def is_wide_char(text, offs):
    if isinstance(text, str):
        return get_width(ord(text[offs])) == 2
    return get_width(decode_one(text, offs)[0]) == 2


def move_next_char(text, start_offs, end_offs):
    if isinstance(text, str):
        return start_offs + 1
    i = start_offs + 1
    while i < end_offs and text[i] & 0xC0 == 0x80:
        i += 1
    return i
