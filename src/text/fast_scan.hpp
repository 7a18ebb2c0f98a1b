// Blocks of units classified at once: the facts about width_table that let a whole
// block be measured without a lookup per unit, derived here at compile time, and the
// SSE2 / 64-bit word primitives that test them. Standard headers only (and SSE2 where
// the target has it).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

#include "chars/width.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace termcols::fast {

// Calls f(std::integral_constant<std::size_t, I>{}) for I = 0..N-1, unrolled, so that
// each range's bounds are constants of the code.
template <std::size_t N, class F>
constexpr void for_each_index(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) { (f(std::integral_constant<std::size_t, I>{}), ...); }(
        std::make_index_sequence<N>{});
}

struct OrdRange {
    std::int32_t lo, hi;  // inclusive
    int width;
};

namespace detail {

// Every width in 0..low_plane_bound is 0 or 1: the bound of the last row before the
// first row of width 2.
constexpr std::int32_t find_low_plane_bound() {
    std::int32_t bound = -1;
    for (const WidthRow& row : width_table) {
        if (row.width == 2) break;
        bound = row.bound;
    }
    return bound;
}

// The rows of width_table with shift-out and shift-in (which lookup_width_linear
// answers before the table) split out as rows of their own. Neighbours may share a
// width; lo..hi of each row has one width throughout.
inline constexpr std::int32_t shift_out = 14, shift_in = 15;
struct RowList {
    std::array<OrdRange, width_table.size() + 2> rows{};
    std::size_t count = 0;
};

constexpr RowList build_rows() {
    RowList list{};
    std::int32_t lo = 0;
    for (const WidthRow& row : width_table) {
        if (lo <= shift_out && shift_in <= row.bound) {
            if (lo < shift_out) list.rows[list.count++] = {lo, shift_out - 1, row.width};
            list.rows[list.count++] = {shift_out, shift_in, 0};
            lo = shift_in + 1;
        }
        list.rows[list.count++] = {lo, row.bound, row.width};
        lo = row.bound + 1;
    }
    return list;
}

inline constexpr RowList row_list = build_rows();

// The zero-width rows inside 0..limit.
template <std::size_t N>
struct ZeroRanges {
    std::array<OrdRange, N> ranges{};
    std::size_t count = 0;
};

constexpr std::size_t count_zero_rows(std::int32_t limit) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < row_list.count; ++i)
        if (row_list.rows[i].width == 0 && row_list.rows[i].lo <= limit) ++n;
    return n;
}

template <std::size_t N>
constexpr std::array<OrdRange, N> zero_rows_below(std::int32_t limit) {
    std::array<OrdRange, N> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < row_list.count; ++i)
        if (row_list.rows[i].width == 0 && row_list.rows[i].lo <= limit) out[n++] = row_list.rows[i];
    return out;
}

}  // namespace detail

inline constexpr std::int32_t low_plane_bound = detail::find_low_plane_bound();
inline constexpr std::span<const OrdRange> rows{detail::row_list.rows.data(), detail::row_list.count};

// Zero-width ranges of the low plane, and of byte values (0..255).
inline constexpr auto low_zero_ranges =
    detail::zero_rows_below<detail::count_zero_rows(low_plane_bound)>(low_plane_bound);
inline constexpr auto byte_zero_ranges = detail::zero_rows_below<detail::count_zero_rows(255)>(255);

