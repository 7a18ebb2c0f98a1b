// Stepping over one character of bytes: forwards from a start offset, backwards from
// an end offset, under a byte encoding. A str step reads nothing and is the wrapper's.
#pragma once

#include <algorithm>
#include <cstdint>

#include "chars/checked.hpp"
#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "text/byte_encoding.hpp"

namespace termcols {

// The offset of the character after the one at start_offs, within start_offs..end_offs.
constexpr Checked<Offset> next_char_pos(const std::uint8_t* text, Offset count, Offset start_offs,
                                        Offset end_offs, ByteEncoding mode) noexcept {
    const auto after = add_offsets(start_offs, 1);
    if (!after) return fail<Offset>(Fault::overflow, "start_offs");
    Offset i = *after;
    switch (mode) {
    case ENC_UTF8: {
        const Offset end = std::min(end_offs, count);
        if (i >= end) return {i};
        if (i < 0) return fail<Offset>(Fault::outside, "start_offs");
        while (i < end && is_continuation(text[i])) ++i;
        return {i};
    }
    case ENC_WIDE:
        // Nothing before start_offs is read: a high byte there begins a character.
        if (start_offs < 0 || start_offs >= count) return fail<Offset>(Fault::outside, "start_offs");
        return {double_byte_position(text, start_offs, start_offs) == first_half ? i + 1 : i};
    case ENC_NARROW:
        break;
    }
    return {i};
}

// The offset at which the character before end_offs begins, no lower than start_offs.
constexpr Checked<Offset> prev_char_pos(const std::uint8_t* text, Offset count, Offset start_offs,
                                        Offset end_offs, ByteEncoding mode) noexcept {
    const auto before = subtract_offsets(end_offs, 1);
    if (!before) return fail<Offset>(Fault::overflow, "end_offs");
    Offset i = *before;
    switch (mode) {
    case ENC_UTF8: {
        // The walk never looks at its lower bound, so it stops at offset 0 unread.
        const Offset lowest = std::max<Offset>(start_offs, 0);
        if (i <= lowest) return {i};
        if (i >= count) return fail<Offset>(Fault::outside, "end_offs");
        while (i > lowest && is_continuation(text[i])) --i;
        return {i};
    }
    case ENC_WIDE:
        // A position before the line start is inside no character of that line.
        if (i < start_offs) return {i};
        if (i < 0 || i >= count) return fail<Offset>(Fault::outside, "end_offs");
        return {double_byte_position(text, std::max<Offset>(start_offs, 0), i) == second_half ? i - 1 : i};
    case ENC_NARROW:
        break;
    }
    return {i};
}

}  // namespace termcols
