// The AVX-512 kernel's lane primitives (F, BW and VL): 64 bytes or 32 units of 16 bits
// a block, compares that give bit masks at once, and the gather of 32 3-byte UTF-8
// characters into units; the AVX2 kernel takes a text shorter than a block. Compiled
// beside the baseline with AVX-512 switched on for this code alone, and chosen only
// where the processor has it and the system saves the ZMM registers; empty where the
// build cannot compile it (TERMCOLS_HAVE_AVX512), so that every target can include it.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_AVX512
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "kernels/avx2.hpp"

// GCC 12 warns of the intrinsics' own undefined pass-through operands once they are
// inlined here (its bug 105593, fixed in GCC 13), as maybe so, or at -Og as so.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define TERMCOLS_KERNEL_NAME avx512
#define TERMCOLS_KERNEL_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi,popcnt"
#include "kernels/kernel_begin.hpp"

inline constexpr std::uint32_t needs = avx2_feature | avx512_feature | vbmi_feature;
namespace shorter = avx2;

struct Bytes {
    static constexpr int lanes = 64, bits = 1;
    static constexpr Offset blocks_per_lane_total = 255;  // a byte lane counts to 255
    using V = __m512i;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept { return _mm512_loadu_si512(p); }
    static TERMCOLS_FORCE_INLINE V load_first(const std::uint8_t* p, Offset n) noexcept {  // 0 < n < 64
        return _mm512_maskz_loadu_epi8((std::uint64_t{1} << n) - 1, p);
    }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm512_setzero_si512(); }
    static TERMCOLS_FORCE_INLINE V or_(V a, V b) noexcept { return _mm512_or_si512(a, b); }
    static TERMCOLS_FORCE_INLINE V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        const V d = _mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(lo)));
        return _mm512_movm_epi8(_mm512_cmple_epu8_mask(d, _mm512_set1_epi8(static_cast<char>(span))));
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t range_bits(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        const V d = _mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(lo)));
        return _mm512_cmple_epu8_mask(d, _mm512_set1_epi8(static_cast<char>(span)));
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t bit_mask(V m) noexcept { return _mm512_movepi8_mask(m); }
    static TERMCOLS_FORCE_INLINE std::uint64_t high_bits(V x) noexcept { return _mm512_movepi8_mask(x); }
    static TERMCOLS_FORCE_INLINE bool any_high(V x) noexcept { return _mm512_movepi8_mask(x) != 0; }
    static TERMCOLS_FORCE_INLINE V count_lanes(V acc, V m) noexcept { return _mm512_sub_epi8(acc, m); }
    static TERMCOLS_FORCE_INLINE Offset lane_total(V acc) noexcept {
        return _mm512_reduce_add_epi64(_mm512_sad_epu8(acc, _mm512_setzero_si512()));
    }
};

// The unit pages (chars/width.hpp) as vectors: the first row of each of the 128 pages
// in bytes (two vectors), the rows' last units shifted for each step of the search (a
// step of s compares with the last unit of row k + s - 1), and their deltas.
struct PageVectors {
    alignas(64) std::array<std::uint8_t, UnitPages::pages> first_row;
    alignas(64) std::array<std::array<std::uint16_t, UnitPages::slots>, 3> last;  // steps 4, 2, 1
    alignas(64) std::array<std::int16_t, UnitPages::slots> delta;
};
inline constexpr PageVectors page_vectors = [] {
    static_assert(UnitPages::pages == 128 && UnitPages::slots == 64 && UnitPages::reach == 8,
                  "two vectors of bytes for the pages, two of 16-bit lanes for the rows, three steps");
    PageVectors v{};
    v.first_row = unit_pages.first_row;
    for (std::size_t s = 0; s < 3; ++s) {
        const std::size_t shift = (std::size_t{4} >> s) - 1;
        for (std::size_t i = 0; i < UnitPages::slots; ++i)
            v.last[s][i] = i + shift < UnitPages::slots ? unit_pages.last[i + shift] : 0xFFFF;
    }
    v.delta = unit_pages.delta;
    return v;
}();

struct Units {
    static constexpr int lanes = 32;
    using V = __m512i;  // the units, in order
    struct Raw {
        __m512i a, b;
    };

