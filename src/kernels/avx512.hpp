// The AVX-512 kernel's lane primitives (F, BW, VL, VBMI and VBMI2): 64 bytes or 32
// units of 16 bits a block, compares that give bit masks at once, short texts by masked
// loads, and the characters of a block of UTF-8 compressed into units. Compiled
// beside the baseline with AVX-512 switched on for this code alone, and chosen only
// where the processor has it and the system saves the ZMM registers; empty where the
// build cannot compile it (TERMCOLS_HAVE_AVX512), so that every target can include it.
#pragma once

#include "kernels/targets.hpp"

#if TERMCOLS_HAVE_AVX512
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

#include "kernels/avx2.hpp"
#include "kernels/lane_constants.hpp"

// GCC 12 warns of the intrinsics' own undefined pass-through operands once they are
// inlined here (its bug 105593, fixed in GCC 13), as maybe so, or at -Og as so.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define TERMCOLS_KERNEL_NAME avx512
#define TERMCOLS_KERNEL_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt,bmi2"
#include "kernels/kernel_begin.hpp"

// In the namespace and the target region: the group walk over this kernel's units.
#include "kernels/generic/held_runs.hpp"

inline constexpr std::uint32_t needs = avx2_feature | avx512_feature | vbmi_feature | vbmi2_feature | bmi2_feature;
namespace shorter = avx2;

