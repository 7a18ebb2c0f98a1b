// The AVX2 kernel's lane primitives: 32 bytes or 16 units of 16 bits a block, and
// the gather of 16 3-byte UTF-8 characters into units that SSE2 (no byte shuffle)
// lacks; the SSE2 kernel takes a text shorter than a block. Compiled beside the
// baseline with AVX2 switched on for this code alone, and chosen only on a processor
// that has it; empty where the build cannot compile it, so that every target can include it.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_AVX2
#include <immintrin.h>

#include <cstdint>

#include "kernels/lane_constants.hpp"
#include "kernels/sse2.hpp"

#define TERMCOLS_KERNEL_NAME avx2
#define TERMCOLS_KERNEL_TARGET "avx2"
#include "kernels/kernel_begin.hpp"

inline constexpr std::uint32_t needs = avx2_feature;
namespace shorter = sse2;

struct Bytes {
    static constexpr int lanes = 32, bits = 1;
    static constexpr Offset blocks_per_lane_total = 255;  // a byte lane counts to 255
    using V = __m256i;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm256_setzero_si256(); }
    static TERMCOLS_FORCE_INLINE V or_(V a, V b) noexcept { return _mm256_or_si256(a, b); }
    static TERMCOLS_FORCE_INLINE V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        const V d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(lo)));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(span))), d);
    }
    template <std::size_t i>
    static TERMCOLS_FORCE_INLINE V in_zero_range(V x) noexcept {
        const ByteBounds& b = byte_zero_bounds[i];
        const V d = _mm256_sub_epi8(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.lo.data())));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_load_si256(reinterpret_cast<const __m256i*>(b.span.data()))),
                                 d);
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t bit_mask(V m) noexcept {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t high_bits(V x) noexcept { return bit_mask(x); }
    static TERMCOLS_FORCE_INLINE bool any_high(V x) noexcept { return _mm256_movemask_epi8(x) != 0; }
    static TERMCOLS_FORCE_INLINE V count_lanes(V acc, V m) noexcept { return _mm256_sub_epi8(acc, m); }
    static TERMCOLS_FORCE_INLINE Offset lane_total(V acc) noexcept {
        const __m256i s = _mm256_sad_epu8(acc, _mm256_setzero_si256());
        const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        return _mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(t, t));
    }
};

struct Units {
    static constexpr int lanes = 16;
    using V = __m256i;  // flipped 16-bit lanes, as in the SSE2 kernel
    struct Raw {
        __m256i a, b;
    };

