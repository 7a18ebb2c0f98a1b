// What the walks of kernels/generic/ ask of an instruction set's lane primitives, as
// concepts the compiler checks, and the few shared types and UTF-8 forms they use.
// kernels/kernel_begin.hpp includes this before it opens a kernel's namespace, since the
// generic headers, included inside that namespace (kernels/kernel_end.hpp), include nothing.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/portability.hpp"
#include "base/types.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"

namespace termcols::kernels {

// A block of bytes:
//   lanes, bits        bytes in a block, and bits a byte takes in a bit mask (1, or 4 on NEON)
//   load(p)            the block at p
//   zero(), or_(a, b)  the empty block, lane or
//   in_range(v, lo, span)  all ones in the lanes of lo .. lo + span (span < 128)
//   bit_mask(m)        a lane mask (all ones or zero a lane) as a bit mask
//   high_bits(v)       bit mask of the bytes of 0x80 and above
//   any_high(v)        whether there is one
//   count_lanes(acc, m)  acc plus one in each lane of the mask m
//   lane_total(acc)    the sum of acc's lanes
//   blocks_per_lane_total  how many blocks the lanes may count before they are summed
template <class B>
concept BytePrimitives = requires(const std::uint8_t* p, typename B::V v) {
    requires std::same_as<decltype(B::lanes), const int> && std::same_as<decltype(B::bits), const int>;
    requires std::same_as<decltype(B::blocks_per_lane_total), const Offset>;
    { B::load(p) } -> std::same_as<typename B::V>;
    { B::zero() } -> std::same_as<typename B::V>;
    { B::or_(v, v) } -> std::same_as<typename B::V>;
    { B::in_range(v, std::uint8_t{}, std::uint8_t{}) } -> std::same_as<typename B::V>;
    { B::bit_mask(v) } -> std::same_as<std::uint64_t>;
    { B::high_bits(v) } -> std::same_as<std::uint64_t>;
    { B::any_high(v) } -> std::same_as<bool>;
    { B::count_lanes(v, v) } -> std::same_as<typename B::V>;
    { B::lane_total(v) } -> std::convertible_to<Offset>;
};

// A block of 16-bit lanes of units:
//   lanes              lanes in a block
//   load16(p)          lanes units from p
//   load32(p), as_units(r)  lanes code points from p (a Raw), and each as a 16-bit lane,
//                      those above U+FFFF as U+FFFF (of width 1, as they are but for one range)
//   supplementary_wide(r)  all ones in the lanes of the range of width 2 above U+FFFF, in
//                      the order as_units gives
//   supplementary(r)   all ones in the lanes above U+FFFF, in that order
//   splat(k), zero()   k in every lane, 0 in every lane
//   tail_mask16(k), tail_mask32(k)  all ones in the last k lanes (1 <= k < lanes), in
//                      the order load16 and as_units give
//   and_, add, sub     lane arithmetic
//   sum(v)             the signed sum of the lanes
// and the width of each lane less 1 by one of two means, UnitRangeTests or UnitLookup.
template <class U>
concept UnitPrimitives = requires(const std::uint16_t* p16, const std::uint32_t* p32, typename U::V v,
                                  typename U::Raw r, Offset n) {
    requires std::same_as<decltype(U::lanes), const int>;
    { U::load16(p16) } -> std::same_as<typename U::V>;
    { U::load32(p32) } -> std::same_as<typename U::Raw>;
    { U::as_units(r) } -> std::same_as<typename U::V>;
    { U::supplementary_wide(r) } -> std::same_as<typename U::V>;
    { U::supplementary(r) } -> std::same_as<typename U::V>;
    { U::splat(1) } -> std::same_as<typename U::V>;
    { U::zero() } -> std::same_as<typename U::V>;
    { U::tail_mask16(n) } -> std::same_as<typename U::V>;
    { U::tail_mask32(n) } -> std::same_as<typename U::V>;
    { U::and_(v, v) } -> std::same_as<typename U::V>;
    { U::add(v, v) } -> std::same_as<typename U::V>;
    { U::sub(v, v) } -> std::same_as<typename U::V>;
    { U::sum(v) } -> std::convertible_to<Offset>;
};

// The Units of a kernel that has no unit lanes: units of 2 and 4 bytes go to its
// kernel of shorter blocks.
struct NoUnitLanes {};

// Where a block's units lie against the bound below which the table has only its few
// zero-width rows: all at or below it, all above, or both.
enum class UnitSpread { below, above, both };

// Widths by the ranges of the table, every range a test on every lane:
//   above(v, k), spread(v, k)  whether a lane is above k; whether none, every or some are
//   in_range<ranges, i>(v)     all ones in the lanes inside the range
template <class U>
concept UnitRangeTests = UnitPrimitives<U> && requires(typename U::V v, std::int32_t k) {
    { U::above(v, k) } -> std::same_as<bool>;
    { U::spread(v, k) } -> std::same_as<UnitSpread>;
};

// Widths looked up: deltas(v) is each lane's width less 1 (unit_pages in chars/width.hpp).
template <class U>
concept UnitLookup = UnitPrimitives<U> && requires(typename U::V v) {
    { U::deltas(v) } -> std::same_as<typename U::V>;
};

// A block of UTF-8's characters, as utf8_block gives them: the lanes of their leads
// (those before lead_end), of the leads of one byte among them, of the leads of the
// characters whose units are u's lanes in their order (multi), and of the other leads of
// width 0 (zero); four, the lanes of u whose characters take 4 bytes (u holds their page
// of 64), and wide_four those of width 2; tail, the bytes from lead_end on that continue
// the block's last character, into the next block too. The kernel's utf8_deltas(c) gives
// the multi characters' widths less 1, in u's lanes, and utf8_delta_total(c) their sum.
template <class U>
struct Utf8Chars {
    typename U::V u;
    std::uint32_t four, wide_four;
    std::uint64_t lead, ascii, multi, zero;
    Offset tail;
};

// The lanes of one block's deltas as bit masks: wide_lanes(d) and zero_lanes(d), the
// bits of the lanes of width 2 and 0 (delta 1 and -1).
template <class U>
concept UnitLaneMasks = UnitLookup<U> && requires(typename U::V d) {
    { U::wide_lanes(d) } -> std::same_as<std::uint32_t>;
    { U::zero_lanes(d) } -> std::same_as<std::uint32_t>;
};

// A block of 16-bit units' deltas summed by a path of short latency, for lines:
// delta_total(v), the sum of the lanes' widths less 1, and delta_total(v, w), the same
// of two blocks.
template <class U>
concept UnitDeltaTotals = UnitLookup<U> && requires(typename U::V v) {
    { U::delta_total(v) } -> std::same_as<Offset>;
    { U::delta_total(v, v) } -> std::same_as<Offset>;
};

// Blocks of UTF-8 turned into units where the kernel compresses bytes:
// utf8_block(p, readable, lead_end, carry, c) gives in c the characters whose lead lies
// among the first lead_end (0 < lead_end <= 64) of the 64 bytes from p, of which readable
// may be read (readable >= lead_end); carry holds the bits of the block's first bytes that
// continue a character of the block before, and gets those of the next block. False, with
// nothing changed, where one of them is not a sequence of 1 to 4 bytes that decode_utf8
// takes whole, or lies in the one page of 64 ordinals above U+FFFF of two widths.
// For the column search: the lane masks, and deposit(bits, mask), the low bits of bits
// moved in order to the set bits of mask (those in d's order to their leads' lanes).
template <class U>
concept Utf8Blocks = UnitLaneMasks<U> &&
    requires(const std::uint8_t* p, Offset n, std::uint64_t& carry, Utf8Chars<U>& c, std::uint64_t m) {
    { U::utf8_block(p, n, n, carry, c) } -> std::same_as<bool>;
    { U::utf8_deltas(c) } -> std::same_as<typename U::V>;
    { U::utf8_delta_total(c) } -> std::same_as<Offset>;
    { U::deposit(m, m) } -> std::same_as<std::uint64_t>;
};

// Loads that stop at a text's end, for texts shorter than a block: the first n lanes
// (0 < n <= lanes) from p, the others 0 (U+0000, of width 1, so its delta is 0).
template <class U>
concept UnitFirstLoads = requires(const std::uint16_t* p16, const std::uint32_t* p32, Offset n) {
    { U::load16_first(p16, n) } -> std::same_as<typename U::V>;
    { U::load32_first(p32, n) } -> std::same_as<typename U::Raw>;
};
// The zero-width ranges' bounds read from memory (lane_constants.hpp), where a short
// text would otherwise build each in a register: in_zero_range<i>(v) is in_range(v, lo,
// hi - lo) for the range i of byte_zero_ranges.
template <class B>
concept ByteZeroRanges = requires(typename B::V v) {
    { B::template in_zero_range<0>(v) } -> std::same_as<typename B::V>;
};
// Compares that give bit masks: zero_range_bits<i>(v) is bit_mask(in_range(v, lo, hi - lo))
// for the range i of byte_zero_ranges.
template <class B>
concept ByteRangeBits = requires(typename B::V v) {
    { B::template zero_range_bits<0>(v) } -> std::same_as<std::uint64_t>;
};
// The same for bytes: the first n (0 < n <= lanes) from p, the others 0.
template <class B>
concept ByteFirstLoads = requires(const std::uint8_t* p, Offset n) {
    { B::load_first(p, n) } -> std::same_as<typename B::V>;
};

// Bytes that name narrower blocks, B::AsciiTest, for the UTF-8 walk's test of where
// ASCII ends between other characters: on a line such a stretch is short, and the
// narrower test costs less than the wider saves. Long ASCII runs stay on B's blocks.
template <class B>
concept NarrowAsciiTest = BytePrimitives<typename B::AsciiTest> && B::AsciiTest::lanes < B::lanes;
template <class B>
struct AsciiTestOf {
    using type = B;
};
template <NarrowAsciiTest B>
struct AsciiTestOf<B> {
    using type = typename B::AsciiTest;
};

// What a kernel that gathers runs of 3-byte characters adds to its unit primitives:
// three_units(p, v) reads the 16 (lanes) characters from p (3 * lanes bytes) into v as
// units, in the lane order that last_three_chars(k), all ones in the lanes of the last
// k characters, gives, or false where one is not a 3-byte sequence that decode_utf8
// takes whole.
template <class U>
concept ThreeByteGather = UnitPrimitives<U> && requires(const std::uint8_t* p, typename U::V& v, Offset k) {
    { U::three_units(p, v) } -> std::same_as<bool>;
    { U::last_three_chars(k) } -> std::same_as<typename U::V>;
};

// A well-formed sequence of one length: the lead's form and the continuation bits
// under one mask, the ordinal without branches, and the bits of which one must be set
// for it not to be overlong (a 2-byte form's lead's 0x1E; a 3-byte one's lead's 0x0F
// or its second byte's 0x20; a 4-byte one's lead's 0x07 or its second byte's 0x30).
// Exactly the sequences that decode_utf8 accepts at that length.
template <int length>
struct Utf8Form;

template <>
struct Utf8Form<2> {
    static constexpr std::uint32_t mask = 0xC0E0, form = 0x80C0, smallest = 0x80, not_overlong = 0x1E;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept { return (w & 0x1F) << 6 | (w >> 8 & 0x3F); }
};

template <>
struct Utf8Form<3> {
    static constexpr std::uint32_t mask = 0xC0C0F0, form = 0x8080E0, smallest = 0x800, not_overlong = 0x200F;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept {
        return (w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F);
    }
};

template <>
struct Utf8Form<4> {
    static constexpr std::uint32_t mask = 0xC0C0C0F8, form = 0x808080F0, smallest = 0x10000, not_overlong = 0x3007;
    static constexpr std::uint32_t ordinal(std::uint32_t w) noexcept {
        return (w & 0x07) << 18 | (w & 0x3F00) << 4 | (w >> 10 & 0xFC0) | (w >> 24 & 0x3F);
    }
};

// Whether the low bytes of w are a sequence of this length that decode_utf8 takes whole.
template <int length>
constexpr bool is_utf8_form(std::uint32_t w) noexcept {
    return (w & Utf8Form<length>::mask) == Utf8Form<length>::form && (w & Utf8Form<length>::not_overlong) != 0;
}

// The width of the 3-byte sequence in the low 24 bits of w (its form tested already),
// from the lead's and the second byte's low bits and the third byte's.
TERMCOLS_FORCE_INLINE int three_byte_width(std::uint32_t w) noexcept {
    const std::uint32_t block = (w & 0x0F) << 6 | (w >> 8 & 0x3F);
    return bmp_index_64.widths[bmp_index_64.start[block] + (w >> 16 & 0x3F)];
}

// The lowest `count` bits of a mask (0 <= count <= 64), with no shift by 64.
constexpr std::uint64_t low_bits(int count) noexcept { return count == 0 ? 0 : ~std::uint64_t{0} >> (64 - count); }
static_assert(low_bits(0) == 0 && low_bits(1) == 1 && low_bits(63) == ~std::uint64_t{0} >> 1 &&
              low_bits(64) == ~std::uint64_t{0});

inline constexpr int replacement_width = lookup_width(static_cast<std::int32_t>(replacement_ordinal));

// A 16-bit lane holds -32767..32767: lanes that move by one at most a block are summed
// into the total before then.
inline constexpr Offset blocks_per_sum = 32767;

// The rounds of at most per_round blocks (the blocks lanes may count before they are
// summed; PTRDIFF_MAX where they never fill) that `blocks` blocks make, as a range:
// for (const Offset run : Rounds<per_round>{blocks}) takes run blocks a round; a break
// ends the rounds. A loop, not a callback, so that the compilers keep each round inline.
template <Offset per_round>
struct Rounds {
    Offset blocks;
    struct Round {
        Offset left, run;  // blocks left, this round's share of them
        constexpr Offset operator*() const noexcept { return run; }
        constexpr Round& operator++() noexcept {
            left -= run;
            run = left < per_round ? left : per_round;
            return *this;
        }
        // Compared only with end(): whether blocks are left.
        constexpr bool operator!=(const Round& other) const noexcept { return left > other.left; }
    };
    constexpr Round begin() const noexcept { return {blocks, blocks < per_round ? blocks : per_round}; }
    constexpr Round end() const noexcept { return {0, 0}; }
};

}  // namespace termcols::kernels
