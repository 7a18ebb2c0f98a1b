// Whether the character at an offset takes two columns, every form. Each requires
// 0 <= offs < length of the text.
#pragma once

#include <cstdint>

#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"

namespace termcols {

template <class Units>
constexpr bool char_is_wide_str(const Units& units, Offset offs) noexcept {
    return lookup_width(static_cast<std::int32_t>(*units.at(offs))) == 2;
}

constexpr bool char_is_wide_utf8(const std::uint8_t* text, Offset length, Offset offs) noexcept {
    return lookup_width(static_cast<std::int32_t>(decode_utf8(text, length, offs).ord)) == 2;
}

// Seen from offs itself, with nothing before it: every high byte is a first half.
constexpr bool char_is_wide_double_byte(const std::uint8_t* text, Offset offs) noexcept {
    return double_byte_position(text, offs, offs) == DoubleByteClass::first_half;
}

// No byte is wide, so nothing is read and any offset will do.
constexpr bool char_is_wide_narrow() noexcept { return false; }

}  // namespace termcols
