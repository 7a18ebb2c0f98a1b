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

// One range for lanes whose sign bit is flipped: x - lo, flipped, is above last_key
// exactly where x lies outside lo..hi.
struct KeyedRange {
    alignas(32) std::array<std::uint16_t, 16> lo;
    alignas(32) std::array<std::uint16_t, 16> last_key;
};

template <std::size_t N>
constexpr std::array<KeyedRange, N> keyed(const std::array<Interval, N>& ranges) {
    std::array<KeyedRange, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t lane = 0; lane < 16; ++lane) {
            out[i].lo[lane] = static_cast<std::uint16_t>(ranges[i].lo);
            out[i].last_key[lane] = static_cast<std::uint16_t>((ranges[i].hi - ranges[i].lo) ^ 0x8000);
        }
    return out;
}

// 16 lanes of 0, then 16 of all ones: a mask of the last k of n lanes starts at 16 - n + k.
inline constexpr std::array<std::int16_t, 32> tail_mask_source = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

extern const std::array<KeyedRange, high_ranges.size()> keyed_high_ranges;
extern const std::array<KeyedRange, low_zero_ranges.size()> keyed_low_zero_ranges;

template <const auto& ranges>
inline const auto& keyed_ranges() noexcept;
template <>
inline const auto& keyed_ranges<high_ranges>() noexcept {
    return keyed_high_ranges;
}
template <>
inline const auto& keyed_ranges<low_zero_ranges>() noexcept {
    return keyed_low_zero_ranges;
}

}  // namespace termcols::kernels