struct Bytes {
    static constexpr int lanes = 64, bits = 1;
    static constexpr Offset blocks_per_lane_total = 255;  // a byte lane counts to 255
    using V = __m512i;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept { return _mm512_loadu_si512(p); }
    static TERMCOLS_FORCE_INLINE V load_first(const std::uint8_t* p, Offset n) noexcept {  // 0 < n <= 64
        return _mm512_maskz_loadu_epi8(~std::uint64_t{0} >> ((64 - n) & 63), p);           // a shift counts mod 64
    }
    static TERMCOLS_FORCE_INLINE V zero() noexcept { return _mm512_setzero_si512(); }
    static TERMCOLS_FORCE_INLINE V or_(V a, V b) noexcept { return _mm512_or_si512(a, b); }
    static TERMCOLS_FORCE_INLINE V in_range(V x, std::uint8_t lo, std::uint8_t span) noexcept {
        const V d = _mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(lo)));
        return _mm512_movm_epi8(_mm512_cmple_epu8_mask(d, _mm512_set1_epi8(static_cast<char>(span))));
    }
    template <std::size_t i>
    static TERMCOLS_FORCE_INLINE std::uint64_t zero_range_bits(V x) noexcept {
        const ByteBounds& b = byte_zero_bounds[i];
        return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_load_si512(b.lo.data())),
                                      _mm512_load_si512(b.span.data()));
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
    static TERMCOLS_FORCE_INLINE __mmask32 first_lanes(Offset n) noexcept {   // 0 < n <= 32
        return static_cast<__mmask32>(~std::uint32_t{0} >> ((32 - n) & 31));  // a shift counts mod 32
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
        // Seen as constants, so that a long text's loop keeps them in registers: read off
        // an unhoisted address on every block, they cost the megabytes of UTF-8 5 to 8%.
        const PageVectors& t = page_vectors;
        V k = _mm512_permutex2var_epi8(at(t.first_row.data()), _mm512_srli_epi16(u, UnitPages::page_bits),
                                       at(t.first_row.data() + 64));
        const auto step = [&](int s, V add) TERMCOLS_FORCE_INLINE_LAMBDA {
            const V last = _mm512_permutex2var_epi16(at(t.last[s].data()), k, at(t.last[s].data() + 32));
            k = _mm512_mask_add_epi16(k, _mm512_cmpgt_epu16_mask(u, last), k, add);
        };
        // The steps' splats read from memory: with the tables in registers, GCC builds
        // each from an immediate on every block, two instructions.
        step(0, word<4>());
        step(1, word<2>());
        step(2, word<1>());
        return _mm512_permutex2var_epi16(at(t.delta.data()), k, at(t.delta.data() + 32));
    }

    // A line's blocks by the unit groups (chars/width.hpp) as the AVX2 kernel takes them,
    // their constants 32 lanes wide: a base and a few tests side by side, where the page
    // search is a chain of three dependent permutes (long texts keep the pages, fewer
    // instructions a block).
    static TERMCOLS_FORCE_INLINE __mmask32 inside(V u, const LaneRangeOf<32>& r, __mmask32 lanes = ~0u) noexcept {
        return _mm512_mask_cmpgt_epi16_mask(lanes, _mm512_sub_epi16(u, at(r.sub.data())), at(r.above.data()));
    }
    // A table of constants through one address the compiler cannot follow, each constant
    // an operand from memory off it: as the AVX2 kernel's groups, no copy of forty
    // constants a call, and no constant built in a register from an immediate, two
    // instructions each.
    template <class T>
    static TERMCOLS_FORCE_INLINE const T& unhoisted(const T& v) noexcept {
        const T* t = &v;
#if defined(__GNUC__) || defined(__clang__)
        __asm__("" : "+r"(t));
#endif
        return *t;
    }
    // The lanes' group bits (chars/width.hpp, unit_groups).
    static TERMCOLS_FORCE_INLINE V group_bits(const WideGroupVectors& t, V u) noexcept {
        return _mm512_and_si512(
            _mm512_shuffle_epi8(at(t.high.data()), _mm512_srli_epi16(u, 12)),
            _mm512_shuffle_epi8(at(t.low.data()), _mm512_and_si512(_mm512_srli_epi16(u, 7), at(t.nibble.data()))));
    }
    // Each run of the groups whose bits are among bits' lanes, as each_held_run gives
    // them. No first test for a block without groups, as the AVX2 kernel makes: a line of
    // CJK text always holds some, and the hot groups' tests cost little more.
    template <class Run>
    static TERMCOLS_FORCE_INLINE void held_runs(const WideGroupVectors& t, V bits, Run&& run) noexcept {
        each_held_run(
            [&](auto g) TERMCOLS_FORCE_INLINE_LAMBDA { return _mm512_test_epi16_mask(bits, at(t.bit[g].data())) != 0; },
            run);
    }
    // The lanes' deltas, each run's correction a masked add on the last (the column search
    // needs each lane's).
    static TERMCOLS_FORCE_INLINE V group_deltas(V u) noexcept {
        const WideGroupVectors& t = unhoisted(wide_group_vectors);
        V d = _mm512_maskz_mov_epi16(inside(u, t.wide), word<1>());
        held_runs(t, group_bits(t, u), [&](auto i) TERMCOLS_FORCE_INLINE_LAMBDA {
            constexpr int c = unit_groups.runs[i].correction;
            static_assert(c == 1 || c == -1 || c == -2);
            const __mmask32 m = inside(u, t.runs[i]);
            if constexpr (c == 1) d = _mm512_mask_add_epi16(d, m, d, word<1>());
            else if constexpr (c == -1) d = _mm512_mask_sub_epi16(d, m, d, word<1>());
            else d = _mm512_mask_sub_epi16(d, m, d, word<2>());
        });
        return d;
    }
    // Their sum over the given lanes of one block or two, where a width alone is wanted:
    // the base span's lanes and each run's counted apart, each a compare and a bit count
    // of its own, so that no chain of dependent adds runs through the block; two blocks'
    // groups tested once, each run's lanes of both counted as one mask of 64.
    static TERMCOLS_FORCE_INLINE Offset delta_total(V u, __mmask32 lanes = ~0u) noexcept {
        const WideGroupVectors& t = unhoisted(wide_group_vectors);
        Offset total = std::popcount(inside(u, t.wide, lanes));
        held_runs(t, group_bits(t, u), [&](auto i) TERMCOLS_FORCE_INLINE_LAMBDA {
            total += unit_groups.runs[i].correction * Offset{std::popcount(inside(u, t.runs[i], lanes))};
        });
        return total;
    }
    static TERMCOLS_FORCE_INLINE Offset delta_total(V u, V w) noexcept {
        const WideGroupVectors& t = unhoisted(wide_group_vectors);
        const auto both = [&](const LaneRangeOf<32>& r) TERMCOLS_FORCE_INLINE_LAMBDA {
            return Offset{std::popcount(_cvtmask64_u64(_mm512_kunpackd(inside(w, r), inside(u, r))))};
        };
        Offset total = both(t.wide);
        held_runs(t, _mm512_or_si512(group_bits(t, u), group_bits(t, w)), [&](auto i) TERMCOLS_FORCE_INLINE_LAMBDA {
            total += unit_groups.runs[i].correction * both(t.runs[i]);
        });
        return total;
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
    // Each quarter's shuffle, four characters' bytes into 32-bit lanes (the last quarter
    // of the second half reads its 12 bytes as the last 16 of the block, so that no load
    // passes p + 96), then the fields and forms of Utf8Form<3>, each a splat.
    struct ThreeConstants {
        alignas(64) std::array<std::uint8_t, 64> first, second;
        alignas(64) std::array<std::uint32_t, 16> lead_bits, second_bits, third_bits, mask, form, below;
    };
    static constexpr ThreeConstants three_constants = [] {
        using Form = Utf8Form<3>;
        ThreeConstants t{};
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t quarter = i / 16, j = i % 16, k = j % 4;
            t.first[i] = k == 3 ? 0x80 : static_cast<std::uint8_t>(j / 4 * 3 + k);
            t.second[i] = k == 3 || quarter < 3 ? t.first[i] : static_cast<std::uint8_t>(j / 4 * 3 + k + 4);
        }
        t.lead_bits.fill(0x0F);
        t.second_bits.fill(0xFC0);
        t.third_bits.fill(0x3F);
        t.mask.fill(Form::mask);
        t.form.fill(Form::form);
        t.below.fill(Form::smallest - 1);
        return t;
    }();
    static TERMCOLS_FORCE_INLINE __m512i three_ordinals(const ThreeConstants& t, __m512i w) noexcept {
        return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(w, at(t.lead_bits.data())), 12),
                                               _mm512_and_si512(_mm512_srli_epi32(w, 2), at(t.second_bits.data()))),
                               _mm512_and_si512(_mm512_srli_epi32(w, 16), at(t.third_bits.data())));
    }
    // The 32 characters from p (96 bytes) as units, in the order of the pack
    // (characters 0-3, 16-19, 4-7, 20-23, ...), or false where one of them is not a
    // sequence of 3 bytes that decode_utf8 takes whole.
    static TERMCOLS_FORCE_INLINE bool three_units(const std::uint8_t* p, __m512i& units) noexcept {
        const ThreeConstants& t = unhoisted(three_constants);
        const __m512i a = _mm512_shuffle_epi8(four_quarters(p, 36), at(t.first.data()));
        const __m512i b = _mm512_shuffle_epi8(four_quarters(p + 48, 32), at(t.second.data()));
        const __m512i mask = at(t.mask.data()), form = at(t.form.data()), below = at(t.below.data());
        const __m512i oa = three_ordinals(t, a), ob = three_ordinals(t, b);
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
    // The lanes in the order of their characters: each character's lane in the pack.
    alignas(64) static constexpr auto char_lanes = [] {
        std::array<std::int16_t, 32> a{};
        for (int lane = 0; lane < 32; ++lane)
            a[static_cast<std::size_t>(lane_chars[lane])] = static_cast<std::int16_t>(lane);
        return a;
    }();
    static TERMCOLS_FORCE_INLINE V three_in_order(V v) noexcept {
        return _mm512_permutexvar_epi16(_mm512_load_si512(char_lanes.data()), v);
    }
    // All ones in the lanes of the last k characters of a block (0 < k < 32).
    static TERMCOLS_FORCE_INLINE V last_three_chars(Offset k) noexcept {
        const __m512i index = _mm512_loadu_si512(lane_chars.data());
        return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(index, _mm512_set1_epi16(static_cast<short>(lanes - 1 - k))));
    }

    // The block's characters (Utf8Blocks). Each lead's next three bytes are read by loads
    // one, two and three bytes on, so that a block's characters are known from it alone
    // and the next block starts 64 bytes on whatever they are: no chain from one block's
    // characters to the next block's loads.
    // The 64 bytes from p + k, those past the text's readable bytes from p as 0; no
    // pointer is made past the text.
    static TERMCOLS_FORCE_INLINE __m512i bytes_from(const std::uint8_t* p, Offset readable, Offset k) noexcept {
        if (readable - k >= 64) return _mm512_loadu_si512(p + k);
        if (readable <= k) return _mm512_setzero_si512();
        return _mm512_maskz_loadu_epi8(low_bits(static_cast<int>(readable - k)), p + k);
    }
    // Above U+FFFF a character's width is known from its ordinal's bits above the low 6
    // (its first three bytes) but in the page of 64 where the wide range ends: the
    // 4-byte leads of that page.
    static constexpr std::uint32_t wide_lo_page = termcols::supplementary_wide.lo >> 6,
                                   wide_hi_page = termcols::supplementary_wide.hi >> 6;
    static_assert(termcols::supplementary_wide.lo % 64 == 0, "the wide range above U+FFFF starts a page of 64");
    // The blocks' splats as whole vectors off one address, each an operand of its
    // instruction: with the values in sight, GCC builds each in a register again on
    // every block (a move and a broadcast from a general register), and with an address
    // of its own, it builds that address on every block.
    static constexpr std::array<std::uint32_t, 7> byte_values = {0xC0, 0xE0, 0xF0, 0xC2, 0xF7 - 0xC2, 0xF8, 0x07};
    static constexpr std::array<std::uint32_t, 11> word_values = {
        1, 2, 4, 0x3F, 0x7C0, 0x7000, 0x800, 0x400, wide_lo_page, wide_hi_page - wide_lo_page, wide_hi_page};
    struct Splats {
        alignas(64) std::array<std::array<std::uint8_t, 64>, byte_values.size()> bytes;
        alignas(64) std::array<std::array<std::uint16_t, 32>, word_values.size()> words;
    };
    static constexpr Splats splats = [] {
        Splats t{};
        for (std::size_t i = 0; i < byte_values.size(); ++i) t.bytes[i].fill(static_cast<std::uint8_t>(byte_values[i]));
        for (std::size_t i = 0; i < word_values.size(); ++i)
            t.words[i].fill(static_cast<std::uint16_t>(word_values[i]));
        return t;
    }();
    template <std::size_t n>
    static constexpr std::size_t splat_index(const std::array<std::uint32_t, n>& values, std::uint32_t v) {
        std::size_t i = 0;
        while (i < n && values[i] != v) ++i;
        return i;
    }
    template <std::uint32_t b>
    static TERMCOLS_FORCE_INLINE __m512i byte() noexcept {
        constexpr std::size_t i = splat_index(byte_values, b);
        static_assert(i < byte_values.size(), "a byte among byte_values");
        return at(unhoisted(splats).bytes[i].data());
    }
    template <std::uint32_t w>
    static TERMCOLS_FORCE_INLINE __m512i word() noexcept {
        constexpr std::size_t i = splat_index(word_values, w);
        static_assert(i < word_values.size(), "a word among word_values");
        return at(unhoisted(splats).words[i].data());
    }

    static TERMCOLS_FORCE_INLINE std::uint64_t continuations(__m512i x) noexcept {
        return _mm512_cmplt_epi8_mask(x, byte<0xC0>());  // 0x80..0xBF, as signed bytes
    }
    static TERMCOLS_FORCE_INLINE bool utf8_block(const std::uint8_t* p, Offset readable, Offset lead_end,
                                                 std::uint64_t& carry, Utf8Chars<Units>& c) noexcept {
        const __m512i x = bytes_from(p, readable, 0), x1 = bytes_from(p, readable, 1), x2 = bytes_from(p, readable, 2),
                      x3 = bytes_from(p, readable, 3);
        const std::uint64_t in_text = low_bits(static_cast<int>(lead_end));
        const std::uint64_t cont = continuations(x), lead = ~cont & in_text;
        // The leads of 2 bytes or more (0xC0 up), of them those of 3 or more (0xE0 up) and
        // of 4 (0xF0 up), each one compare of the bytes: multi straight from them, not
        // from lead, since the compresses wait on it and a mask made in general registers
        // takes two moves more to reach them. Leads past 0xF7, which no sequence starts
        // with, and the overlong 0xC0 and 0xC1 are found apart, by one range.
        const std::uint64_t multi = _mm512_mask_cmpge_epu8_mask(in_text, x, byte<0xC0>());
        const std::uint64_t past_two = _mm512_mask_cmpge_epu8_mask(multi, x, byte<0xE0>());
        const std::uint64_t four = _mm512_mask_cmpge_epu8_mask(past_two, x, byte<0xF0>());
        const std::uint64_t bad_lead =
            _mm512_mask_cmpgt_epu8_mask(multi, _mm512_sub_epi8(x, byte<0xC2>()), byte<0xF7 - 0xC2>());
        // The continuations each lead wants, in the block and past it: every byte of the
        // block must be one exactly where one is wanted (a lead without the
        // continuations it wants, or one where no lead wants it, before end), and so
        // must the bytes past it that its last lead wants. Overlong forms of 3 and 4
        // bytes and the page of ordinals above U+FFFF that the wide range ends inside are
        // found from their units: the walk decodes those alone.
        const std::uint64_t wanted = multi << 1 | past_two << 2 | four << 3 | carry;
        const std::uint64_t next = multi >> 63 | past_two >> 62 | four >> 61;
        const std::uint64_t err =
            ((cont ^ wanted) & (in_text | wanted)) | (next & ~(continuations(x3) >> 61)) | bad_lead;
        if (err != 0) return false;
        if (past_two == 0) {
            // Characters of 2 bytes alone, below U+0800, where widths are 1 or 0: each a
            // bit of a table, found in its lead's lane with no compress and no words.
            c.multi = 0;
            c.zero = two_byte_zero(x, x1) & multi;
            c.u = _mm512_setzero_si512();
            c.four = c.wide_four = 0;
        } else {
            // At most 32 characters of 2 bytes or more fill a block: one half of lanes.
            if (!utf8_units(_mm512_castsi512_si256(_mm512_maskz_compress_epi8(multi, x)),
                            _mm512_castsi512_si256(_mm512_maskz_compress_epi8(multi, x1)),
                            _mm512_castsi512_si256(_mm512_maskz_compress_epi8(multi, x2)),
                            static_cast<__mmask32>(_pext_u64(past_two, multi)),
                            static_cast<__mmask32>(_pext_u64(four, multi)), c))
                return false;
            c.multi = multi;
            c.zero = 0;
        }
        c.tail = std::popcount(wanted & ~in_text) + std::popcount(next);
        carry = next;
        c.lead = lead;
        c.ascii = lead & ~multi;
        c.zero |= ascii_zero_bits(x, c.ascii);
        return true;
    }
    static TERMCOLS_FORCE_INLINE std::uint32_t wide_lanes(V d) noexcept {
        return _mm512_cmpgt_epi16_mask(d, _mm512_setzero_si512());
    }
    static TERMCOLS_FORCE_INLINE std::uint32_t zero_lanes(V d) noexcept {
        return _mm512_cmplt_epi16_mask(d, _mm512_setzero_si512());
    }
    static TERMCOLS_FORCE_INLINE std::uint64_t deposit(std::uint64_t bits, std::uint64_t mask) noexcept {
        return _pdep_u64(bits, mask);
    }
    // The ASCII bytes of width 0 as all ones, a table of 128 bytes that one permute looks
    // up, and the lanes of those among the ascii leads.
    alignas(64) static constexpr auto ascii_zero = [] {
        std::array<std::uint8_t, 128> t{};
        for (std::int32_t o = 0; o < 128; ++o) t[static_cast<std::size_t>(o)] = lookup_width(o) == 0 ? 0xFF : 0;
        return t;
    }();
    static TERMCOLS_FORCE_INLINE std::uint64_t ascii_zero_bits(__m512i x, std::uint64_t ascii) noexcept {
        const std::uint8_t* t = unhoisted(ascii_zero).data();
        const __m512i z = _mm512_permutex2var_epi8(at(t), x, at(t + 64));
        return _mm512_mask_test_epi8_mask(ascii, z, z);
    }
    // The ordinals below U+0800 of width 0, a bit each (bit o % 8 of byte o / 8), and the
    // byte lanes' bit of each of their low three bits.
    static constexpr auto narrow_zero = [] {
        std::array<std::uint8_t, 256> bits{};
        for (std::int32_t o = 0; o < 0x800; ++o)
            if (lookup_width(o) == 0) bits[static_cast<std::size_t>(o / 8)] |= static_cast<std::uint8_t>(1u << (o % 8));
        return bits;
    }();
    static_assert(
        [] {
            for (std::int32_t o = 0; o < 0x800; ++o)
                if (lookup_width(o) != 0 && lookup_width(o) != 1) return false;
            return true;
        }(),
        "below U+0800 a character measures 0 or 1");
    // The lanes whose 2-byte sequence (a lead in x, its second byte in x1) is of width 0.
    static TERMCOLS_FORCE_INLINE std::uint64_t two_byte_zero(__m512i x, __m512i x1) noexcept {
        const __m512i index = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(x, 3), byte<0xF8>()),
                                              _mm512_and_si512(_mm512_srli_epi16(x1, 3), byte<0x07>()));
        const std::uint8_t* t = narrow_zero.data();
        const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(t), index, _mm512_loadu_si512(t + 64));
        const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(t + 128), index, _mm512_loadu_si512(t + 192));
        const __m512i bits = _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
        const __m512i bit = _mm512_shuffle_epi8(
            _mm512_broadcast_i32x4(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0)),
            _mm512_and_si512(x1, byte<0x07>()));
        return _mm512_test_epi8_mask(bits, bit);
    }
    // The units of well-formed characters from their leads and the two bytes after them
    // (a lead of 0 gives U+0000, of delta 0), m3 the lanes of 3 bytes or more and
    // m4 (c.four) those of 4: those of 1 to 3 bytes as they are, those of 4 bytes as the page
    // of 64 ordinals they lie in, whose width c.wide_four gets. False where one is an
    // overlong form or lies in the page of two widths.
    static TERMCOLS_FORCE_INLINE bool utf8_units(__m256i lead, __m256i second, __m256i third, __mmask32 m3,
                                                 __mmask32 m4, Utf8Chars<Units>& c) noexcept {
        c.four = m4;
        const __m512i b0 = _mm512_cvtepu8_epi16(lead), b1 = _mm512_cvtepu8_epi16(second),
                      b2 = _mm512_cvtepu8_epi16(third);
        const __m512i low1 = _mm512_and_si512(b1, word<0x3F>());
        const __m512i low2 = _mm512_or_si512(_mm512_slli_epi16(low1, 6), _mm512_and_si512(b2, word<0x3F>()));
        const __m512i two = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(b0, 6), word<0x7C0>()), low1);
        const __m512i high = _mm512_slli_epi16(b0, 12);
        c.u = _mm512_mask_mov_epi16(two, m3, _mm512_or_si512(high, low2));
        const __m512i page = _mm512_or_si512(_mm512_and_si512(high, word<0x7000>()), low2);
        c.wide_four = _mm512_mask_cmple_epu16_mask(m4, _mm512_sub_epi16(page, word<wide_lo_page>()),
                                                   word<wide_hi_page - wide_lo_page>());
        // Below U+0800 in 3 bytes, below U+10000 in 4 (its page below 0x400), or in the
        // page of two widths.
        __mmask32 bad = _mm512_mask_cmplt_epu16_mask(m3 & ~m4, c.u, word<0x800>()) |
                        _mm512_mask_cmplt_epu16_mask(m4, page, word<0x400>());
        if constexpr ((termcols::supplementary_wide.hi + 1) % 64 != 0)
            bad |= _mm512_mask_cmpeq_epi16_mask(m4, page, word<wide_hi_page>());
        return bad == 0;
    }
    // The multi characters' widths less 1 (Utf8Blocks): those of 1 to 3 bytes looked up
    // by the page search, those of 4 bytes from their page; none in a block of 2-byte
    // characters alone, whose widths utf8_block gave already.
    static TERMCOLS_FORCE_INLINE V utf8_deltas(const Utf8Chars<Units>& c) noexcept {
        if (c.multi == 0) return _mm512_setzero_si512();
        return _mm512_mask_mov_epi16(deltas(c.u), c.four, _mm512_maskz_mov_epi16(c.wide_four, word<1>()));
    }
    // Their sum, for a line: by the groups, whose latency is shorter.
    static TERMCOLS_FORCE_INLINE Offset utf8_delta_total(const Utf8Chars<Units>& c) noexcept {
        if (c.multi == 0) return 0;
        return delta_total(c.u, ~c.four) + std::popcount(c.wide_four);
    }
};

#include "kernels/kernel_end.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // TERMCOLS_HAVE_AVX512
