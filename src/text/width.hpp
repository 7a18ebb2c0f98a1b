// Screen width of a range: str units summed through the width lookup, bytes decoded
// as UTF-8 or counted one column a byte.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "text/fast_scan.hpp"
#include "text/units.hpp"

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

// The fast walks: whole blocks where fast_scan can measure them at once, a lookup
// per unit or character elsewhere. Same preconditions and results as the plain walks.
template <class Unit>
inline Offset span_width_fast(const Unit* p, Offset n) noexcept {
    Offset sum = 0, i = 0;
    if constexpr (sizeof(Unit) == 1) {
        // Byte values measure 0 or 1: the count less the zero-width bytes.
        i = n / fast::byte_chunk * fast::byte_chunk;
        sum = i - fast::count_zero_width_bytes(p, i);
    } else {
        fast::RowRun<Unit> row(n > 0 ? p[0] : 0);
        while (n - i >= fast::unit_chunk) {
            if (row.row.hi > fast::low_plane_bound && row.holds(p + i)) {
                sum += fast::unit_chunk * row.row.width;
                i += fast::unit_chunk;
                continue;
            }
            Offset taken = 0;
            sum += fast::low_plane_chunks_width(p + i, n - i, taken);
            i += taken;
            if (taken > 0 || n - i < fast::unit_chunk) continue;
            // Neither one row nor the low plane: a lookup per unit, and the run moves on
            // to the row of the chunk's last unit.
            row.set(fast::row_of(p[i + fast::unit_chunk - 1]));
            for (const Offset stop = i + fast::unit_chunk; i < stop; ++i)
                sum += lookup_width(static_cast<std::int32_t>(p[i]));
        }
    }
    for (; i < n; ++i) sum += lookup_width(static_cast<std::int32_t>(p[i]));
    return sum;
}

// ASCII runs a chunk at a time; the full decoder only at bytes of 0x80 and above
// that begin no run of 2- or 3-byte characters. Chunks are read only where they lie
// wholly before end.
TERMCOLS_FLATTEN inline Offset utf8_width_fast(const std::uint8_t* text, Offset count, Offset start,
                                               Offset end) noexcept {
    Offset sum = 0;
    for (Offset pos = start; pos < end;) {
        if (text[pos] < 0x80) {
            if (end - pos < fast::byte_chunk) {
                sum += lookup_width(text[pos]);
                ++pos;
                continue;
            }
            const fast::ByteMasks m = fast::classify_bytes(text + pos);
            if (m.high == 0) {
                // A long ASCII run is measured chunk after chunk without the masks; a
                // short one between other characters stays on the masks.
                Offset taken = 0;
                sum += fast::byte_chunk - fast::count_bits(m.zero);
                pos += fast::byte_chunk;
                sum += fast::ascii_chunks_width(text + pos, end - pos, taken);
                pos += taken;
                continue;
            }
            // Its ASCII bytes, then the byte of 0x80 or above after them.
            const int ascii = std::countr_zero(m.high);
            sum += ascii - fast::count_bits(m.zero & ((1u << ascii) - 1));
            pos += ascii;
        }
        // Runs of CJK, kana and Hangul (3 bytes) or of Latin, Greek and Cyrillic
        // letters (2 bytes) without a full decode each.
        const Offset run_start = pos;
        sum += fast::utf8_run_width<3>(text, count, end, pos);
        sum += fast::utf8_run_width<2>(text, count, end, pos);
        if (pos != run_start) continue;
        const Decoded d = decode_utf8(text, count, pos);
        sum += lookup_width(static_cast<std::int32_t>(d.ord));
        pos = d.next;
    }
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
        return span_width_fast(units.at(start), end - start);
    } else {
        return text_width_scalar(units, start, end);  // UTF-16 units made on the fly
    }
}

// Width of the UTF-8 characters that start from start up to end; the last one is
// measured whole. Requires 0 <= start < end <= count.
inline Offset utf8_width(const std::uint8_t* text, Offset count, Offset start, Offset end) noexcept {
    return utf8_width_fast(text, count, start, end);
}

}  // namespace termcols
