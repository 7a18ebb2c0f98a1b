// Screen width of a range: str units summed through the width lookup, bytes decoded
// as UTF-8 or counted one column a byte.
#pragma once

#include <cstdint>
#include <type_traits>

#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/dispatch.hpp"
#include "text/units.hpp"

namespace termcols {

// The plain walk over units made on the fly. Requires 0 <= start < end <= length.
template <class Units>
constexpr Offset text_width_scalar(const Units& units, Offset start, Offset end) noexcept {
    Offset sum = 0;
    auto unit = units.at(start);
    for (Offset n = end - start; n > 0; --n, ++unit) sum += lookup_width(static_cast<std::int32_t>(*unit));
    return sum;
}

template <class Units>
inline constexpr bool is_unit_span = false;
template <class Unit>
inline constexpr bool is_unit_span<UnitSpan<Unit>> = true;

// Width of the units from start up to end. Requires 0 <= start < end <= length.
template <class Units>
inline Offset text_width(const Units& units, Offset start, Offset end) noexcept {
    if constexpr (is_unit_span<Units>) {
        return kernels::text_width_str(kernels::active_kernel(), units.at(start), end - start);
    } else if constexpr (std::is_same_v<Units, Utf16Units>) {
        // The code points between the two ends whole, a surrogate unit cut off at
        // either end 1 column.
        const Utf16Units::Cursor first = units.at(start);
        const kernels::Kernel& k = kernels::active_kernel();
        const Offset n = end - start;
        if (!first.low && n <= units.code_points_end() - first.cp && k.pairs_str4(first.cp, n) == 0)
            return k.text_width_str4(first.cp, n);  // no pair: its units are its code points
        const Utf16Units::Cursor last = units.at(end);
        const std::uint32_t* from = first.cp + first.low;
        return first.low + last.low + k.text_width_utf16(from, last.cp - from);
    } else {
        return text_width_scalar(units, start, end);  // UTF-16 units made on the fly
    }
}

// Width of the UTF-8 characters that start from start up to end; the last one is
// measured whole. Requires 0 <= start < end <= count.
inline Offset utf8_width(const std::uint8_t* text, Offset count, Offset start, Offset end) noexcept {
    return kernels::active_kernel().text_width_utf8(text, count, start, end);
}

}  // namespace termcols
