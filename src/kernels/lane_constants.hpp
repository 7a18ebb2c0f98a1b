// The ranges' bounds as whole vectors of 16-bit lanes, kept in memory in a unit of
// their own (lane_constants.cpp), so that the x86 kernels read each bound as one
// operand from memory: with the values in sight, GCC builds every one of forty
// constants in registers again on each block, three instructions each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "base/portability.hpp"
#include "chars/width.hpp"

namespace termcols::kernels {

// The widest vector a kernel that tests ranges reads these as, in 16-bit lanes (256
// bits, AVX2): a kernel of shorter blocks reads the first of them.
inline constexpr std::size_t max_unit_lanes = 16;

// One range for lanes whose sign bit is flipped: x - lo, flipped, is above last_key
// exactly where x lies outside lo..hi.
struct KeyedRange {
    alignas(32) std::array<std::uint16_t, max_unit_lanes> lo;
    alignas(32) std::array<std::uint16_t, max_unit_lanes> last_key;
};

template <std::size_t N>
constexpr std::array<KeyedRange, N> keyed(const std::array<Interval, N>& ranges) {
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

extern const std::array<KeyedRange, ranges_from_wide.size()> keyed_ranges_from_wide;
extern const std::array<KeyedRange, zero_ranges_before_wide.size()> keyed_zero_ranges_before_wide;

template <const auto& ranges>
inline const auto& keyed_ranges() noexcept;
template <>
inline const auto& keyed_ranges<ranges_from_wide>() noexcept {
    return keyed_ranges_from_wide;
}
template <>
inline const auto& keyed_ranges<zero_ranges_before_wide>() noexcept {
    return keyed_zero_ranges_before_wide;
}

// The bounds of the byte ranges of width 0, each splat over the widest block of bytes
// (64, AVX-512): its low end, and its span, which a byte less the low end must not pass.
struct ByteBounds {
    alignas(64) std::array<std::uint8_t, 64> lo;
    alignas(64) std::array<std::uint8_t, 64> span;
};

constexpr auto byte_bounds_of(const auto& ranges) {
    std::array<ByteBounds, std::tuple_size_v<std::remove_cvref_t<decltype(ranges)>>> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].lo.fill(static_cast<std::uint8_t>(ranges[i].lo));
        out[i].span.fill(static_cast<std::uint8_t>(ranges[i].hi - ranges[i].lo));
    }
    return out;
}

// Read where it lies, with no load of its address: each bound is an operand of the
// instruction that uses it.
TERMCOLS_HIDDEN extern const std::array<ByteBounds, byte_zero_ranges.size()> byte_zero_bounds;

}  // namespace termcols::kernels
