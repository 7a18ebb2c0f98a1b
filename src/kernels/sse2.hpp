// The SSE2 kernel's lane primitives, the x86-64 baseline: 16 bytes or 8 units of 16
// bits a block; empty where the target lacks SSE2, so that every target can include it.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_SSE2
#include <emmintrin.h>

#include <cstdint>

#include "kernels/lane_constants.hpp"

#define TERMCOLS_KERNEL_NAME sse2
#include "kernels/kernel_begin.hpp"

inline constexpr std::uint32_t needs = 0;  // the baseline
namespace shorter = scalar;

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

struct Units {
    static constexpr int lanes = 8;
    // 16-bit lanes with the sign bit flipped, so that signed compares order them as
    // the unsigned units.
    using V = __m128i;
    struct Raw {
        __m128i a, b;
    };

    static TERMCOLS_FORCE_INLINE V key(std::int32_t u) noexcept {
        return _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(u) ^ 0x8000));
    }
    static TERMCOLS_FORCE_INLINE V load16(const std::uint16_t* p) noexcept {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(-0x8000));
    }
    static TERMCOLS_FORCE_INLINE Raw load32(const std::uint32_t* p) noexcept {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4))};
    }
    // Less 0x8000, a code point of the BMP is its flipped 16-bit lane, and the signed
    // saturation of the pack takes everything above to 0x7FFF (U+FFFF); values of 2^31
    // and above are negative and become U+0000, of width 1 as well.
    static TERMCOLS_FORCE_INLINE V as_units(const Raw& r) noexcept {
        const __m128i bias = _mm_set1_epi32(0x8000);
        return _mm_packs_epi32(_mm_sub_epi32(r.a, bias), _mm_sub_epi32(r.b, bias));
    }
    static TERMCOLS_FORCE_INLINE __m128i supplementary_wide_lanes(__m128i x) noexcept {
        const __m128i d = _mm_xor_si128(_mm_sub_epi32(x, _mm_set1_epi32(termcols::supplementary_wide.lo)),
                                        _mm_set1_epi32(static_cast<int>(0x80000000u)));
        return _mm_cmplt_epi32(
            d, _mm_set1_epi32(static_cast<int>(
                   static_cast<std::uint32_t>(termcols::supplementary_wide.hi - termcols::supplementary_wide.lo + 1) ^
                   0x80000000u)));
    }
    static TERMCOLS_FORCE_INLINE V supplementary_wide(const Raw& r) noexcept {
        return _mm_packs_epi32(supplementary_wide_lanes(r.a), supplementary_wide_lanes(r.b));
    }
    static TERMCOLS_FORCE_INLINE __m128i supplementary_lanes(__m128i x) noexcept {
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        return _mm_cmpgt_epi32(_mm_xor_si128(x, flip), _mm_set1_epi32(static_cast<int>(0xFFFFu ^ 0x80000000u)));
    }
    static TERMCOLS_FORCE_INLINE V supplementary(const Raw& r) noexcept {
        return _mm_packs_epi32(supplementary_lanes(r.a), supplementary_lanes(r.b));
    }
    static TERMCOLS_FORCE_INLINE bool above(V x, std::int32_t k) noexcept {
        return _mm_movemask_epi8(_mm_cmpgt_epi16(x, key(k))) != 0;
    }
    static TERMCOLS_FORCE_INLINE UnitSpread spread(V x, std::int32_t k) noexcept {
        const auto m = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(x, key(k))));
        return m == 0 ? UnitSpread::below : m == 0xFFFF ? UnitSpread::above : UnitSpread::both;
    }
    // The flipped lane less lo is the flipped difference: one signed compare tests it
    // unsigned against hi - lo, both bounds read from memory (lane_constants.hpp).
    static constexpr bool masks_outside = true;
    template <const auto& ranges, std::size_t i>
    static TERMCOLS_FORCE_INLINE V outside(V x) noexcept {
        const KeyedRange& r = keyed_ranges<ranges>()[i];
        const V d = _mm_sub_epi16(x, _mm_load_si128(reinterpret_cast<const __m128i*>(r.lo.data())));
        return _mm_cmpgt_epi16(d, _mm_load_si128(reinterpret_cast<const __m128i*>(r.last_key.data())));
    }
    static TERMCOLS_FORCE_INLINE V splat(int k) noexcept { return _mm_set1_epi16(static_cast<short>(k)); }
    static TERMCOLS_FORCE_INLINE V tail_mask16(Offset rest) noexcept {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail_mask_at(lanes, rest)));
    }
    static TERMCOLS_FORCE_INLINE V tail_mask32(Offset rest) noexcept { return tail_mask16(rest); }
    static TERMCOLS_FORCE_INLINE V and_(V a, V b) noexcept { return _mm_and_si128(a, b); }
    static TERMCOLS_FORCE_INLINE V add(V a, V b) noexcept { return _mm_add_epi16(a, b); }
    static TERMCOLS_FORCE_INLINE V sub(V a, V b) noexcept { return _mm_sub_epi16(a, b); }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm_setzero_si128(); }
    static TERMCOLS_FORCE_INLINE Offset sum(V v) noexcept {
        __m128i s = _mm_madd_epi16(v, _mm_set1_epi16(1));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
        return _mm_cvtsi128_si32(s);
    }
};

#include "kernels/kernel_end.hpp"

#endif  // TERMCOLS_HAVE_SSE2
