// The SSE2 kernel's lane primitives, the x86-64 baseline: 16 bytes a block. It has no
// unit lanes: without a byte shuffle, 8 units tested against the table's ranges cost
// more than 8 reads of the flat table, so units of 2 and 4 bytes are looked up one by
// one. Empty where the target lacks SSE2, so that every target can include it.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_SSE2
#include <emmintrin.h>

#include <cstdint>

#define TERMCOLS_KERNEL_NAME sse2
#include "kernels/kernel_begin.hpp"

inline constexpr std::uint32_t needs = 0;  // the baseline
namespace shorter = scalar;
using Units = NoUnitLanes;

struct Bytes {
    static constexpr int lanes = 16, bits = 1;
    static constexpr Offset blocks_per_lane_total = 255;  // a byte lane counts to 255
    using V = __m128i;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm_setzero_si128(); }
    static TERMCOLS_FORCE_INLINE V or_(V a, V b) noexcept { return _mm_or_si128(a, b); }
    // x - lo <= span, unsigned: x - lo, flipped (x less lo ^ 0x80), below span + 1 flipped,
    // one signed compare (span < 128).
    static TERMCOLS_FORCE_INLINE V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        const V d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo ^ 0x80)));
        return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>((span + 1) ^ 0x80)), d);
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t bit_mask(V m) noexcept {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(m));
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t high_bits(V x) noexcept { return bit_mask(x); }
    static TERMCOLS_FORCE_INLINE bool any_high(V x) noexcept { return _mm_movemask_epi8(x) != 0; }
    static TERMCOLS_FORCE_INLINE V count_lanes(V acc, V m) noexcept { return _mm_sub_epi8(acc, m); }
    static TERMCOLS_FORCE_INLINE Offset lane_total(V acc) noexcept {
        const V sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    }
};

#include "kernels/kernel_end.hpp"

#endif  // TERMCOLS_HAVE_SSE2
