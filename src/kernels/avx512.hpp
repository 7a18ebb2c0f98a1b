// The AVX-512 kernel's lane primitives (F, BW and VL): 64 bytes or 32 units of 16 bits
// a block, compares that give bit masks at once, and the gather of 32 3-byte UTF-8
// characters into units; the AVX2 kernel takes a text shorter than a block. Compiled
// beside the baseline with AVX-512 switched on for this code alone, and chosen only
// where the processor has it and the system saves the ZMM registers. Includes
// kernels/ and the intrinsics; empty where the target has no SSE2.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_AVX2
#define TERMCOLS_HAVE_AVX512 1
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "kernels/avx2.hpp"
#include "kernels/dispatch.hpp"
#include "kernels/lane_constants.hpp"
#include "kernels/primitives.hpp"
#include "kernels/scalar.hpp"

// GCC 12 warns of the intrinsics' own undefined pass-through operands once they are
// inlined here (its bug 105593, fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace termcols::kernels::avx512 {

#define TERMCOLS_KERNEL_NAME avx512
#define TERMCOLS_KERNEL_TARGET "avx512f,avx512bw,avx512vl,popcnt"
#define TERMCOLS_KERNEL_UNIT_LANES 1
#define TERMCOLS_KERNEL_THREE_BYTE_GATHER 1
#include "kernels/kernel_begin.hpp"

namespace shorter = avx2;

struct Bytes {
    static constexpr int lanes = 64, bits = 1;
    static constexpr Offset blocks_per_lane_total = 255;  // a byte lane counts to 255
    using V = __m512i;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept { return _mm512_loadu_si512(p); }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm512_setzero_si512(); }
    static TERMCOLS_FORCE_INLINE V or_(V a, V b) noexcept { return _mm512_or_si512(a, b); }
    static TERMCOLS_FORCE_INLINE V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        const V d = _mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(lo)));
        return _mm512_movm_epi8(_mm512_cmple_epu8_mask(d, _mm512_set1_epi8(static_cast<char>(span))));
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t bit_mask(V m) noexcept { return _mm512_movepi8_mask(m); }
    static TERMCOLS_FORCE_INLINE std::uint64_t high_bits(V x) noexcept { return _mm512_movepi8_mask(x); }
    static TERMCOLS_FORCE_INLINE bool any_high(V x) noexcept { return _mm512_movepi8_mask(x) != 0; }
    static TERMCOLS_FORCE_INLINE V count_lanes(V acc, V m) noexcept { return _mm512_sub_epi8(acc, m); }
    static TERMCOLS_FORCE_INLINE Offset lane_total(V acc) noexcept {
        return _mm512_reduce_add_epi64(_mm512_sad_epu8(acc, _mm512_setzero_si512()));
    }
};

struct Units {
    static constexpr int lanes = 32;
    using V = __m512i;  // flipped 16-bit lanes, as in the SSE2 kernel
    struct Raw {
        __m512i a, b;
    };