namespace detail {

constexpr bool rows_agree_with_table() {
    std::int32_t expect_lo = 0;
    for (const OrdRange& row : rows) {
        if (row.lo != expect_lo || row.hi < row.lo) return false;
        for (std::int32_t ord : {row.lo, row.hi, row.lo + (row.hi - row.lo) / 2})
            if (lookup_width_linear(ord) != row.width) return false;
        expect_lo = row.hi + 1;
    }
    return expect_lo == width_table.back().bound + 1;
}
static_assert(rows_agree_with_table(), "rows must tile 0..U+10FFFD with the widths of width_table");

constexpr bool low_plane_is_narrow() {
    for (std::int32_t ord = 0; ord <= low_plane_bound; ++ord) {
        int zero = 0;
        for (const OrdRange& r : low_zero_ranges) zero |= ord >= r.lo && ord <= r.hi;
        if (lookup_width_linear(ord) != 1 - zero) return false;
    }
    return lookup_width_linear(low_plane_bound + 1) == 2;
}
static_assert(low_plane_is_narrow(), "below low_plane_bound a unit is 1 column unless in a zero range");

constexpr bool bytes_are_narrow() {
    for (const OrdRange& r : byte_zero_ranges)
        if (r.hi > 255 || r.hi - r.lo >= 128) return false;  // the word test needs spans below 128
    return true;
}
static_assert(bytes_are_narrow() && low_plane_bound >= 255, "byte values measure 0 or 1, zero ranges within a byte");

}  // namespace detail

// The row that holds ord (0 <= ord <= U+10FFFD; past it, the last row's width holds).
inline OrdRange row_of(std::uint32_t ord) noexcept {
    std::size_t lo = 0, hi = rows.size() - 1;
    if (ord > static_cast<std::uint32_t>(rows[hi].hi)) return {rows[hi].hi + 1, 0x7FFFFFFF, width_past_table};
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (static_cast<std::uint32_t>(rows[mid].hi) < ord) lo = mid + 1; else hi = mid;
    }
    return rows[lo];
}

// --- bytes: 16 at a time with SSE2, else 8 in a 64-bit word -------------------

// Bit i of each mask describes byte i of a chunk.
struct ByteMasks {
    std::uint32_t high;  // byte >= 0x80
    std::uint32_t zero;  // byte value of width 0 (as a code point 0..255)
};

#if defined(__SSE2__)
inline constexpr std::ptrdiff_t byte_chunk = 16;

inline __m128i zero_width_bytes(__m128i x) noexcept {
    __m128i m = _mm_setzero_si128();
    for_each_index<byte_zero_ranges.size()>([&](auto i) {
        constexpr OrdRange r = byte_zero_ranges[i];
        // x - lo <= hi - lo, unsigned: the minimum leaves such a byte unchanged.
        const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(r.lo)));
        m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(r.hi - r.lo))), d));
    });
    return m;
}

inline ByteMasks classify_bytes(const std::uint8_t* p) noexcept {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return {static_cast<std::uint32_t>(_mm_movemask_epi8(x)),
            static_cast<std::uint32_t>(_mm_movemask_epi8(zero_width_bytes(x)))};
}

// Zero-width bytes among n bytes, 16 at a time; leaves n % 16 bytes uncounted.
inline std::ptrdiff_t count_zero_width_bytes(const std::uint8_t* p, std::ptrdiff_t n) noexcept {
    std::ptrdiff_t zeros = 0;
    std::ptrdiff_t blocks = n / 16;
    while (blocks > 0) {
        // A byte lane counts to 255 at most before it is summed.
        const std::ptrdiff_t run = blocks < 255 ? blocks : 255;
        __m128i acc = _mm_setzero_si128();
        for (std::ptrdiff_t b = 0; b < run; ++b, p += 16)
            acc = _mm_sub_epi8(acc, zero_width_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        const __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        zeros += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
        blocks -= run;
    }
    return zeros;
}

// Width of the whole ASCII chunks from p on, at most n bytes; taken gets the bytes
// measured, a multiple of 16 that stops before the first chunk with a byte >= 0x80.
inline std::ptrdiff_t ascii_chunks_width(const std::uint8_t* p, std::ptrdiff_t n, std::ptrdiff_t& taken) noexcept {
    const std::uint8_t* const first = p;
    std::ptrdiff_t zeros = 0;
    bool more = true;
    while (more && n >= 16) {
        __m128i acc = _mm_setzero_si128();
        for (int b = 0; b < 255 && n >= 16; ++b, p += 16, n -= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(x) != 0) {
                more = false;
                break;
            }
            acc = _mm_sub_epi8(acc, zero_width_bytes(x));
        }
        const __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        zeros += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    }
    taken = p - first;
    return taken - zeros;
}
#else
inline constexpr std::ptrdiff_t byte_chunk = 8;

