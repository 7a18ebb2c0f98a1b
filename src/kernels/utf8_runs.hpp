// The UTF-8 walk between blocks, shared by every kernel: characters of every length,
// each tested and joined from one 4-byte load without a branch per byte.
// Includes chars/, kernels/facts.hpp and base/portability.hpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/portability.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/facts.hpp"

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

// Below U+0800 (ASCII and 2-byte characters) one table read: the widths laid out flat
// at compile time from lookup_width.
inline constexpr auto two_byte_widths = [] {
    std::array<std::uint8_t, 0x800> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(lookup_width(static_cast<std::int32_t>(i)));
    return out;
}();

// Below U+10000 in blocks of 64 ordinals, so that a 3-byte character's block is its
// lead's low bits and its second byte's, and its place in the block its third byte's:
// no ordinal is joined. A block of one width is shared; each other block, one per
// width change at most, gets its own widths. Derived from lookup_width at compile time.
namespace detail {

inline constexpr std::uint32_t sixty_four_blocks = 0x10000 / 64;

// A block holds more than one width only where a row of width_table ends inside it,
// or it holds shift-out and shift-in (block 0): one pass over the rows.
constexpr std::array<bool, sixty_four_blocks> find_mixed_64() {
    std::array<bool, sixty_four_blocks> mixed{};
    mixed[0] = true;
    for (const WidthRow& row : width_table)
        if (row.bound < 0x10000 && (row.bound & 63) != 63) mixed[static_cast<std::uint32_t>(row.bound) / 64] = true;
    return mixed;
}
inline constexpr auto mixed_64 = find_mixed_64();

constexpr std::size_t count_mixed_64() {
    std::size_t n = 0;
    for (bool m : mixed_64) n += m;
    return n;
}

template <std::size_t Mixed>
struct BmpIndex64 {
    std::array<std::uint16_t, sixty_four_blocks> start{};  // offset of the block's widths
    std::array<std::uint8_t, (3 + Mixed) * 64> widths{};   // widths 0, 1, 2, then the mixed blocks
};

template <std::size_t Mixed>
constexpr BmpIndex64<Mixed> build_bmp_index_64() {
    BmpIndex64<Mixed> index{};
    for (std::size_t w = 0; w < 3; ++w)
        for (std::size_t i = 0; i < 64; ++i) index.widths[w * 64 + i] = static_cast<std::uint8_t>(w);
    std::size_t next = 3;
    for (std::uint32_t b = 0; b < sixty_four_blocks; ++b) {
        const int first = lookup_width(static_cast<std::int32_t>(b * 64));
        if (!mixed_64[b]) {
            index.start[b] = static_cast<std::uint16_t>(first * 64);
            continue;
        }
        index.start[b] = static_cast<std::uint16_t>(next * 64);
        for (std::uint32_t i = 0; i < 64; ++i)
            index.widths[next * 64 + i] =
                static_cast<std::uint8_t>(lookup_width(static_cast<std::int32_t>(b * 64 + i)));
        ++next;
    }
    return index;
}

inline constexpr auto bmp_index_64 = build_bmp_index_64<count_mixed_64()>();

constexpr bool index_64_agrees_at_bounds() {
    for (const WidthRow& row : width_table)
        for (std::int32_t ord : {row.bound - 1, row.bound, row.bound + 1})
            if (ord >= 0 && ord < 0x10000 &&
                bmp_index_64.widths[bmp_index_64.start[ord / 64] + (ord & 63)] != lookup_width(ord))
                return false;
    return true;
}
static_assert(index_64_agrees_at_bounds(), "the 64-ordinal blocks must give the widths of width_table");

}  // namespace detail

// The width of the 3-byte sequence in the low 24 bits of w (the form tested already).
TERMCOLS_FORCE_INLINE int three_byte_width(std::uint32_t w) noexcept {
    const std::uint32_t block = (w & 0x0F) << 6 | (w >> 8 & 0x3F);
    return detail::bmp_index_64.widths[detail::bmp_index_64.start[block] + (w >> 16 & 0x3F)];
}

// Above U+FFFF: one range of width 2, the rest 1 column (facts.hpp checks it).
TERMCOLS_FORCE_INLINE int astral_width(std::uint32_t ord) noexcept {
    return 1 + (ord - static_cast<std::uint32_t>(astral_wide.lo) <=
                static_cast<std::uint32_t>(astral_wide.hi - astral_wide.lo));
}