    static TERMCOLS_FORCE_INLINE V key(std::int32_t u) noexcept {
        return _mm512_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(u) ^ 0x8000));
    }
    static TERMCOLS_FORCE_INLINE V load16(const std::uint16_t* p) noexcept {
        return _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_set1_epi16(-0x8000));
    }
    static TERMCOLS_FORCE_INLINE Raw load32(const std::uint32_t* p) noexcept {
        return {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 16)};
    }
    // The pack works within each 128-bit quarter, so the lanes come out of order (code
    // points 0-3, 16-19, 4-7, 20-23, ...); only their sum is used, and the masks are
    // packed in the same order.
    static TERMCOLS_FORCE_INLINE V narrow(const Raw& r) noexcept {
        const __m512i bias = _mm512_set1_epi32(0x8000);
        return _mm512_packs_epi32(_mm512_sub_epi32(r.a, bias), _mm512_sub_epi32(r.b, bias));
    }
    static TERMCOLS_FORCE_INLINE V pack_masks(__mmask16 a, __mmask16 b) noexcept {
        return _mm512_packs_epi32(_mm512_maskz_set1_epi32(a, -1), _mm512_maskz_set1_epi32(b, -1));
    }
    static TERMCOLS_FORCE_INLINE __mmask16 astral_lanes(__m512i x) noexcept {
        return _mm512_cmplt_epu32_mask(_mm512_sub_epi32(x, _mm512_set1_epi32(astral_wide.lo)),
                                       _mm512_set1_epi32(astral_wide.hi - astral_wide.lo + 1));
    }
    static TERMCOLS_FORCE_INLINE V astral(const Raw& r) noexcept {
        return pack_masks(astral_lanes(r.a), astral_lanes(r.b));
    }
    static TERMCOLS_FORCE_INLINE V beyond_bmp(const Raw& r) noexcept {
        const __m512i bmp = _mm512_set1_epi32(0xFFFF);
        return pack_masks(_mm512_cmpgt_epu32_mask(r.a, bmp), _mm512_cmpgt_epu32_mask(r.b, bmp));
    }
    static TERMCOLS_FORCE_INLINE bool above(V x, std::int32_t k) noexcept {
        return _mm512_cmpgt_epi16_mask(x, key(k)) != 0;
    }
    static TERMCOLS_FORCE_INLINE Planes planes(V x, std::int32_t k) noexcept {
        const std::uint32_t m = _mm512_cmpgt_epi16_mask(x, key(k));
        return m == 0 ? Planes::low : m == 0xFFFFFFFFu ? Planes::high : Planes::both;
    }
    // As in the AVX2 kernel, both bounds read from memory (lane_constants.hpp).
    static constexpr bool masks_outside = true;
    template <const auto& ranges, std::size_t i>
    static TERMCOLS_FORCE_INLINE V outside(V x) noexcept {
        const KeyedRange& r = keyed_ranges<ranges>()[i];
        const V d = _mm512_sub_epi16(x, _mm512_load_si512(r.lo.data()));
        return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(d, _mm512_load_si512(r.last_key.data())));
    }
    static TERMCOLS_FORCE_INLINE V splat(int k) noexcept { return _mm512_set1_epi16(static_cast<short>(k)); }
    static TERMCOLS_FORCE_INLINE __mmask32 last_lanes(Offset rest) noexcept {
        return static_cast<__mmask32>(~std::uint32_t{0} << (lanes - rest));
    }
    static TERMCOLS_FORCE_INLINE V tail_mask16(Offset rest) noexcept { return _mm512_movm_epi16(last_lanes(rest)); }
    // The mask of the last code points, packed as narrow() packs them.
    static TERMCOLS_FORCE_INLINE V tail_mask32(Offset rest) noexcept {
        const std::uint32_t m = last_lanes(rest);
        return pack_masks(static_cast<__mmask16>(m), static_cast<__mmask16>(m >> 16));
    }
    static TERMCOLS_FORCE_INLINE V and_(V a, V b) noexcept { return _mm512_and_si512(a, b); }
    static TERMCOLS_FORCE_INLINE V add(V a, V b) noexcept { return _mm512_add_epi16(a, b); }
    static TERMCOLS_FORCE_INLINE V sub(V a, V b) noexcept { return _mm512_sub_epi16(a, b); }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm512_setzero_si512(); }
    static TERMCOLS_FORCE_INLINE Offset sum(V v) noexcept {
        return _mm512_reduce_add_epi32(_mm512_madd_epi16(v, _mm512_set1_epi16(1)));
    }

    // The 3-byte gather: each quarter of a block gathers the bytes of four characters
    // into 32-bit lanes with one in-lane shuffle, as the AVX2 kernel's halves do.
    static TERMCOLS_FORCE_INLINE __m512i four_quarters(const std::uint8_t* p, int last) noexcept {
        __m512i v = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        v = _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 2);
        return _mm512_inserti32x4(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + last)), 3);
    }
    static TERMCOLS_FORCE_INLINE __m512i three_ordinals(__m512i w) noexcept {
        return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(w, _mm512_set1_epi32(0x0F)), 12),
                                               _mm512_and_si512(_mm512_srli_epi32(w, 2), _mm512_set1_epi32(0xFC0))),
                               _mm512_and_si512(_mm512_srli_epi32(w, 16), _mm512_set1_epi32(0x3F)));
    }
    // The 32 characters from p (96 bytes) as flipped units, in the order of the pack
    // (characters 0-3, 16-19, 4-7, 20-23, ...), or false where one of them is not a
    // sequence of 3 bytes that decode_utf8 takes whole.
    static TERMCOLS_FORCE_INLINE bool three_units(const std::uint8_t* p, __m512i& units) noexcept {
        using Form = Utf8Form<3>;
        const __m512i gather =
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128));
        // The last 12 bytes are read as the last 16, so that no load passes p + 96.
        const __m512i gather_last = _mm512_inserti32x4(
            gather, _mm_setr_epi8(4, 5, 6, -128, 7, 8, 9, -128, 10, 11, 12, -128, 13, 14, 15, -128), 3);
        const __m512i a = _mm512_shuffle_epi8(four_quarters(p, 36), gather);
        const __m512i b = _mm512_shuffle_epi8(four_quarters(p + 48, 32), gather_last);
        const __m512i mask = _mm512_set1_epi32(static_cast<int>(Form::mask));
        const __m512i form = _mm512_set1_epi32(static_cast<int>(Form::form));
        const __m512i below = _mm512_set1_epi32(static_cast<int>(Form::smallest - 1));
        const __m512i oa = three_ordinals(a), ob = three_ordinals(b);
        const __mmask16 ok = _mm512_cmpeq_epi32_mask(_mm512_and_si512(a, mask), form) &
                             _mm512_cmpeq_epi32_mask(_mm512_and_si512(b, mask), form) &
                             _mm512_cmpgt_epi32_mask(oa, below) & _mm512_cmpgt_epi32_mask(ob, below);
        if (ok != 0xFFFF) return false;
        units = _mm512_xor_si512(_mm512_packus_epi32(oa, ob), _mm512_set1_epi16(-0x8000));
        return true;
    }
    // Each lane's character in the order of the pack.
    static constexpr auto lane_chars = [] {
        std::array<std::int16_t, 32> a{};
        for (int lane = 0; lane < 32; ++lane) {
            const int quarter = lane / 8, j = lane % 8;
            a[static_cast<std::size_t>(lane)] =
                static_cast<std::int16_t>(j < 4 ? 4 * quarter + j : 16 + 4 * quarter + j - 4);
        }
        return a;
    }();
    // All ones in the lanes of the last k characters of a block (0 < k < 32).
    static TERMCOLS_FORCE_INLINE V last_three_chars(Offset k) noexcept {
        const __m512i index = _mm512_loadu_si512(lane_chars.data());
        return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(index, _mm512_set1_epi16(static_cast<short>(lanes - 1 - k))));
    }
};

#include "kernels/kernel_end.hpp"

}  // namespace termcols::kernels::avx512

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else
#define TERMCOLS_HAVE_AVX512 0
#endif  // TERMCOLS_HAVE_AVX2