namespace word {
inline constexpr std::uint64_t ones = 0x0101010101010101u, high = 0x8080808080808080u, low = 0x7F7F7F7F7F7F7F7Fu;

inline std::uint64_t load(const std::uint8_t* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;  // byte i of the text in bits 8i..8i+7
}
// Bytewise x - y, no borrow between bytes.
constexpr std::uint64_t sub_bytes(std::uint64_t x, std::uint64_t y) noexcept {
    return ((x | high) - (y & low)) ^ ((x ^ ~y) & high);
}
// High bit of each byte set where the byte is <= k (k < 128).
constexpr std::uint64_t bytes_at_most(std::uint64_t t, std::uint64_t k) noexcept {
    return ~(((t & low) + (low - k * ones)) | t) & high;
}
constexpr std::uint64_t zero_width(std::uint64_t x) noexcept {
    std::uint64_t m = 0;
    for_each_index<byte_zero_ranges.size()>([&](auto i) {
        constexpr OrdRange r = byte_zero_ranges[i];
        m |= bytes_at_most(sub_bytes(x, static_cast<std::uint64_t>(r.lo) * ones), static_cast<std::uint64_t>(r.hi - r.lo));
    });
    return m;
}
// The high bit of byte i to bit i.
constexpr std::uint32_t pack(std::uint64_t m) noexcept {
    return static_cast<std::uint32_t>(((m >> 7) * 0x0102040810204080u) >> 56);
}
}  // namespace word

inline ByteMasks classify_bytes(const std::uint8_t* p) noexcept {
    const std::uint64_t x = word::load(p);
    return {word::pack(x & word::high), word::pack(word::zero_width(x))};
}

inline std::ptrdiff_t count_zero_width_bytes(const std::uint8_t* p, std::ptrdiff_t n) noexcept {
    std::ptrdiff_t zeros = 0;
    for (; n >= 8; n -= 8, p += 8) zeros += std::popcount(word::zero_width(word::load(p)));
    return zeros;
}

inline std::ptrdiff_t ascii_chunks_width(const std::uint8_t* p, std::ptrdiff_t n, std::ptrdiff_t& taken) noexcept {
    std::ptrdiff_t width = 0;
    taken = 0;
    for (; n - taken >= 8; taken += 8) {
        const std::uint64_t x = word::load(p + taken);
        if (x & word::high) break;
        width += 8 - std::popcount(word::zero_width(x));
    }
    return width;
}
#endif

// --- 16- and 32-bit units: 8 at a time -----------------------------------------

inline constexpr std::ptrdiff_t unit_chunk = 8;

// Bit i set where unit i of the 8 is above bound.
template <class Unit>
inline std::uint32_t units_above(const Unit* p, std::uint32_t bound) noexcept {
    std::uint32_t m = 0;
    for (int i = 0; i < 8; ++i) m |= static_cast<std::uint32_t>(p[i] > bound) << i;
    return m;
}

// Bit i set where unit i lies outside lo..hi.
template <class Unit>
inline std::uint32_t units_outside(const Unit* p, std::uint32_t lo, std::uint32_t hi) noexcept {
    std::uint32_t m = 0;
    for (int i = 0; i < 8; ++i) m |= static_cast<std::uint32_t>(static_cast<std::uint32_t>(p[i]) - lo > hi - lo) << i;
    return m;
}

// Bit i set where unit i lies in a zero range of the low plane.
template <class Unit>
inline std::uint32_t units_zero_low(const Unit* p) noexcept {
    std::uint32_t m = 0;
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t u = p[i];
        bool zero = false;
        for_each_index<low_zero_ranges.size()>([&](auto k) {
            constexpr OrdRange r = low_zero_ranges[k];
            zero |= u - static_cast<std::uint32_t>(r.lo) <= static_cast<std::uint32_t>(r.hi - r.lo);
        });
        m |= static_cast<std::uint32_t>(zero) << i;
    }
    return m;
}