inline constexpr int replacement_width = lookup_width(static_cast<std::int32_t>(replacement_ordinal));

// A kernel without a block path for runs of 3-byte characters takes none; the AVX2
// kernel hides these with its own.
TERMCOLS_FORCE_INLINE bool three_blocks_width_at(const std::uint8_t*, Offset, Offset, Offset&, Offset&) noexcept {
    return false;
}
TERMCOLS_FORCE_INLINE bool three_blocks_search_at(const std::uint8_t*, Offset, Offset, Offset&, std::int32_t&,
                                                  std::int32_t) noexcept {
    return false;
}

// Characters of every length one at a time from pos, each decoded from one 4-byte
// load by decode_utf8's rules (a sequence that fails them is one byte of the
// replacement ordinal) and measured in the same loop, with no call per character.
// take(width) adds a character's width, or gives false where it must not be taken:
// pos then stands on that character and the walk gives false. Otherwise it stops,
// giving true, where fewer than 4 bytes of the text remain (decode_utf8 takes those)
// or pos reaches end, and where 4 ASCII bytes begin (the block path takes them).
// blocks(p) may take blocks of 3-byte characters where a run of them starts, moving p
// and giving true when it took any.
//
// The form tests: a 2-byte form is overlong unless a bit of 0x1E of its lead is set, a
// 3-byte one unless 0x0F of its lead or 0x20 of its second byte is, a 4-byte one
// unless 0x07 of its lead or 0x30 of its second byte is.
template <class Take, class Blocks>
TERMCOLS_FORCE_INLINE bool utf8_mixed(const std::uint8_t* text, Offset count, Offset end, Offset& pos, Take&& take,
                                      Blocks&& blocks) noexcept {
    Offset p = pos;
    const Offset last = end < count - 3 ? end : count - 3;
    while (p < last) {
        std::uint32_t w = platform::load_le32(text + p);
        if ((w & 0x80) == 0) {
            if ((w & 0x80808080u) == 0) break;
            if (!take(two_byte_widths[w & 0x7F])) return pos = p, false;
            ++p;
            continue;
        }
        if ((w & 0xF0) == 0xE0 && (w & 0xC0C000) == 0x808000 && (w & 0x200F) != 0) {
            if (blocks(p)) continue;
            // The run of 3-byte characters that starts here, each tested as one word.
            do {
                if (!take(three_byte_width(w))) return pos = p, false;
                p += 3;
                if (p >= last) break;
                w = platform::load_le32(text + p);
            } while ((w & Utf8Form<3>::mask) == Utf8Form<3>::form && (w & 0x200F) != 0);
            continue;
        }
        if ((w & 0xC0E0) == 0x80C0 && (w & 0x1E) != 0) {
            do {
                if (!take(two_byte_widths[Utf8Form<2>::ordinal(w)])) return pos = p, false;
                p += 2;
                if (p >= last) break;
                w = platform::load_le32(text + p);
            } while ((w & Utf8Form<2>::mask) == Utf8Form<2>::form && (w & 0x1E) != 0);
            continue;
        }
        if ((w & Utf8Form<4>::mask) == Utf8Form<4>::form && (w & 0x3007) != 0) {
            if (!take(astral_width(Utf8Form<4>::ordinal(w)))) return pos = p, false;
            p += 4;
            continue;
        }
        if (!take(replacement_width)) return pos = p, false;
        ++p;
    }
    pos = p;
    return true;
}

// The two forms of the walk: every character's width added to sum, or the characters
// taken while the column stays at or below pref_col.
template <class Blocks>
TERMCOLS_FORCE_INLINE void utf8_mixed_width(const std::uint8_t* text, Offset count, Offset end, Offset& pos,
                                            Offset& sum, Blocks&& blocks) noexcept {
    utf8_mixed(
        text, count, end, pos,
        [&](int w) {
            sum += w;
            return true;
        },
        blocks);
}

template <class Blocks>
TERMCOLS_FORCE_INLINE bool utf8_mixed_search(const std::uint8_t* text, Offset count, Offset end, Offset& pos,
                                             std::int32_t& col, std::int32_t pref_col, Blocks&& blocks) noexcept {
    return utf8_mixed(
        text, count, end, pos,
        [&](int w) {
            if (w > pref_col - col) return false;
            col += w;
            return true;
        },
        blocks);
}

}  // namespace termcols::kernels
