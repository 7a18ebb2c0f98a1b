// Screen width of a range: str units summed through the width lookup, bytes decoded
// as UTF-8 or counted one column a byte.
#pragma once

#include <algorithm>
#include <cstdint>

#include "chars/checked.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "text/byte_encoding.hpp"

namespace termcols {

// The plain walks. Both require 0 <= start < end <= length.
template <class Units>
constexpr Offset text_width_scalar(const Units& units, Offset start, Offset end) noexcept {
    Offset sum = 0;
    auto unit = units.at(start);
    for (Offset n = end - start; n > 0; --n, ++unit) sum += lookup_width(static_cast<std::int32_t>(*unit));
    return sum;
}

constexpr Offset utf8_width_scalar(const std::uint8_t* text, Offset count, Offset start, Offset end) noexcept {
    Offset sum = 0;
    for (Offset pos = start; pos < end;) {
        const Decoded d = decode_utf8(text, count, pos);
        sum += lookup_width(static_cast<std::int32_t>(d.ord));
        pos = d.next;
    }
    return sum;
}

// Width of the units from start_offs up to end_offs; a range that reaches past the
// text ends at its end.
template <class Units>
constexpr Checked<Offset> text_width(const Units& units, Offset start_offs, Offset end_offs) noexcept {
    const Offset end = std::min(end_offs, units.size());
    if (start_offs >= end) return {0};
    if (start_offs < 0) return fail<Offset>(Fault::outside, "start_offs");
    return {text_width_scalar(units, start_offs, end)};
}

// Under UTF-8 a character that starts inside the range is measured whole; under the
// other modes every byte is one column and nothing is read.
constexpr Checked<Offset> text_width(const std::uint8_t* text, Offset count, Offset start_offs, Offset end_offs,
                                     ByteEncoding mode) noexcept {
    if (mode != ENC_UTF8) {
        const auto difference = subtract_offsets(end_offs, start_offs);
        if (!difference) return fail<Offset>(Fault::overflow, "end_offs");
        return {*difference};
    }
    const Offset end = std::min(end_offs, count);
    if (start_offs >= end) return {0};
    if (start_offs < 0) return fail<Offset>(Fault::outside, "start_offs");
    return {utf8_width_scalar(text, count, start_offs, end)};
}

}  // namespace termcols
