// Screen width of a range, every form: str units summed through the width lookup,
// UTF-8 characters decoded, and one column a byte in the double-byte and narrow modes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/types.hpp"
#include "kernels/dispatch.hpp"
#include "text/units.hpp"

namespace termcols {

template <class Units>
inline constexpr bool is_unit_span = false;
template <class Unit>
inline constexpr bool is_unit_span<UnitSpan<Unit>> = true;

// Width of the units from start up to end. Requires 0 <= start < end <= length.
template <class Units>
inline Offset text_width_str(const Units& units, Offset start, Offset end) noexcept {
    static_assert(is_unit_span<Units> || std::is_same_v<Units, Utf16Units>);
    const kernels::Kernel& k = kernels::active_kernel();
    if constexpr (is_unit_span<Units>) {
        return kernels::text_width_str(k, units.at(start), end - start);
    } else {
        const Utf16Units::Cursor first = units.at(start);
        if (const std::uint32_t* cp = units.unpaired(first, end - start)) return k.text_width_ucs4(cp, end - start);
        // The code points between the two ends whole, a surrogate unit cut off at
        // either end 1 column.
        const Utf16Units::Cursor last = units.at(end);
        const std::uint32_t* from = first.cp + first.low;
        return first.low + last.low + k.text_width_utf16(from, last.cp - from);
    }
}

// Width of the UTF-8 characters that start from start up to end; the last one is
// measured whole. Requires 0 <= start < end <= count.
inline Offset text_width_utf8(const std::uint8_t* text, Offset count, Offset start, Offset end) noexcept {
    return kernels::active_kernel().text_width_utf8(text + start, count - start, end - start);
}

// One column a byte, so nothing is read, and any two offsets will do.
constexpr Offset text_width_wide(Offset start, Offset end) noexcept { return end - start; }
constexpr Offset text_width_narrow(Offset start, Offset end) noexcept { return end - start; }

}  // namespace termcols