    static TERMCOLS_FORCE_INLINE V load16(const std::uint16_t* p) noexcept { return _mm512_loadu_si512(p); }
    static TERMCOLS_FORCE_INLINE Raw load32(const std::uint32_t* p) noexcept {
        return {_mm512_loadu_si512(p), _mm512_loadu_si512(p + 16)};
    }
    // Masked loads do not touch the lanes they leave out, so a short text is read in
    // place however close it ends to an unmapped page.
    static TERMCOLS_FORCE_INLINE __mmask32 first_lanes(Offset n) noexcept {
        return static_cast<__mmask32>((std::uint32_t{1} << n) - 1);  // 0 < n < 32
    }
    static TERMCOLS_FORCE_INLINE V load16_first(const std::uint16_t* p, Offset n) noexcept {
        return _mm512_maskz_loadu_epi16(first_lanes(n), p);
    }
    static TERMCOLS_FORCE_INLINE Raw load32_first(const std::uint32_t* p, Offset n) noexcept {
        const std::uint32_t m = first_lanes(n);
        return {_mm512_maskz_loadu_epi32(static_cast<__mmask16>(m), p),
                n > 16 ? _mm512_maskz_loadu_epi32(static_cast<__mmask16>(m >> 16), p + 16) : _mm512_setzero_si512()};
    }
    // Unsigned saturation takes everything above U+FFFF to U+FFFF, in order.
    static TERMCOLS_FORCE_INLINE V as_units(const Raw& r) noexcept {
        return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtusepi32_epi16(r.a)), _mm512_cvtusepi32_epi16(r.b),
                                  1);
    }
    static TERMCOLS_FORCE_INLINE __mmask16 supplementary_wide_lanes(__m512i x) noexcept {
        return _mm512_cmplt_epu32_mask(
            _mm512_sub_epi32(x, _mm512_set1_epi32(termcols::supplementary_wide.lo)),
            _mm512_set1_epi32(termcols::supplementary_wide.hi - termcols::supplementary_wide.lo + 1));
    }
    static TERMCOLS_FORCE_INLINE V supplementary_wide(const Raw& r) noexcept {
        return _mm512_movm_epi16(_mm512_kunpackw(supplementary_wide_lanes(r.b), supplementary_wide_lanes(r.a)));
    }
    static TERMCOLS_FORCE_INLINE V supplementary(const Raw& r) noexcept {
        const __m512i bmp = _mm512_set1_epi32(0xFFFF);
        return _mm512_movm_epi16(_mm512_kunpackw(_mm512_cmpgt_epu32_mask(r.b, bmp), _mm512_cmpgt_epu32_mask(r.a, bmp)));
    }

    // A unit's row: its page's first (a byte permute over the 128 pages; the high byte
    // of each lane reads page 0's, which is 0), then three steps, each a word permute
    // of the rows' last units and a masked add; its delta, one more permute.
    static TERMCOLS_FORCE_INLINE __m512i at(const void* p) noexcept { return _mm512_load_si512(p); }
    static TERMCOLS_FORCE_INLINE V deltas(V u) noexcept {
        const PageVectors& t = page_vectors;
        V k = _mm512_permutex2var_epi8(at(t.first_row.data()), _mm512_srli_epi16(u, UnitPages::page_bits),
                                       at(t.first_row.data() + 64));
        for (int s = 0; s < 3; ++s) {
            const V last = _mm512_permutex2var_epi16(at(t.last[s].data()), k, at(t.last[s].data() + 32));
            k = _mm512_mask_add_epi16(k, _mm512_cmpgt_epu16_mask(u, last), k, _mm512_set1_epi16(4 >> s));
        }
        return _mm512_permutex2var_epi16(at(t.delta.data()), k, at(t.delta.data() + 32));
    }

    static TERMCOLS_FORCE_INLINE V splat(int k) noexcept { return _mm512_set1_epi16(static_cast<short>(k)); }
    static TERMCOLS_FORCE_INLINE V tail_mask16(Offset rest) noexcept {
        return _mm512_movm_epi16(static_cast<__mmask32>(~std::uint32_t{0} << (lanes - rest)));
    }
    static TERMCOLS_FORCE_INLINE V tail_mask32(Offset rest) noexcept { return tail_mask16(rest); }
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
    // The 32 characters from p (96 bytes) as units, in the order of the pack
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
        units = _mm512_packus_epi32(oa, ob);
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

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // TERMCOLS_HAVE_AVX512
