// The ranges' bounds as whole vectors of 16-bit lanes, kept in memory in a unit of
// their own (lane_constants.cpp), so that the x86 kernels read each bound as one
// operand from memory: with the values in sight, GCC builds every one of forty
// constants in registers again on each block, three instructions each. Includes
// chars/width.hpp and standard headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "chars/width.hpp"

namespace termcols::kernels {

// The widest vector a kernel reads these as, in 16-bit lanes (512 bits): a narrower
// kernel reads the first of them.
inline constexpr std::size_t max_unit_lanes = 32;

// One range for lanes whose sign bit is flipped: x - lo, flipped, is above last_key
// exactly where x lies outside lo..hi.
struct KeyedRange {
    alignas(64) std::array<std::uint16_t, max_unit_lanes> lo;
    alignas(64) std::array<std::uint16_t, max_unit_lanes> last_key;
};

template <class Range, std::size_t N>
constexpr std::array<KeyedRange, N> keyed(const std::array<Range, N>& ranges) {
    std::array<KeyedRange, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t lane = 0; lane < max_unit_lanes; ++lane) {
            out[i].lo[lane] = static_cast<std::uint16_t>(ranges[i].lo);
            out[i].last_key[lane] = static_cast<std::uint16_t>((ranges[i].hi - ranges[i].lo) ^ 0x8000);
        }
    return out;
}

// max_unit_lanes lanes of 0, then as many of all ones.
inline constexpr auto tail_mask_source = [] {
    std::array<std::int16_t, 2 * max_unit_lanes> a{};
    for (std::size_t i = max_unit_lanes; i < a.size(); ++i) a[i] = -1;
    return a;
}();

// Where a vector of `lanes` 16-bit lanes whose last `rest` lanes are all ones starts
// in tail_mask_source (0 < rest < lanes <= max_unit_lanes).
inline const std::int16_t* tail_mask_at(int lanes, std::ptrdiff_t rest) noexcept {
    return tail_mask_source.data() + max_unit_lanes - static_cast<std::size_t>(lanes) + rest;
}

// A unit's high byte looked up a nibble at a time (a byte shuffle of 16 entries, the
// table repeated in each 128 bits of the widest vector): for a flipped lane whose high
// byte is h, wide_high[h >> 4 ^ 8] & wide_low[h & 15] is not zero where the high byte's
// base width (chars/width.hpp) is 2, and group_high[h >> 4 ^ 8] & group_low[h & 15] has
// bit g set where it is in group g. The base's bits stay below bit 7, so a 16-bit lane
// that holds them in its high byte is above 0xFF as a signed number.
struct HighByteNibbles {
    alignas(64) std::array<std::uint8_t, 64> wide_high, wide_low, group_high, group_low;
};

inline constexpr HighByteNibbles high_byte_nibbles = [] {
    HighByteNibbles t{};
    std::array<std::uint16_t, 16> wide_rows{};  // bit b: high byte a * 16 + b of base 2
    for (int h = 0; h < 256; ++h)
        if (high_byte_base(h) == 2) wide_rows[h >> 4] = static_cast<std::uint16_t>(wide_rows[h >> 4] | 1u << (h & 15));
    std::array<std::uint16_t, 7> distinct{};
    std::size_t rows = 0;
    for (int a = 0; a < 16; ++a) {
        if (wide_rows[a] == 0) continue;
        std::size_t k = 0;
        while (k < rows && distinct[k] != wide_rows[a]) ++k;
        if (k == rows) {
            if (rows == distinct.size()) return HighByteNibbles{};  // too many: checked below
            distinct[rows++] = wide_rows[a];
        }
        for (std::size_t q = 0; q < 64; q += 16) t.wide_high[q + (a ^ 8)] = static_cast<std::uint8_t>(1u << k);
    }
    for (std::size_t k = 0; k < rows; ++k)
        for (int b = 0; b < 16; ++b)
            if (distinct[k] >> b & 1)
                for (std::size_t q = 0; q < 64; q += 16) t.wide_low[q + b] = static_cast<std::uint8_t>(t.wide_low[q + b] | 1u << k);
    for (int h = 0; h < 256; ++h) {
        const int g = high_byte_group(h);
        if (g < 0) continue;
        for (std::size_t q = 0; q < 64; q += 16) {
            t.group_high[q + ((h >> 4) ^ 8)] = static_cast<std::uint8_t>(t.group_high[q + ((h >> 4) ^ 8)] | 1u << g);
            t.group_low[q + (h & 15)] = static_cast<std::uint8_t>(t.group_low[q + (h & 15)] | 1u << g);
        }
    }
    return t;
}();

constexpr bool high_byte_nibbles_agree() {
    const HighByteNibbles& t = high_byte_nibbles;
    for (int h = 0; h < 256; ++h) {
        const int a = (h >> 4) ^ 8, b = h & 15, g = high_byte_group(h);
        for (std::size_t q = 0; q < 64; q += 16) {
            const int wide = t.wide_high[q + a] & t.wide_low[q + b], group = t.group_high[q + a] & t.group_low[q + b];
            if ((wide != 0) != (high_byte_base(h) == 2) || wide >= 0x80) return false;
            if (group != (g < 0 ? 0 : 1 << g)) return false;
        }
    }
    return true;
}
static_assert(high_byte_nibbles_agree(), "the nibble lookups disagree with the high bytes' bases and groups");

extern const std::array<KeyedRange, high_byte_pieces.size()> keyed_high_byte_pieces;
extern const std::array<KeyedRange, high_ranges.size()> keyed_high_ranges;
extern const std::array<KeyedRange, low_zero_ranges.size()> keyed_low_zero_ranges;

template <const auto& ranges>
inline const auto& keyed_ranges() noexcept;
template <>
inline const auto& keyed_ranges<high_ranges>() noexcept {
    return keyed_high_ranges;
}
template <>
inline const auto& keyed_ranges<high_byte_pieces>() noexcept {
    return keyed_high_byte_pieces;
}
template <>
inline const auto& keyed_ranges<low_zero_ranges>() noexcept {
    return keyed_low_zero_ranges;
}

}  // namespace termcols::kernels
