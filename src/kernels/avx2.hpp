// The AVX2 kernel's lane primitives: 32 bytes or 16 units of 16 bits a block, and
// the gather of 16 3-byte UTF-8 characters into units that SSE2 (no byte shuffle)
// lacks; the SSE2 kernel takes a text shorter than a block. Compiled beside the
// baseline with AVX2 switched on for this code alone, and chosen only on a processor
// that has it; empty where the build cannot compile it, so that every target can include it.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_AVX2
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "kernels/lane_constants.hpp"
#include "kernels/sse2.hpp"

#define TERMCOLS_KERNEL_NAME avx2
#define TERMCOLS_KERNEL_TARGET "avx2"
#include "kernels/kernel_begin.hpp"

// In the namespace and the target region: the group walk over this kernel's units.
#include "kernels/generic/held_runs.hpp"

inline constexpr std::uint32_t needs = avx2_feature;
namespace shorter = sse2;

struct Bytes {
    static constexpr int lanes = 32, bits = 1;
    static constexpr Offset blocks_per_lane_total = 255;  // a byte lane counts to 255
    using V = __m256i;
    // UTF-8 tests where ASCII ends between other characters in SSE2's 16 bytes: on a
    // line most such stretches are short, and the 32-byte test cost more than it saved.
    // The zero-width ranges' bounds are operands from memory (ByteZeroRanges): with this
    // kernel's registers taken, GCC built each from an immediate on every test.
    struct AsciiTest : sse2::Bytes {
        template <std::size_t i>
        static TERMCOLS_FORCE_INLINE __m128i in_zero_range(__m128i x) noexcept {
            const ByteBounds& b = byte_zero_bounds[i];
            const __m128i d = _mm_sub_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(b.lo.data())));
            return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_load_si128(reinterpret_cast<const __m128i*>(b.span.data()))), d);
        }
    };

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm256_setzero_si256(); }
    static TERMCOLS_FORCE_INLINE V or_(V a, V b) noexcept { return _mm256_or_si256(a, b); }
    // x - lo <= span, unsigned: x - lo, flipped (x less lo ^ 0x80), below span + 1 flipped,
    // one signed compare (span < 128).
    static TERMCOLS_FORCE_INLINE V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        const V d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(lo ^ 0x80)));
        return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>((span + 1) ^ 0x80)), d);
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
    using V = __m256i;  // the units as they are
    struct Raw {
        __m256i a, b;
    };

    static TERMCOLS_FORCE_INLINE V load16(const std::uint16_t* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static TERMCOLS_FORCE_INLINE Raw load32(const std::uint32_t* p) noexcept {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8))};
    }
    // The pack works within each 128-bit half, so the lanes come out of order; only
    // their sum is used, and supplementary_wide() packs its masks in the same order.
    // Unsigned saturation takes a code point above U+FFFF to U+FFFF, which is then read
    // as U+0000 (both of width 1): in the cell of ASCII, which an emoji line holds anyway,
    // not in that of the full-width forms, whose runs it would pay.
    static TERMCOLS_FORCE_INLINE V as_units(const Raw& r) noexcept {
        const __m256i u = _mm256_packus_epi32(r.a, r.b);
        return _mm256_andnot_si256(_mm256_cmpeq_epi16(u, _mm256_set1_epi16(-1)), u);
    }
    // x - (hi + 1), flipped, above its bound exactly inside lo .. hi (as LaneRange).
    static TERMCOLS_FORCE_INLINE __m256i supplementary_wide_lanes(__m256i x) noexcept {
        constexpr auto lo = static_cast<std::uint32_t>(termcols::supplementary_wide.lo),
                       hi = static_cast<std::uint32_t>(termcols::supplementary_wide.hi);
        return _mm256_cmpgt_epi32(_mm256_sub_epi32(x, _mm256_set1_epi32(static_cast<int>(hi + 1 + 0x80000000u))),
                                  _mm256_set1_epi32(static_cast<int>((0xFFFFFFFFu - (hi - lo + 1)) ^ 0x80000000u)));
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
    // A unit's width less 1 by its cell (chars/width.hpp, unit_groups): the base, 1 in
    // the span of wide pages, then the runs of each group a lane's cell is in, a group
    // tried only where some lane is in it, the cold groups behind one test. The group
    // bits come to each lane's low byte (its high byte, looked up at 0, is masked off).
    static TERMCOLS_FORCE_INLINE __m256i at(const void* p) noexcept {
        return _mm256_load_si256(static_cast<const __m256i*>(p));
    }
    static TERMCOLS_FORCE_INLINE V inside(V u, const LaneRange& r) noexcept {
        return _mm256_cmpgt_epi16(_mm256_sub_epi16(u, at(r.sub.data())), at(r.above.data()));
    }
    // The runs' bounds and the groups' bits are read through an address GCC cannot follow
    // on each block where they are needed, operands of their instructions: seen as the
    // same values on every block, forty of them would be copied to the stack on every call.
    static TERMCOLS_FORCE_INLINE const GroupVectors* unhoisted() noexcept {
        const GroupVectors* t = &group_vectors;
#if defined(__GNUC__) || defined(__clang__)
        __asm__ volatile("" : "+r"(t));
#endif
        return t;
    }
    template <std::size_t i>
    static TERMCOLS_FORCE_INLINE V corrected(const GroupVectors* t, V u, V d) noexcept {
        constexpr int c = unit_groups.runs[i].correction;
        static_assert(c == 1 || c == -1 || c == -2);
        const V m = inside(u, t->runs[i]);
        if constexpr (c == 1) return _mm256_sub_epi16(d, m);
        else if constexpr (c == -1) return _mm256_add_epi16(d, m);
        else return _mm256_add_epi16(_mm256_add_epi16(d, m), m);
    }
    static TERMCOLS_FORCE_INLINE V deltas(V u) noexcept {
        const GroupVectors& t = group_vectors;
        V d = _mm256_sub_epi16(_mm256_setzero_si256(), inside(u, t.wide));
        const V bits = _mm256_and_si256(
            _mm256_shuffle_epi8(at(t.high.data()), _mm256_srli_epi16(u, 12)),
            _mm256_shuffle_epi8(at(t.low.data()), _mm256_and_si256(_mm256_srli_epi16(u, 7), at(t.nibble.data()))));
        if (_mm256_testz_si256(bits, at(t.any.data()))) return d;
        const GroupVectors* r = unhoisted();
        each_held_run([&](auto g)
                          TERMCOLS_FORCE_INLINE_LAMBDA { return !_mm256_testz_si256(bits, at(r->bit[g].data())); },
                      [&](auto i) TERMCOLS_FORCE_INLINE_LAMBDA { d = corrected<i>(r, u, d); });
        return d;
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
    // The ordinal of each 32-bit lane of the bytes of a 3-byte sequence, as Utf8Form<3>:
    // the fields masked, then joined by two multiply-adds (lead * 64 + second, then that
    // * 64 + third).
    static TERMCOLS_FORCE_INLINE __m256i three_ordinals(__m256i w) noexcept {
        const __m256i fields = _mm256_and_si256(w, _mm256_set1_epi32(0x003F3F0F));
        const __m256i pairs = _mm256_maddubs_epi16(fields, _mm256_set1_epi32(0x00010140));  // bytes 64, 1, 1, 0
        return _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010040));                     // words 64, 1
    }

    // The 16 characters from p (48 bytes) as units, in the lane order of the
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
        units = _mm256_packus_epi32(oa, ob);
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