#if defined(__SSE2__)
namespace sse {
// 8 lanes of 16 bits, compared as signed after the sign bit is flipped.
inline __m128i load8(const std::uint16_t* p) noexcept {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16(-0x8000));
}
inline __m128i bias16(std::uint32_t v) noexcept { return _mm_set1_epi16(static_cast<short>(v ^ 0x8000)); }
inline std::uint32_t mask16(__m128i m) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(m, m))) & 0xFF;
}
// Code points stay below 2^31, so 32-bit lanes compare signed as they are.
inline std::uint32_t mask32(__m128i a, __m128i b) noexcept {
    const __m128i m = _mm_packs_epi32(a, b);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(m, m))) & 0xFF;
}
inline __m128i load4(const std::uint32_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
}  // namespace sse

template <>
inline std::uint32_t units_above<std::uint16_t>(const std::uint16_t* p, std::uint32_t bound) noexcept {
    return sse::mask16(_mm_cmpgt_epi16(sse::load8(p), sse::bias16(bound)));
}
template <>
inline std::uint32_t units_above<std::uint32_t>(const std::uint32_t* p, std::uint32_t bound) noexcept {
    const __m128i b = _mm_set1_epi32(static_cast<int>(bound));
    return sse::mask32(_mm_cmpgt_epi32(sse::load4(p), b), _mm_cmpgt_epi32(sse::load4(p + 4), b));
}

template <>
inline std::uint32_t units_zero_low<std::uint16_t>(const std::uint16_t* p) noexcept {
    const __m128i x = sse::load8(p);
    __m128i m = _mm_setzero_si128();
    for_each_index<low_zero_ranges.size()>([&](auto i) {
        constexpr OrdRange r = low_zero_ranges[i];
        // lo - 1 < x < hi + 1
        m = _mm_or_si128(m, _mm_and_si128(_mm_cmpgt_epi16(x, sse::bias16(r.lo - 1)),
                                          _mm_cmplt_epi16(x, sse::bias16(r.hi + 1))));
    });
    return sse::mask16(m);
}
template <>
inline std::uint32_t units_zero_low<std::uint32_t>(const std::uint32_t* p) noexcept {
    const __m128i a = sse::load4(p), b = sse::load4(p + 4);
    __m128i ma = _mm_setzero_si128(), mb = _mm_setzero_si128();
    for_each_index<low_zero_ranges.size()>([&](auto i) {
        constexpr OrdRange r = low_zero_ranges[i];
        const __m128i l = _mm_set1_epi32(r.lo - 1), h = _mm_set1_epi32(r.hi + 1);
        ma = _mm_or_si128(ma, _mm_and_si128(_mm_cmpgt_epi32(a, l), _mm_cmplt_epi32(a, h)));
        mb = _mm_or_si128(mb, _mm_and_si128(_mm_cmpgt_epi32(b, l), _mm_cmplt_epi32(b, h)));
    });
    return sse::mask32(ma, mb);
}
#endif

