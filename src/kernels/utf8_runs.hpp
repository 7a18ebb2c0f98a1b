// Runs of UTF-8 characters of one length (2, 3 or 4 bytes), each tested and joined from
// one 4-byte load without a branch per byte: shared by every kernel's UTF-8 walks.
// Includes chars/, kernels/facts.hpp and kernels/portability.hpp.
#pragma once

#include <cstdint>

#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/facts.hpp"
#include "kernels/portability.hpp"

namespace termcols::kernels {

// A well-formed sequence of one length: the lead's form and the continuation bits
// under one mask, the ordinal without branches. Exactly the sequences that
// decode_utf8 accepts at that length.
template <int length>
struct Utf8Form;

template <>
struct Utf8Form<2> {
    static constexpr std::uint32_t mask = 0xC0E0, form = 0x80C0, smallest = 0x80;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept { return (w & 0x1F) << 6 | (w >> 8 & 0x3F); }
};

template <>
struct Utf8Form<3> {
    static constexpr std::uint32_t mask = 0xC0C0F0, form = 0x8080E0, smallest = 0x800;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept {
        return (w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F);
    }
};

template <>
struct Utf8Form<4> {
    static constexpr std::uint32_t mask = 0xC0C0C0F8, form = 0x808080F0, smallest = 0x10000;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept {
        return (w & 0x07) << 18 | (w & 0x3F00) << 4 | (w >> 10 & 0xFC0) | (w >> 24 & 0x3F);
    }
};

// Width of the characters of one length from pos on, while they start before end;
// pos moves past them. Stops where fewer than 4 bytes of the text remain, so the load
// never leaves the text; decode_utf8 takes what is left.
template <int length>
TERMCOLS_FORCE_INLINE Offset utf8_run_width(const std::uint8_t* text, Offset count, Offset end, Offset& pos) noexcept {
    using Form = Utf8Form<length>;
    Offset sum = 0, p = pos;
    const Offset last = end < count - 3 ? end : count - 3;
    while (p < last) {
        const std::uint32_t w = platform::load_le32(text + p);
        if ((w & Form::mask) != Form::form) break;
        const std::uint32_t ord = Form::ordinal(w);
        if (ord < Form::smallest) break;
        sum += lookup_width(static_cast<std::int32_t>(ord));
        p += length;
    }
    pos = p;
    return sum;
}

// The same run taken while the column stays at or below pref_col; gives false at the
// first character that would pass it (pos then stands on that character).
template <int length>
TERMCOLS_FORCE_INLINE bool utf8_run_search(const std::uint8_t* text, Offset count, Offset end, Offset& pos,
                                           std::int32_t& col, std::int32_t pref_col) noexcept {
    using Form = Utf8Form<length>;
    Offset p = pos;
    const Offset last = end < count - 3 ? end : count - 3;
    while (p < last) {
        const std::uint32_t w = platform::load_le32(text + p);
        if ((w & Form::mask) != Form::form) break;
        const std::uint32_t ord = Form::ordinal(w);
        if (ord < Form::smallest) break;
        const int width = lookup_width(static_cast<std::int32_t>(ord));
        if (width > pref_col - col) {
            pos = p;
            return false;
        }
        col += width;
        p += length;
    }
    pos = p;
    return true;
}

}  // namespace termcols::kernels
