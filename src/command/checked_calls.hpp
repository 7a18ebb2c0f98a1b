// Every call from the command into the checked layer, here and nowhere else: the
// command's own offsets and counts in, its answers out, a refusal an internal fault.
#pragma once

#include <algorithm>
#include <cstdint>

#include "api/functions.hpp"
#include "command/streams.hpp"

namespace termcols::command::checked {

template <class T>
T must(const Checked<T>& answer) {
    if (!answer) internal_fault(answer.function, answer.argument);
    return answer.value;
}

// The screen columns of text[0..n), every character whole in it.
inline Offset width(const std::uint8_t* text, Offset n, ByteEncoding mode) {
    // An end of 0 stands for the text's end, which is n here too.
    return must(api::calc_width(BytesView{text, n}, 0, n, mode));
}

// The longest run from start that takes at most `columns` columns, with the
// zero-width characters after it, and the columns it takes. A bound past the text's
// bytes stands for its end.
inline ColumnPos fit(BytesView text, Offset start, Offset end, Offset columns, ByteEncoding mode) {
    end = std::min(end, text.length);  // before the shortcut below reads up to it
    if (start >= end) return {start, 0};
    columns = std::min(columns, end - start);
    // A short run of ASCII of one column a byte, followed by no mark, takes no search:
    // most of cut's ranges and the pieces before them.
    if (columns <= 64) {
        const auto one_column = [&](Offset i) { return text.data[i] < 0x80 && api::get_width(text.data[i]) == 1; };
        Offset i = start;
        while (i < start + columns && one_column(i)) ++i;
        if (i == start + columns && (i == end || one_column(i))) return {i, columns};
    }
    return must(api::calc_text_pos(text, start, end, columns, mode));
}

// Past the zero-width characters at pos (within end), which go with the one before.
inline Offset after_zero_width(BytesView text, Offset pos, Offset end, ByteEncoding mode) {
    // Most characters are ASCII of a column, which takes no search.
    if (pos < end && text.data[pos] < 0x80 && api::get_width(text.data[pos]) != 0) return pos;
    return fit(text, pos, end, 0, mode).pos;
}

// A UTF-8 character as the decoder reads it: its ordinal (replacement_ordinal for a
// byte that begins no valid sequence, a character of its own) and where it ends.
struct Utf8Char {
    Offset ord;
    Offset end;
};

inline Utf8Char utf8_char_at(BytesView text, Offset pos) {
    const Decoded d = must(api::decode_one(text, pos));
    return {d.ord, d.next};
}

// The end of the character at pos, pos < end, as every column count takes it.
inline Offset char_end(BytesView text, Offset pos, Offset end, ByteEncoding mode) {
    if (mode == ByteEncoding::utf8) return utf8_char_at(BytesView{text.data, end}, pos).end;
    return std::min(must(api::move_next_char(text, pos, end, mode)), end);
}

// Where the character that holds byte pos begins, read from `from`, the start of a
// character at or before pos.
inline Offset char_start(BytesView text, Offset from, Offset pos, ByteEncoding mode) {
    switch (mode) {
    case ByteEncoding::utf8:
        // A character has at most 4 bytes, and every byte that is no continuation
        // begins one.
        for (Offset i = pos; i >= std::max(from, pos - 3); --i) {
            if (!is_continuation(text.data[i])) return char_end(text, i, text.length, mode) > pos ? i : pos;
        }
        return pos;
    case ByteEncoding::double_byte:
        return must(api::within_double_byte(text, from, pos)) == DoubleByteClass::second_half ? pos - 1 : pos;
    case ByteEncoding::narrow:
        break;
    }
    return pos;
}

// The whole characters from pos, within end, that take at most `bytes` bytes: where
// they end, and how many bytes.
inline ColumnPos whole_bytes(BytesView text, Offset pos, Offset end, Offset bytes, ByteEncoding mode) {
    if (bytes >= end - pos) return {end, end - pos};
    const Offset stop = char_start(BytesView{text.data, end}, pos, pos + bytes, mode);
    return {stop, stop - pos};
}

// At most `count` characters from pos, within end: where they end, and how many.
inline ColumnPos characters(BytesView text, Offset pos, Offset end, Offset count, ByteEncoding mode) {
    Offset taken = 0;
    for (; taken < count && pos < end; ++taken) pos = char_end(text, pos, end, mode);
    return {pos, taken};
}

// The longest start of text whose characters no byte after it could change: a
// character that the text's end may have cut short waits for the rest.
inline Offset whole_prefix(BytesView text, ByteEncoding mode) {
    const Offset n = text.length;
    if (n == 0) return 0;
    switch (mode) {
    case ByteEncoding::utf8:
        // The decoder reads a sequence cut short as bytes of no character: the last
        // byte that begins one, among the last three, waits unless it decodes whole
        // to the end. (Bytes after a character are continuations only up to its 4th.)
        for (Offset i = n - 1; i >= std::max<Offset>(0, n - 3); --i) {
            if (is_continuation(text.data[i])) continue;
            return char_end(text, i, n, mode) == n && (text.data[i] < 0x80 || n - i > 1) ? n : i;
        }
        return n;
    case ByteEncoding::double_byte:
        // The text starts at a character, so the last byte's class is known.
        return must(api::within_double_byte(text, 0, n - 1)) == DoubleByteClass::first_half ? n - 1 : n;
    case ByteEncoding::narrow:
        break;
    }
    return n;
}

}  // namespace termcols::command::checked
