// The position nearest a screen column without passing it, counting from a start
// offset at column 0: str units and UTF-8 walked, other bytes computed.
#pragma once

#include <cstdint>
#include <type_traits>

#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/dispatch.hpp"
#include "text/units.hpp"
#include "text/width.hpp"

namespace termcols {

// Whether a unit of this width, taken at col, would pass pref_col. Summed wider than
// the 32-bit column, so a column near 2^31 cannot wrap negative and let a unit in.
constexpr bool passes(std::int32_t col, int width, std::int32_t pref_col) noexcept {
    return std::int64_t{col} + width > pref_col;
}

// The plain walks: take units while the column stays at or below pref_col, so a
// zero-width mark stays with the character before it. Require 0 <= start < end <= length.
template <class Units>
constexpr ColumnPos text_pos_for_col_scalar(const Units& units, Offset start, Offset end,
                                            std::int32_t pref_col) noexcept {
    std::int32_t col = 0;
    Offset pos = start;
    for (auto unit = units.at(start); pos < end; ++pos, ++unit) {
        const int width = lookup_width(static_cast<std::int32_t>(*unit));
        if (passes(col, width, pref_col)) break;
        col += width;
    }
    return {pos, col};
}

constexpr ColumnPos utf8_pos_for_col_scalar(const std::uint8_t* text, Offset count, Offset start, Offset end,
                                            std::int32_t pref_col) noexcept {
    std::int32_t col = 0;
    Offset pos = start;
    while (pos < end) {
        const Decoded d = decode_utf8(text, count, pos);
        const int width = lookup_width(static_cast<std::int32_t>(d.ord));
        if (passes(col, width, pref_col)) break;
        col += width;
        pos = d.next;
    }
    return {pos, col};
}

// The position nearest pref_col from start, which stands at column 0, up to end.
// Requires 0 <= start < end <= length and pref_col >= 0.
template <class Units>
inline ColumnPos text_pos_for_col(const Units& units, Offset start, Offset end, std::int32_t pref_col) noexcept {
    if constexpr (is_unit_span<Units>) {
        const ColumnPos f =
            kernels::text_pos_for_col_str(kernels::active_kernel(), units.at(start), end - start, pref_col);
        return {start + f.pos, f.col};
    } else if constexpr (std::is_same_v<Units, Utf16Units>) {
        // Where the range holds no pair its units are its code points, one to one.
        const Utf16Units::Cursor first = units.at(start);
        const kernels::Kernel& k = kernels::active_kernel();
        const Offset n = end - start;
        if (!first.low && n <= units.code_points_end() - first.cp && k.pairs_str4(first.cp, n) == 0) {
            const ColumnPos f = k.text_pos_for_col_str4(first.cp, n, pref_col);
            return {start + f.pos, f.col};
        }
        return text_pos_for_col_scalar(units, start, end, pref_col);
    } else {
        return text_pos_for_col_scalar(units, start, end, pref_col);  // UTF-16 units made on the fly
    }
}

// The same over UTF-8 characters, each taken whole. Requires 0 <= start < end <= count
// and pref_col >= 0.
inline ColumnPos utf8_pos_for_col(const std::uint8_t* text, Offset count, Offset start, Offset end,
                                  std::int32_t pref_col) noexcept {
    const ColumnPos f = kernels::active_kernel().text_pos_for_col_utf8(text, count, start, end, pref_col);
    return {f.pos, f.col};
}

}  // namespace termcols
