// The AVX2 kernel: 32 bytes or 16 units of 16 bits a block; the SSE2 kernel takes
// what is left. Compiled beside the baseline with AVX2 switched on for this code
// alone, and chosen only on a processor that has it. Includes kernels/ and the
// intrinsics; empty where the target has no SSE2.
#pragma once

#include "kernels/portability.hpp"

#if TERMCOLS_HAVE_AVX2
#include <immintrin.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/facts.hpp"
#include "kernels/lane_constants.hpp"
#include "kernels/scalar.hpp"
#include "kernels/sse2.hpp"
#include "kernels/utf8_runs.hpp"

namespace termcols::kernels::avx2 {

namespace tail = sse2;

TERMCOLS_AVX2_BEGIN

struct Bytes {
    static constexpr int lanes = 32, bits = 1;
    using V = __m256i;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static TERMCOLS_FORCE_INLINE V zero_width(V x) noexcept {
        return zero_width_of(x, std::make_index_sequence<byte_zero_ranges.size()>{});
    }
    template <std::size_t... I>
    static TERMCOLS_FORCE_INLINE V zero_width_of(V x, std::index_sequence<I...>) noexcept {
        V m = _mm256_setzero_si256();
        ((m = _mm256_or_si256(m, in_zero_range(x, byte_zero_ranges[I]))), ...);
        return m;
    }
    static TERMCOLS_FORCE_INLINE V in_zero_range(V x, const Interval& r) noexcept {
        const V d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(r.lo)));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(r.hi - r.lo))), d);
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t high_bits(V x) noexcept {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t zero_bits(V x) noexcept {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(zero_width(x)));
    }
    static TERMCOLS_FORCE_INLINE Offset lane_total(V acc) noexcept {
        const __m256i s = _mm256_sad_epu8(acc, _mm256_setzero_si256());
        const __m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
        return _mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(t, t));
    }
    static inline Offset count_zero(const std::uint8_t* p, Offset blocks) noexcept {
        Offset zeros = 0;
        while (blocks > 0) {
            const Offset run = blocks < 255 ? blocks : 255;
            V acc = _mm256_setzero_si256();
            for (Offset b = 0; b < run; ++b, p += lanes) acc = _mm256_sub_epi8(acc, zero_width(load(p)));
            zeros += lane_total(acc);
            blocks -= run;
        }
        return zeros;
    }
    static inline Offset ascii_run(const std::uint8_t* p, Offset blocks, Offset& taken) noexcept {
        Offset zeros = 0, done = 0;
        while (done < blocks) {
            const Offset run = blocks - done < 255 ? blocks - done : 255;
            V acc = _mm256_setzero_si256();
            Offset b = 0;
            for (; b < run; ++b) {
                const V x = load(p + (done + b) * lanes);
                if (_mm256_movemask_epi8(x) != 0) break;
                acc = _mm256_sub_epi8(acc, zero_width(x));
            }
            zeros += lane_total(acc);
            done += b;
            if (b < run) break;
        }
        taken = done;
        return zeros;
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
    // their sum is used, and astral() packs its masks in the same order.
    static TERMCOLS_FORCE_INLINE V narrow(const Raw& r) noexcept {
        const __m256i bias = _mm256_set1_epi32(0x8000);
        return _mm256_packs_epi32(_mm256_sub_epi32(r.a, bias), _mm256_sub_epi32(r.b, bias));
    }
    static TERMCOLS_FORCE_INLINE __m256i astral_lanes(__m256i x) noexcept {
        const __m256i d = _mm256_xor_si256(_mm256_sub_epi32(x, _mm256_set1_epi32(astral_wide.lo)),
                                           _mm256_set1_epi32(static_cast<int>(0x80000000u)));
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(
                                      static_cast<std::uint32_t>(astral_wide.hi - astral_wide.lo + 1) ^ 0x80000000u)),
                                  d);
    }
    static TERMCOLS_FORCE_INLINE V astral(const Raw& r) noexcept {
        return _mm256_packs_epi32(astral_lanes(r.a), astral_lanes(r.b));
    }
    static TERMCOLS_FORCE_INLINE __m256i beyond_bmp_lanes(__m256i x) noexcept {
        const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        return _mm256_cmpgt_epi32(_mm256_xor_si256(x, flip),
                                  _mm256_set1_epi32(static_cast<int>(0xFFFFu ^ 0x80000000u)));
    }
    static TERMCOLS_FORCE_INLINE V beyond_bmp(const Raw& r) noexcept {
        return _mm256_packs_epi32(beyond_bmp_lanes(r.a), beyond_bmp_lanes(r.b));
    }
    static TERMCOLS_FORCE_INLINE bool above(V x, std::int32_t k) noexcept {
        return _mm256_movemask_epi8(_mm256_cmpgt_epi16(x, key(k))) != 0;
    }
    static TERMCOLS_FORCE_INLINE Planes planes(V x, std::int32_t k) noexcept {
        const auto m = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi16(x, key(k))));
        return m == 0 ? Planes::low : m == 0xFFFFFFFFu ? Planes::high : Planes::both;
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
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail_mask_source.data() + rest));
    }
    // The mask packed as narrow() packs the code points.
    static TERMCOLS_FORCE_INLINE V tail_mask32(Offset rest) noexcept {
        const auto* m = reinterpret_cast<const std::int16_t*>(tail_mask_source.data() + rest);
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
};

#include "kernels/byte_walks.inc"
#include "kernels/unit_walks.inc"

TERMCOLS_AVX2_END

}  // namespace termcols::kernels::avx2

#endif  // TERMCOLS_HAVE_AVX2
