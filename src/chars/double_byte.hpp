// Whether a byte of double-byte text is the first or second half of a character,
// decided from byte values alone; callers keep the offsets inside the text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.hpp"

namespace termcols {

// The values are within_double_byte's answers.
enum class DoubleByteClass : int {
    not_double_byte = 0,
    first_half = 1,
    second_half = 2,
};

constexpr bool is_high_byte(std::uint8_t byte) noexcept { return byte >= 0x80; }
constexpr bool in_second_byte_range(std::uint8_t byte) noexcept { return byte >= 0x40 && byte <= 0x7E; }

namespace detail {
// Class of a high byte at pos: the run of high bytes ending there, counted back no
// further than line_start, pairs up from its first byte.
constexpr DoubleByteClass high_byte_run_class(const std::uint8_t* text, Offset line_start, Offset pos) noexcept {
    Offset i = pos - 1;
    while (i >= line_start && is_high_byte(text[i])) --i;
    return (pos - i) % 2 == 1 ? DoubleByteClass::first_half : DoubleByteClass::second_half;
}
}  // namespace detail

// Requires 0 <= line_start <= pos < length of the text; reads only bytes line_start..pos.
constexpr DoubleByteClass double_byte_position(const std::uint8_t* text, Offset line_start, Offset pos) noexcept {
    using enum DoubleByteClass;
    const std::uint8_t b = text[pos];
    if (in_second_byte_range(b)) {
        if (pos == line_start) return not_double_byte;
        // 0x80 can begin a character but never takes a second byte below 0x80.
        if (text[pos - 1] >= 0x81)
            return detail::high_byte_run_class(text, line_start, pos - 1) == first_half ? second_half : not_double_byte;
    }
    if (!is_high_byte(b)) return not_double_byte;
    return detail::high_byte_run_class(text, line_start, pos);
}

}  // namespace termcols
