// Stepping over one character of bytes, forwards or backwards, under UTF-8 or a
// double-byte encoding. A str step, like a narrow one, is plain arithmetic on the
// offset and belongs to the caller.
#pragma once

#include <cstdint>

#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"

namespace termcols {

// The first offset from pos up to end that holds no continuation byte, or end.
// Requires 0 <= pos <= end <= length of the text.
constexpr Offset utf8_next_char_pos(const std::uint8_t* text, Offset pos, Offset end) noexcept {
    while (pos < end && is_continuation(text[pos])) ++pos;
    return pos;
}

// The last offset from pos down to lowest that holds no continuation byte, or
// lowest, which is never read. Requires 0 <= lowest <= pos < length of the text.
constexpr Offset utf8_prev_char_pos(const std::uint8_t* text, Offset lowest, Offset pos) noexcept {
    while (pos > lowest && is_continuation(text[pos])) --pos;
    return pos;
}

// The offset after the character at pos, which begins a character of its line.
// Requires 0 <= pos < length of the text.
constexpr Offset double_byte_next_char_pos(const std::uint8_t* text, Offset pos) noexcept {
    return double_byte_position(text, pos, pos) == first_half ? pos + 2 : pos + 1;
}

// The offset at which the character holding the byte at pos begins, seen from
// line_start: a second half moves back onto its first byte, so no character is
// split. Requires 0 <= line_start <= pos < length of the text.
constexpr Offset double_byte_char_start(const std::uint8_t* text, Offset line_start, Offset pos) noexcept {
    return double_byte_position(text, line_start, pos) == second_half ? pos - 1 : pos;
}

}  // namespace termcols