// Bits set in m; zero-width units are rare, so the common mask costs one test.
// Baseline x86-64 has no popcount instruction, and the library call costs more than
// these few operations.
inline int count_bits(std::uint32_t m) noexcept {
#if defined(__x86_64__) && !defined(__POPCNT__)
    if (m == 0) return 0;
    m = m - ((m >> 1) & 0x55555555u);
    m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
    m = (m + (m >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int>((m * 0x01010101u) >> 24);
#else
    return std::popcount(m);
#endif
}

// Width of the whole chunks from p on, at most n units, that lie in the low plane;
// taken gets the units measured, a multiple of 8 that stops before the first chunk
// with a unit above low_plane_bound. With SSE2 the narrow units are counted in the
// lanes and summed once at the end of the run.
template <class Unit>
inline std::ptrdiff_t low_plane_chunks_width(const Unit* p, std::ptrdiff_t n, std::ptrdiff_t& taken) noexcept {
    std::ptrdiff_t width = 0;
    taken = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Unit) == 2) {
        // Sign-flipped lanes: x - lo is then (x - lo) sign-flipped, so one signed
        // compare tests it unsigned against hi - lo.
        const __m128i bound = sse::bias16(static_cast<std::uint32_t>(low_plane_bound));
        while (n - taken >= unit_chunk) {
            __m128i acc = _mm_setzero_si128();  // 16-bit lanes: summed before 32767 chunks
            for (int b = 0; b < 32767 && n - taken >= unit_chunk; ++b, taken += unit_chunk) {
                const __m128i x = sse::load8(reinterpret_cast<const std::uint16_t*>(p) + taken);
                if (_mm_movemask_epi8(_mm_cmpgt_epi16(x, bound)) != 0) {
                    n = taken;  // ends the run
                    break;
                }
                __m128i narrow = _mm_set1_epi16(-1);
                for_each_index<low_zero_ranges.size()>([&](auto i) {
                    constexpr OrdRange r = low_zero_ranges[i];
                    const __m128i d = _mm_sub_epi16(x, _mm_set1_epi16(static_cast<short>(r.lo)));
                    narrow = _mm_and_si128(narrow, _mm_cmpgt_epi16(d, sse::bias16(static_cast<std::uint32_t>(r.hi - r.lo))));
                });
                acc = _mm_sub_epi16(acc, narrow);
            }
            __m128i s = _mm_madd_epi16(acc, _mm_set1_epi16(1));
            s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
            s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
            width += _mm_cvtsi128_si32(s);
        }
        return width;
    } else {
        // Code points stay below 2^31: flipping the sign bit keeps them apart.
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i bound = _mm_set1_epi32(low_plane_bound);
        __m128i acc = _mm_setzero_si128();  // 32-bit lanes: no text is long enough to fill one
        for (; n - taken >= unit_chunk; taken += unit_chunk) {
            const __m128i a = sse::load4(reinterpret_cast<const std::uint32_t*>(p) + taken);
            const __m128i b = sse::load4(reinterpret_cast<const std::uint32_t*>(p) + taken + 4);
            if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(a, bound), _mm_cmpgt_epi32(b, bound))) != 0) break;
            const __m128i fa = _mm_xor_si128(a, flip), fb = _mm_xor_si128(b, flip);
            __m128i na = _mm_set1_epi32(-1), nb = na;
            for_each_index<low_zero_ranges.size()>([&](auto i) {
                constexpr OrdRange r = low_zero_ranges[i];
                const __m128i lo = _mm_set1_epi32(r.lo);
                const __m128i k = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(r.hi - r.lo) ^ 0x80000000u));
                na = _mm_and_si128(na, _mm_cmpgt_epi32(_mm_sub_epi32(fa, lo), k));
                nb = _mm_and_si128(nb, _mm_cmpgt_epi32(_mm_sub_epi32(fb, lo), k));
            });
            acc = _mm_sub_epi32(acc, _mm_add_epi32(na, nb));
        }
        acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
        acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
        return width + _mm_cvtsi128_si32(acc);
    }
#else
    for (; n - taken >= unit_chunk; taken += unit_chunk) {
        if (units_above(p + taken, static_cast<std::uint32_t>(low_plane_bound)) != 0) break;
        width += unit_chunk - count_bits(units_zero_low(p + taken));
    }
    return width;
#endif
}

#if defined(__GNUC__)
#define TERMCOLS_FLATTEN [[gnu::flatten]]  // the decoder inlined into the walk
#else
#define TERMCOLS_FLATTEN
#endif

