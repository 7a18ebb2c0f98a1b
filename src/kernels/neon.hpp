// The NEON kernel's lane primitives, the aarch64 baseline: 16 bytes or 8 units of 16
// bits a block; empty elsewhere, so that every target can include it.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_NEON
#include <arm_neon.h>

#include <cstdint>

#include "kernels/lane_constants.hpp"

// Gives the generic walks two stateless sets of lane operations, one over bytes and one over
// 16-bit units. A walk loads a block, turns it into lane masks of all ones or zero, and then
// either reads a mask as bits or subtracts it from a running count. Code points of 32 bits are
// first narrowed to unit lanes, so both text forms share the range tests.
#define TERMCOLS_KERNEL_NAME neon
#include "kernels/kernel_begin.hpp"

inline constexpr std::uint32_t needs = 0;  // the baseline
namespace shorter = scalar;

struct Bytes {
    // NEON has no byte mask move: a narrowing shift gives 4 bits a byte in 64 bits.
    static constexpr int lanes = 16, bits = 4;
    static constexpr Offset blocks_per_lane_total = 255;  // a byte lane counts to 255
    using V = uint8x16_t;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept { return vld1q_u8(p); }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return vdupq_n_u8(0); }
    static TERMCOLS_FORCE_INLINE V or_(V a, V b) noexcept { return vorrq_u8(a, b); }
    // The subtraction wraps, so one unsigned compare checks both ends: with lo 0x20 and span 0x5E,
    // 0x1F becomes 0xFF and fails, while 0x7E becomes 0x5E and passes.
    static TERMCOLS_FORCE_INLINE V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        return vcleq_u8(vsubq_u8(x, vdupq_n_u8(lo)), vdupq_n_u8(span));
    }
    // Each 16-bit pair is shifted right by 4 and cut to its low byte, leaving 4 bits from each
    // lane. With only byte 1 set, 0xFF00 gives 0xF0, bits 4 to 7, so a bit's index divided by 4 is
    // its lane.
    static TERMCOLS_FORCE_INLINE std::uint64_t bit_mask(V m) noexcept {
        return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(m), 4)), 0);
    }
    // The sign compare fills each lane first; a bare 0x80 would leave bit_mask only one of its 4
    // bits.
    static TERMCOLS_FORCE_INLINE std::uint64_t high_bits(V x) noexcept {
        return bit_mask(vcltq_s8(vreinterpretq_s8_u8(x), vdupq_n_s8(0)));
    }
    static TERMCOLS_FORCE_INLINE bool any_high(V x) noexcept { return vmaxvq_u8(x) >= 0x80; }
    // A set lane is 0xFF, or -1, so subtracting it adds 1; a 256th count would wrap the lane to 0.
    static TERMCOLS_FORCE_INLINE V count_lanes(V acc, V m) noexcept { return vsubq_u8(acc, m); }
    // The sum widens, since 16 lanes of 255 make 4080.
    static TERMCOLS_FORCE_INLINE Offset lane_total(V acc) noexcept { return vaddlvq_u8(acc); }
};

struct Units {
    static constexpr int lanes = 8;
    using V = uint16x8_t;  // the units as they are: NEON compares unsigned
    struct Raw {
        uint32x4_t a, b;
    };

    static TERMCOLS_FORCE_INLINE V load16(const std::uint16_t* p) noexcept { return vld1q_u16(p); }
    static TERMCOLS_FORCE_INLINE Raw load32(const std::uint32_t* p) noexcept {
        return {vld1q_u32(p), vld1q_u32(p + 4)};
    }
    // Unsigned saturation takes everything above U+FFFF to U+FFFF.
    static TERMCOLS_FORCE_INLINE V as_units(const Raw& r) noexcept {
        // Plain narrowing would turn 0x1F600 into 0xF600, another character's unit.
        return vcombine_u16(vqmovn_u32(r.a), vqmovn_u32(r.b));
    }
    // Tested at 32 bits, because after as_units these lanes are all 0xFFFF.
    static TERMCOLS_FORCE_INLINE uint32x4_t supplementary_wide_lanes(uint32x4_t x) noexcept {
        return vcleq_u32(
            vsubq_u32(x, vdupq_n_u32(static_cast<std::uint32_t>(termcols::supplementary_wide.lo))),
            vdupq_n_u32(static_cast<std::uint32_t>(termcols::supplementary_wide.hi - termcols::supplementary_wide.lo)));
    }
    static TERMCOLS_FORCE_INLINE V supplementary_wide(const Raw& r) noexcept {
        return vcombine_u16(vmovn_u32(supplementary_wide_lanes(r.a)), vmovn_u32(supplementary_wide_lanes(r.b)));
    }
    static TERMCOLS_FORCE_INLINE V supplementary(const Raw& r) noexcept {
        const uint32x4_t bmp = vdupq_n_u32(0xFFFF);
        return vcombine_u16(vmovn_u32(vcgtq_u32(r.a, bmp)), vmovn_u32(vcgtq_u32(r.b, bmp)));
    }
    static TERMCOLS_FORCE_INLINE bool above(V x, std::int32_t k) noexcept {
        return vmaxvq_u16(x) > static_cast<std::uint16_t>(k);
    }
    // With k 0x300, a block of 0x41 and 0x4E00 has its maximum above and its minimum not, so it
    // gives both.
    static TERMCOLS_FORCE_INLINE UnitSpread spread(V x, std::int32_t k) noexcept {
        if (vmaxvq_u16(x) <= static_cast<std::uint16_t>(k)) return UnitSpread::below;
        return vminvq_u16(x) > static_cast<std::uint16_t>(k) ? UnitSpread::above : UnitSpread::both;
    }
    static TERMCOLS_FORCE_INLINE V splat(int k) noexcept { return vdupq_n_u16(static_cast<std::uint16_t>(k)); }
    template <const auto& ranges, std::size_t i>
    static TERMCOLS_FORCE_INLINE V in_range(V x) noexcept {
        constexpr Interval r = ranges[i];
        return vcleq_u16(vsubq_u16(x, vdupq_n_u16(static_cast<std::uint16_t>(r.lo))),
                         vdupq_n_u16(static_cast<std::uint16_t>(r.hi - r.lo)));
    }
    static TERMCOLS_FORCE_INLINE V tail_mask16(Offset rest) noexcept {
        return vreinterpretq_u16_s16(vld1q_s16(tail_mask_at(lanes, rest)));
    }
    static TERMCOLS_FORCE_INLINE V tail_mask32(Offset rest) noexcept { return tail_mask16(rest); }
    static TERMCOLS_FORCE_INLINE V and_(V a, V b) noexcept { return vandq_u16(a, b); }
    static TERMCOLS_FORCE_INLINE V add(V a, V b) noexcept { return vaddq_u16(a, b); }
    static TERMCOLS_FORCE_INLINE V sub(V a, V b) noexcept { return vsubq_u16(a, b); }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return vdupq_n_u16(0); }
    // The lanes are read as signed, so a delta of -1, held as 0xFFFF, takes 1 off instead of
    // adding 65535.
    static TERMCOLS_FORCE_INLINE Offset sum(V v) noexcept { return vaddlvq_s16(vreinterpretq_s16_u16(v)); }
};

#include "kernels/kernel_end.hpp"

#endif  // TERMCOLS_HAVE_NEON
