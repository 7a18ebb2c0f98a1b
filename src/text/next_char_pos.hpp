// The offset after the character at an offset, for UTF-8 and double-byte text. A str
// step, like a narrow one, is one unit of arithmetic on the offset, which the checked
// entry makes with its overflow test.
#pragma once

#include <cstdint>

#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"

namespace termcols {

// From pos, just past the byte the character begins at: the first offset up to end
// that holds no continuation byte, or end. Requires 0 <= pos <= end <= length.
constexpr Offset next_char_pos_utf8(const std::uint8_t* text, Offset pos, Offset end) noexcept {
    while (pos < end && is_continuation(text[pos])) ++pos;
    return pos;
}

// The character at pos begins a character of its line, so a high byte there is a
// first half. Requires 0 <= pos < length.
constexpr Offset next_char_pos_double_byte(const std::uint8_t* text, Offset pos) noexcept {
    return double_byte_position(text, pos, pos) == DoubleByteClass::first_half ? pos + 2 : pos + 1;
}

}  // namespace termcols