// The row a walk is in, with its bounds ready to test 8 units against. Set again only
// when the text leaves the row, so the bounds stay in registers through a run.
template <class Unit>
struct RowRun {
    OrdRange row;
#if defined(__SSE2__)
    __m128i lo, hi;  // 16-bit lanes: sign-flipped, as sse::load8 gives the units
#endif

    explicit RowRun(std::uint32_t ord) noexcept { set(row_of(ord)); }

    void set(const OrdRange& r) noexcept {
        row = r;
#if defined(__SSE2__)
        if constexpr (sizeof(Unit) == 2) {
            // A row may run past U+FFFF; no 16-bit unit does.
            lo = sse::bias16(static_cast<std::uint32_t>(r.lo));
            hi = sse::bias16(r.hi > 0xFFFF ? 0xFFFFu : static_cast<std::uint32_t>(r.hi));
        } else {
            lo = _mm_set1_epi32(r.lo);
            hi = _mm_set1_epi32(r.hi);
        }
#endif
    }

    bool holds(const Unit* p) const noexcept {
#if defined(__SSE2__)
        if constexpr (sizeof(Unit) == 2) {
            const __m128i x = sse::load8(p);
            return _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi16(x, lo), _mm_cmpgt_epi16(x, hi))) == 0;
        } else {
            const __m128i a = sse::load4(p), b = sse::load4(p + 4);
            return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(a, lo), _mm_cmpgt_epi32(a, hi)),
                                                  _mm_or_si128(_mm_cmplt_epi32(b, lo), _mm_cmpgt_epi32(b, hi)))) == 0;
        }
#else
        return units_outside(p, static_cast<std::uint32_t>(row.lo), static_cast<std::uint32_t>(row.hi)) == 0;
#endif
    }
};

// Width of 8 units taken at once, or -1 when they need a lookup each; then the run
// moves to the row of the chunk's last unit. A row inside the low plane is covered by
// the low-plane test, so that test alone decides there.
template <class Unit>
inline int chunk_width(const Unit* p, RowRun<Unit>& run) noexcept {
    if (run.row.hi > low_plane_bound && run.holds(p)) return 8 * run.row.width;
    if (units_above(p, static_cast<std::uint32_t>(low_plane_bound)) == 0)
        return 8 - count_bits(units_zero_low(p));
    run.set(row_of(p[7]));
    return -1;
}

// --- UTF-8: runs of 2- or 3-byte characters -------------------------------------

// A well-formed sequence of one length, tested and joined from one little-endian
// 4-byte load: the lead's form and the continuation bits under one mask, the ordinal
// without branches. Exactly the sequences that decode_utf8 accepts at that length.
template <int length>
struct Utf8Form;

template <>
struct Utf8Form<2> {
    static constexpr std::uint32_t mask = 0xC0E0, form = 0x80C0, smallest = 0x80;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept { return (w & 0x1F) << 6 | (w >> 8 & 0x3F); }
};

template <>
struct Utf8Form<3> {
    static constexpr std::uint32_t mask = 0xC0C0F0, form = 0x8080E0, smallest = 0x800;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept {
        return (w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F);
    }
};

inline std::uint32_t load_le32(const std::uint8_t* p) noexcept {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
    return w;
}

// Width of the characters of one length from pos on, while they start before end;
// pos moves past them. Stops where fewer than 4 bytes of the text remain, so the load
// never leaves the text; decode_utf8 takes what is left.
template <int length>
inline Offset utf8_run_width(const std::uint8_t* text, Offset count, Offset end, Offset& pos) noexcept {
    using Form = Utf8Form<length>;
    Offset sum = 0, p = pos;
    const Offset last = end < count - 3 ? end : count - 3;
    while (p < last) {
        const std::uint32_t w = load_le32(text + p);
        if ((w & Form::mask) != Form::form) break;
        const std::uint32_t ord = Form::ordinal(w);
        if (ord < Form::smallest) break;
        sum += lookup_width(static_cast<std::int32_t>(ord));
        p += length;
    }
    pos = p;
    return sum;
}

}  // namespace termcols::fast
