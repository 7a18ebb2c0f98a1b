// The offset at which the character holding a byte begins, for UTF-8 and double-byte
// text, so that a step back splits no character. A str step, like a narrow one, is
// one unit of arithmetic on the offset, which the checked entry makes with its
// overflow test.
#pragma once

#include <cstdint>

#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"

namespace termcols {

// The last offset from pos down to lowest that holds no continuation byte, or
// lowest, which is never read. Requires 0 <= lowest <= pos < length.
constexpr Offset prev_char_pos_utf8(const std::uint8_t* text, Offset lowest, Offset pos) noexcept {
    while (pos > lowest && is_continuation(text[pos])) --pos;
    return pos;
}

// Seen from line_start: a second half moves back onto its first byte. Requires
// 0 <= line_start <= pos < length.
constexpr Offset prev_char_pos_double_byte(const std::uint8_t* text, Offset line_start, Offset pos) noexcept {
    return double_byte_position(text, line_start, pos) == DoubleByteClass::second_half ? pos - 1 : pos;
}

}  // namespace termcols
