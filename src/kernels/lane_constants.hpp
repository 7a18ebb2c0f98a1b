// The unit groups' tables and their runs' bounds as whole vectors of 16-bit lanes, kept
// in memory in a unit of their own (lane_constants.cpp), so that the x86 kernels read
// each as one operand from memory: with the values in sight, GCC builds every one of
// forty constants in registers again on each block, three instructions each, or copies
// them to the stack on every call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "base/portability.hpp"
#include "chars/width.hpp"

namespace termcols::kernels {

// The widest vector a kernel reads these as, in 16-bit lanes (256 bits, AVX2): a
// kernel of shorter blocks reads the first of them.
inline constexpr std::size_t max_unit_lanes = 16;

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

// A range of units, lo .. hi, for `lanes` lanes as they are: x - (hi + 1), flipped, is
// above `above` exactly where x lies inside (x - hi - 1 is then among the top hi - lo + 1
// values of 16 bits), so that one subtract and one signed compare give all ones inside.
template <std::size_t lanes>
struct LaneRangeOf {
    alignas(2 * lanes) std::array<std::uint16_t, lanes> sub;
    alignas(2 * lanes) std::array<std::uint16_t, lanes> above;
};

template <std::size_t lanes>
constexpr LaneRangeOf<lanes> lane_range(std::uint32_t lo, std::uint32_t hi) {
    LaneRangeOf<lanes> r{};
    r.sub.fill(static_cast<std::uint16_t>((hi + 1 + 0x8000) & 0xFFFF));
    r.above.fill(static_cast<std::uint16_t>((0xFFFF - (hi - lo + 1)) ^ 0x8000));
    return r;
}

// unit_groups (chars/width.hpp) as vectors of `lanes` 16-bit lanes: the nibble tables in
// each 128-bit part (a byte shuffle looks up within its part), the masks that pick a
// lane's group bits, and the base span and the runs as ranges. The AVX2 kernel reads
// them 16 lanes wide, the AVX-512 kernel's lines 32, each as operands from memory.
template <std::size_t lanes>
struct GroupVectorsOf {
    alignas(2 * lanes) std::array<std::uint8_t, 2 * lanes> high, low;
    alignas(2 * lanes) std::array<std::uint16_t, lanes> nibble;  // 0x000F
    alignas(2 * lanes) std::array<std::uint16_t, lanes> any;     // every group's bit
    // Each group's bit, then (at held_cold in kernels/generic/held_runs.hpp) the cold groups' bits.
    alignas(2 * lanes) std::array<std::array<std::uint16_t, lanes>, UnitGroups::max_groups + 1> bit;
    LaneRangeOf<lanes> wide;
    std::array<LaneRangeOf<lanes>, UnitGroups::max_runs> runs;
};

template <std::size_t lanes>
constexpr GroupVectorsOf<lanes> group_vectors_of(const UnitGroups& t) {
    GroupVectorsOf<lanes> v{};
    for (std::size_t i = 0; i < 2 * lanes; ++i) {
        v.high[i] = t.high[i % 16];
        v.low[i] = t.low[i % 16];
    }
    v.nibble.fill(0x000F);
    v.any.fill(static_cast<std::uint16_t>((1u << t.groups) - 1));
    for (std::size_t g = 0; g < UnitGroups::max_groups; ++g) v.bit[g].fill(static_cast<std::uint16_t>(1u << g));
    v.bit[UnitGroups::max_groups].fill(t.cold_bits);
    v.wide = lane_range<lanes>(std::uint32_t{t.wide_first} << 8, std::uint32_t{t.wide_last} << 8 | 0xFF);
    for (std::size_t i = 0; i < t.group_start[t.groups]; ++i)
        v.runs[i] = lane_range<lanes>(t.runs[i].first, t.runs[i].last);
    return v;
}

using LaneRange = LaneRangeOf<16>;
using GroupVectors = GroupVectorsOf<16>;
using WideGroupVectors = GroupVectorsOf<32>;
extern const GroupVectors group_vectors;
// Hidden, so that its address is a constant of the code, not a load.
TERMCOLS_HIDDEN extern const WideGroupVectors wide_group_vectors;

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
