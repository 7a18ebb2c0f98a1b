// The position nearest a screen column without passing it, counting from a start
// offset at column 0, every form: str units and UTF-8 characters walked, double-byte
// and narrow text computed one column a byte.
#pragma once

#include <cstdint>

#include "base/types.hpp"
#include "chars/width.hpp"
#include "kernels/dispatch.hpp"
#include "text/prev_char_pos.hpp"
#include "text/units.hpp"

namespace termcols {

// Requires 0 <= start < end <= length and pref_col >= 0.
template <StrUnits Units>
inline ColumnPos text_pos_for_col_str(const Units& units, Offset start, Offset end, Offset pref_col) noexcept {
    const kernels::Kernel& k = kernels::active_kernel();
    if constexpr (is_unit_span<Units>) {
        const ColumnPos found = kernels::text_pos_for_col_str(k, units.at(start), end - start, pref_col);
        return {start + found.pos, found.col};
    } else if (const std::uint32_t* cp = units.without_supplementary(units.at(start), end - start)) {
        const ColumnPos found = k.text_pos_for_col_ucs4(cp, end - start, pref_col);
        return {start + found.pos, found.col};
    } else {
        // A start on a pair's second half: that unit is 1 column, the kernel walks on
        // from the next code point.
        const Utf16Units::Cursor first = units.at(start);
        const Offset low = first.second_unit && pref_col >= 1 ? 1 : 0;
        if (first.second_unit && low == 0) return {start, 0};
        const ColumnPos found = k.text_pos_for_col_utf16(first.cp + low, end - start - low, pref_col - low);
        return {start + low + found.pos, low + found.col};
    }
}

// Each UTF-8 character taken whole, so the position may lie past end. Requires
// 0 <= start < end <= length and pref_col >= 0.
inline ColumnPos text_pos_for_col_utf8(const std::uint8_t* text, Offset length, Offset start, Offset end,
                                       Offset pref_col) noexcept {
    const ColumnPos found =
        kernels::active_kernel().text_pos_for_col_utf8(text + start, length - start, end - start, pref_col);
    return {start + found.pos, found.col};
}

// pref_col bytes on from start, or end where that reaches it. Reads nothing; requires
// start + pref_col, and end - start where that sum reaches end, to be offsets.
constexpr ColumnPos text_pos_for_col_narrow(Offset start, Offset end, Offset pref_col) noexcept {
    const Offset candidate = start + pref_col;
    if (candidate >= end) return {end, end - start};
    return {candidate, pref_col};
}

// The same, then a second half moves back onto its first byte, seen from start as a
// line start. Requires end <= length and what the narrow form requires.
constexpr ColumnPos text_pos_for_col_double_byte(const std::uint8_t* text, Offset start, Offset end,
                                                 Offset pref_col) noexcept {
    const ColumnPos found = text_pos_for_col_narrow(start, end, pref_col);
    // At end nothing is classified; before the line start (a negative pref_col) or
    // before offset 0 nothing can be.
    const Offset line_start = start < 0 ? 0 : start;
    if (found.pos == end || found.pos < line_start) return found;
    const Offset pos = prev_char_pos_double_byte(text, line_start, found.pos);
    return {pos, pos - start};
}

}  // namespace termcols
