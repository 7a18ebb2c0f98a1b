// The portable kernel's lane primitives: bytes 8 at a time in a 64-bit word, for any
// processor. It has no unit lanes: units of 2 and 4 bytes are looked up one by one
// (tests of 16-bit fields in a word cost more than the lookup). Plain C++, so that it
// compiles for every target.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/portability.hpp"

#define TERMCOLS_KERNEL_NAME words
#include "kernels/kernel_begin.hpp"

inline constexpr std::uint32_t needs = 0;
namespace shorter = scalar;
using Units = NoUnitLanes;

struct Bytes {
    static constexpr int lanes = 8, bits = 1;
    // The lanes are counted in one 64-bit number (count_lanes), which never fills.
    static constexpr Offset blocks_per_lane_total = PTRDIFF_MAX;
    using V = std::uint64_t;
    static constexpr V ones = 0x0101010101010101u, high = 0x8080808080808080u, low = 0x7F7F7F7F7F7F7F7Fu;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept { return platform::load_le64(p); }
    static constexpr V zero() noexcept { return 0; }
    static constexpr V or_(V a, V b) noexcept { return a | b; }
    // Bytewise x - y, no borrow between bytes.
    static constexpr V sub_bytes(V x, V y) noexcept { return ((x | high) - (y & low)) ^ ((x ^ ~y) & high); }
    // A lane mask here is the high bit of each byte: set where the byte is <= k (k < 128).
    static constexpr V bytes_at_most(V t, V k) noexcept { return ~(((t & low) + (low - k * ones)) | t) & high; }
    static constexpr V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        return bytes_at_most(sub_bytes(x, V{lo} * ones), V{span});
    }
    // The high bit of byte i to bit i.
    static constexpr std::uint64_t bit_mask(V m) noexcept { return ((m >> 7) * 0x0102040810204080u) >> 56; }
    static constexpr std::uint64_t high_bits(V x) noexcept { return bit_mask(x & high); }
    static constexpr bool any_high(V x) noexcept { return (x & high) != 0; }
    // A word's lanes are counted in one number: the bit count costs one test on the
    // common block without a zero-width byte.
    static TERMCOLS_FORCE_INLINE V count_lanes(V acc, V m) noexcept {
        return acc + static_cast<V>(platform::count_bits(m));
    }
    static constexpr Offset lane_total(V acc) noexcept { return static_cast<Offset>(acc); }
};

#include "kernels/kernel_end.hpp"
