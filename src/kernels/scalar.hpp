// The reference kernel: each walk written plainly, one lookup per unit or character.
// Every other kernel must give exactly its results; they also finish in it a search
// that stops inside a block, and take from it a text shorter than their shortest
// block. It needs no lane primitives, so every kernel can include it first.
#pragma once

#include <cstdint>

#include "base/types.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/dispatch.hpp"

namespace termcols::kernels::scalar {

// Width of n units from p; the sum is as wide as an offset, so it cannot wrap.
template <class Unit>
constexpr Offset text_width_str(const Unit* p, Offset n) noexcept {
    Offset sum = 0;
    for (Offset i = 0; i < n; ++i) sum += lookup_width(static_cast<std::int32_t>(p[i]));
    return sum;
}

// Takes units from p while the column stays at or below pref_col (0 <= pref_col), so a
// zero-width mark stays with the character before it; pos counts the units taken.
template <class Unit>
constexpr ColumnPos text_pos_for_col_str(const Unit* p, Offset n, Offset pref_col) noexcept {
    Offset col = 0, i = 0;
    for (; i < n; ++i) {
        const int w = lookup_width(static_cast<std::int32_t>(p[i]));
        if (w > pref_col - col) break;  // col <= pref_col throughout: no overflow
        col += w;
    }
    return {i, col};
}

// Code points above U+FFFF among n: each is two units of UTF-16.
constexpr Offset count_supplementary_ucs4(const std::uint32_t* p, Offset n) noexcept {
    Offset count = 0;
    for (Offset i = 0; i < n; ++i) count += p[i] > 0xFFFF;
    return count;
}

// Width of n code points as UTF-16 units: a pair is two units of 1 column each.
constexpr Offset text_width_utf16(const std::uint32_t* p, Offset n) noexcept {
    Offset sum = 0;
    for (Offset i = 0; i < n; ++i) sum += p[i] > 0xFFFF ? 2 : lookup_width(static_cast<std::int32_t>(p[i]));
    return sum;
}

// Each half of a pair is a unit of 1 column, as a surrogate of its own is.
constexpr bool surrogates_are_one_column() {
    for (std::int32_t u = 0xD800; u <= 0xDFFF; ++u)
        if (lookup_width(u) != 1) return false;
    return true;
}
static_assert(surrogates_are_one_column());

// The code points from p as `units` UTF-16 units (the last may be the first half of a
// pair), taken while the column stays at or below pref_col; each half of a pair is a
// unit of 1 column. pos counts the units taken.
constexpr ColumnPos text_pos_for_col_utf16(const std::uint32_t* p, Offset units, Offset pref_col) noexcept {
    Offset col = 0, pos = 0;
    for (; pos < units; ++p) {
        if (*p > 0xFFFF) {
            if (pref_col - col < 1) break;
            ++col, ++pos;
            if (pos == units || pref_col - col < 1) break;
            ++col, ++pos;
            continue;
        }
        const int w = lookup_width(static_cast<std::int32_t>(*p));
        if (w > pref_col - col) break;
        col += w;
        ++pos;
    }
    return {pos, col};
}

// UTF-8 from p, of which length bytes may be read, 0 < end <= length: every character
// that starts before end, measured whole as decode_utf8 reads it.
constexpr Offset text_width_utf8(const std::uint8_t* p, Offset length, Offset end) noexcept {
    Offset sum = 0;
    for (Offset pos = 0; pos < end;) {
        const Decoded d = decode_utf8(p, length, pos);
        sum += lookup_width(static_cast<std::int32_t>(d.ord));
        pos = d.next;
    }
    return sum;
}

// The same characters taken while the column stays at or below pref_col; pos is the
// offset reached from p, which may lie past end when the last character taken runs
// past it.
constexpr ColumnPos text_pos_for_col_utf8(const std::uint8_t* p, Offset length, Offset end, Offset pref_col) noexcept {
    Offset col = 0, pos = 0;
    while (pos < end) {
        const Decoded d = decode_utf8(p, length, pos);
        const int w = lookup_width(static_cast<std::int32_t>(d.ord));
        if (w > pref_col - col) break;
        col += w;
        pos = d.next;
    }
    return {pos, col};
}

inline constexpr const char* kernel_name = "scalar";
inline constexpr std::uint32_t needs = 0;
#include "kernels/kernel_table.hpp"

}  // namespace termcols::kernels::scalar
