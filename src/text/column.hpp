// The position nearest a screen column without passing it, counting from a start
// offset at column 0: str units and UTF-8 walked, other bytes computed.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "text/fast_scan.hpp"
#include "text/units.hpp"
#include "text/width.hpp"

namespace termcols {

struct ColumnPos {
    Offset pos;
    Offset col;  // the column reached at pos
    friend constexpr bool operator==(const ColumnPos&, const ColumnPos&) = default;
};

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

// The fast walks take a block whole only when the column after it stays at or below
// pref_col: then the plain walk would have taken every unit of it too. At the first
// block that does not fit, the plain walk goes on from its start and stops inside it.
template <class Unit>
inline ColumnPos span_pos_for_col_fast(const Unit* p, Offset start, Offset end, std::int32_t pref_col) noexcept {
    std::int32_t col = 0;
    Offset pos = start;
    if constexpr (sizeof(Unit) == 1) {
        while (end - pos >= fast::byte_chunk) {
            const int w = static_cast<int>(fast::byte_chunk) - fast::count_bits(fast::classify_bytes(p + pos).zero);
            if (passes(col, w, pref_col)) break;
            col += w;
            pos += fast::byte_chunk;
        }
    } else {
        fast::RowRun<Unit> row(p[pos]);
        while (end - pos >= fast::unit_chunk) {
            const int w = fast::chunk_width(p + pos, row);
            if (w < 0) {
                for (const Offset stop = pos + fast::unit_chunk; pos < stop; ++pos) {
                    const int width = lookup_width(static_cast<std::int32_t>(p[pos]));
                    if (passes(col, width, pref_col)) return {pos, col};
                    col += width;
                }
                continue;
            }
            if (passes(col, w, pref_col)) break;
            col += w;
            pos += fast::unit_chunk;
        }
    }
    const ColumnPos rest = text_pos_for_col_scalar(UnitSpan<Unit>{p, end}, pos, end, pref_col - col);
    return {rest.pos, rest.col + col};
}

TERMCOLS_FLATTEN inline ColumnPos utf8_pos_for_col_fast(const std::uint8_t* text, Offset count, Offset start,
                                                        Offset end, std::int32_t pref_col) noexcept {
    std::int32_t col = 0;
    Offset pos = start;
    while (pos < end) {
        if (text[pos] < 0x80 && end - pos >= fast::byte_chunk) {
            const fast::ByteMasks m = fast::classify_bytes(text + pos);
            const int ascii = m.high == 0 ? static_cast<int>(fast::byte_chunk) : std::countr_zero(m.high);
            const int w = ascii - fast::count_bits(m.zero & ((1u << ascii) - 1));
            if (passes(col, w, pref_col)) {
                const ColumnPos rest = utf8_pos_for_col_scalar(text, count, pos, end, pref_col - col);
                return {rest.pos, rest.col + col};
            }
            col += w;
            pos += ascii;
            if (m.high == 0) continue;
        }
        // A character of 0x80 and above, or one of the last bytes before end.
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
        return span_pos_for_col_fast(units.data, start, end, pref_col);
    } else {
        return text_pos_for_col_scalar(units, start, end, pref_col);  // UTF-16 units made on the fly
    }
}

// The same over UTF-8 characters, each taken whole. Requires 0 <= start < end <= count
// and pref_col >= 0.
inline ColumnPos utf8_pos_for_col(const std::uint8_t* text, Offset count, Offset start, Offset end,
                                  std::int32_t pref_col) noexcept {
    return utf8_pos_for_col_fast(text, count, start, end, pref_col);
}

}  // namespace termcols
