// Whether the character at an offset takes two columns, for str units and for bytes.
#pragma once

#include <cstdint>

#include "chars/checked.hpp"
#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "text/byte_encoding.hpp"

namespace termcols {

template <class Units>
constexpr Checked<bool> char_is_wide(const Units& units, Offset offs) noexcept {
    if (offs < 0 || offs >= units.size()) return fail<bool>(Fault::outside, "offs");
    return {lookup_width(static_cast<std::int32_t>(*units.at(offs))) == 2};
}

constexpr Checked<bool> char_is_wide(const std::uint8_t* text, Offset count, Offset offs,
                                     ByteEncoding mode) noexcept {
    if (mode == ENC_NARROW) return {false};  // no byte is wide, nothing is read
    if (offs < 0 || offs >= count) return fail<bool>(Fault::outside, "offs");
    // Seen from offs itself, with nothing before it: every high byte is a first half.
    if (mode == ENC_WIDE) return {double_byte_position(text, offs, offs) == first_half};
    return {lookup_width(static_cast<std::int32_t>(decode_utf8(text, count, offs).ord)) == 2};
}

}  // namespace termcols