    static TERMCOLS_FORCE_INLINE V key(std::int32_t u) noexcept {
        return _mm256_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(u) ^ 0x8000));
    }
    static TERMCOLS_FORCE_INLINE V load16(const std::uint16_t* p) noexcept {
        return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi16(-0x8000));
    }
    static TERMCOLS_FORCE_INLINE Raw load32(const std::uint32_t* p) noexcept {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8))};
    }
    // The pack works within each 128-bit half, so the lanes come out of order; only
    // their sum is used, and supplementary_wide() packs its masks in the same order.
    static TERMCOLS_FORCE_INLINE V as_units(const Raw& r) noexcept {
        const __m256i bias = _mm256_set1_epi32(0x8000);
        return _mm256_packs_epi32(_mm256_sub_epi32(r.a, bias), _mm256_sub_epi32(r.b, bias));
    }
    static TERMCOLS_FORCE_INLINE __m256i supplementary_wide_lanes(__m256i x) noexcept {
        const __m256i d = _mm256_xor_si256(_mm256_sub_epi32(x, _mm256_set1_epi32(termcols::supplementary_wide.lo)),
                                           _mm256_set1_epi32(static_cast<int>(0x80000000u)));
        return _mm256_cmpgt_epi32(
            _mm256_set1_epi32(static_cast<int>(
                static_cast<std::uint32_t>(termcols::supplementary_wide.hi - termcols::supplementary_wide.lo + 1) ^
                0x80000000u)),
            d);
    }
    static TERMCOLS_FORCE_INLINE V supplementary_wide(const Raw& r) noexcept {
        return _mm256_packs_epi32(supplementary_wide_lanes(r.a), supplementary_wide_lanes(r.b));
    }
    static TERMCOLS_FORCE_INLINE __m256i supplementary_lanes(__m256i x) noexcept {
        const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        return _mm256_cmpgt_epi32(_mm256_xor_si256(x, flip),
                                  _mm256_set1_epi32(static_cast<int>(0xFFFFu ^ 0x80000000u)));
    }
    static TERMCOLS_FORCE_INLINE V supplementary(const Raw& r) noexcept {
        return _mm256_packs_epi32(supplementary_lanes(r.a), supplementary_lanes(r.b));
    }
    static TERMCOLS_FORCE_INLINE bool above(V x, std::int32_t k) noexcept {
        return _mm256_movemask_epi8(_mm256_cmpgt_epi16(x, key(k))) != 0;
    }
    static TERMCOLS_FORCE_INLINE UnitSpread spread(V x, std::int32_t k) noexcept {
        const auto m = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(x, key(k))));
        return m == 0 ? UnitSpread::below : m == 0xFFFFFFFFu ? UnitSpread::above : UnitSpread::both;
    }
    // The flipped lane less lo is the flipped difference: one signed compare tests it
    // unsigned against hi - lo, both bounds read from memory (lane_constants.hpp).
    static constexpr bool masks_outside = true;
    template <const auto& ranges, std::size_t i>
    static TERMCOLS_FORCE_INLINE V outside(V x) noexcept {
        const KeyedRange& r = keyed_ranges<ranges>()[i];
        const V d = _mm256_sub_epi16(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(r.lo.data())));
        return _mm256_cmpgt_epi16(d, _mm256_load_si256(reinterpret_cast<const __m256i*>(r.last_key.data())));
    }
    static TERMCOLS_FORCE_INLINE V splat(int k) noexcept { return _mm256_set1_epi16(static_cast<short>(k)); }
    static TERMCOLS_FORCE_INLINE V tail_mask16(Offset rest) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail_mask_at(lanes, rest)));
    }
    // The mask packed as as_units() packs the code points.
    static TERMCOLS_FORCE_INLINE V tail_mask32(Offset rest) noexcept {
        const std::int16_t* m = tail_mask_at(lanes, rest);
        const __m256i a = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
        const __m256i b = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 8)));
        return _mm256_packs_epi32(a, b);
    }
    static TERMCOLS_FORCE_INLINE V and_(V a, V b) noexcept { return _mm256_and_si256(a, b); }
    static TERMCOLS_FORCE_INLINE V add(V a, V b) noexcept { return _mm256_add_epi16(a, b); }
    static TERMCOLS_FORCE_INLINE V sub(V a, V b) noexcept { return _mm256_sub_epi16(a, b); }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm256_setzero_si256(); }
    static TERMCOLS_FORCE_INLINE Offset sum(V v) noexcept {
        const __m256i s = _mm256_madd_epi16(v, _mm256_set1_epi16(1));
        __m128i t = _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
        t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
        return _mm_cvtsi128_si32(t);
    }

    // The 3-byte gather: each half of a block gathers the bytes of four characters into
    // 32-bit lanes with one shuffle; the lanes are tested and joined as utf8_mixed does
    // it one by one, then packed into 16-bit lanes.
    static TERMCOLS_FORCE_INLINE __m128i load128(const std::uint8_t* q) noexcept {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    }
    // The ordinal of each 32-bit lane of the bytes of a 3-byte sequence, as Utf8Form<3>.
    static TERMCOLS_FORCE_INLINE __m256i three_ordinals(__m256i w) noexcept {
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(w, _mm256_set1_epi32(0x0F)), 12),
                                               _mm256_and_si256(_mm256_srli_epi32(w, 2), _mm256_set1_epi32(0xFC0))),
                               _mm256_and_si256(_mm256_srli_epi32(w, 16), _mm256_set1_epi32(0x3F)));
    }

    // The 16 characters from p (48 bytes) as flipped units, in the lane order of the
    // pack (characters 0-3, 8-11, 4-7, 12-15), or false where one of them is not a
    // sequence of 3 bytes that decode_utf8 takes whole.
    static TERMCOLS_FORCE_INLINE bool three_units(const std::uint8_t* p, __m256i& units) noexcept {
        using Form = Utf8Form<3>;
        const __m256i gather = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 0, 1, 2,
                                                -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
        // The last 12 bytes are read as the last 16, so that no load passes p + 48.
        const __m256i gather_last = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128, 4, 5,
                                                     6, -128, 7, 8, 9, -128, 10, 11, 12, -128, 13, 14, 15, -128);
        const __m256i a = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(_mm256_castsi128_si256(load128(p)), load128(p + 12), 1), gather);
        const __m256i b = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(_mm256_castsi128_si256(load128(p + 24)), load128(p + 32), 1), gather_last);
        const __m256i mask = _mm256_set1_epi32(static_cast<int>(Form::mask));
        const __m256i form = _mm256_set1_epi32(static_cast<int>(Form::form));
        const __m256i oa = three_ordinals(a), ob = three_ordinals(b);
        const __m256i below = _mm256_set1_epi32(static_cast<int>(Form::smallest - 1));
        const __m256i ok =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(a, mask), form),
                                              _mm256_cmpeq_epi32(_mm256_and_si256(b, mask), form)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(oa, below), _mm256_cmpgt_epi32(ob, below)));
        if (_mm256_movemask_epi8(ok) != -1) return false;
        units = _mm256_xor_si256(_mm256_packus_epi32(oa, ob), _mm256_set1_epi16(-0x8000));
        return true;
    }
    // All ones in the lanes of the last k characters of a block (0 < k < 16).
    static TERMCOLS_FORCE_INLINE V last_three_chars(Offset k) noexcept {
        const __m256i index = _mm256_setr_epi16(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
        return _mm256_cmpgt_epi16(index, _mm256_set1_epi16(static_cast<short>(lanes - 1 - k)));
    }
};

#include "kernels/kernel_end.hpp"

#endif  // TERMCOLS_HAVE_AVX2
