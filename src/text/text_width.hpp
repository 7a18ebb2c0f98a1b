// Screen width of a range of str units, summed through the width lookup, or of UTF-8
// characters, decoded. The modes of one column a byte read nothing: their width is
// the checked entry's arithmetic.
#pragma once

#include <cstdint>

#include "base/types.hpp"
#include "kernels/dispatch.hpp"
#include "text/units.hpp"

namespace termcols {

// Width of the units from start up to end. Requires 0 <= start < end <= length.
template <StrUnits Units>
inline Offset text_width_str(const Units& units, Offset start, Offset end) noexcept {
    const kernels::Kernel& k = kernels::active_kernel();
    if constexpr (is_unit_span<Units>) {
        return kernels::text_width_str(k, units.at(start), end - start);
    } else {
        const Utf16Units::Cursor first = units.at(start);
        if (const std::uint32_t* cp = units.without_supplementary(first, end - start))
            return k.text_width_ucs4(cp, end - start);
        // The code points between the two ends whole, a surrogate unit cut off at
        // either end 1 column.
        const Utf16Units::Cursor last = units.at(end);
        const std::uint32_t* from = first.cp + first.second_unit;
        return first.second_unit + last.second_unit + k.text_width_utf16(from, last.cp - from);
    }
}

// Width of the UTF-8 characters that start from start up to end; the last one is
// measured whole. Requires 0 <= start < end <= length.
inline Offset text_width_utf8(const std::uint8_t* text, Offset length, Offset start, Offset end) noexcept {
    return kernels::active_kernel().text_width_utf8(text + start, length - start, end - start);
}

}  // namespace termcols
