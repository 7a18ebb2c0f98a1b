// The reference kernel: each walk written plainly, one lookup per unit or character.
// Every other kernel must give exactly its results; they also finish in it a search
// that stops inside a block, and take from it a text shorter than their shortest
// block. Includes base/ and chars/.
#pragma once

#include <cstdint>

#include "base/types.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"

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
constexpr ColumnPos text_pos_for_col_str(const Unit* p, Offset n, std::int32_t pref_col) noexcept {
    std::int32_t col = 0;
    Offset i = 0;
    for (; i < n; ++i) {
        const int w = lookup_width(static_cast<std::int32_t>(p[i]));
        if (w > pref_col - col) break;  // col <= pref_col throughout: no overflow
        col += w;
    }
    return {i, col};
}

// Code points above U+FFFF among n: each is two units of UTF-16.
constexpr Offset pairs_str4(const std::uint32_t* p, Offset n) noexcept {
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

// UTF-8, 0 <= start < end <= count: every character that starts before end, measured
// whole as decode_utf8 reads it.
constexpr Offset text_width_utf8(const std::uint8_t* text, Offset count, Offset start, Offset end) noexcept {
    Offset sum = 0;
    for (Offset pos = start; pos < end;) {
        const Decoded d = decode_utf8(text, count, pos);
        sum += lookup_width(static_cast<std::int32_t>(d.ord));
        pos = d.next;
    }
    return sum;
}

// The same characters taken while the column stays at or below pref_col; pos is the
// offset reached, which may lie past end when the last character taken runs past it.
constexpr ColumnPos text_pos_for_col_utf8(const std::uint8_t* text, Offset count, Offset start, Offset end,
                                          std::int32_t pref_col) noexcept {
    std::int32_t col = 0;
    Offset pos = start;
    while (pos < end) {
        const Decoded d = decode_utf8(text, count, pos);
        const int w = lookup_width(static_cast<std::int32_t>(d.ord));
        if (w > pref_col - col) break;
        col += w;
        pos = d.next;
    }
    return {pos, col};
}

}  // namespace termcols::kernels::scalar
