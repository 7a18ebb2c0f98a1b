// Column width of one ordinal: the 38-row width table, its plain search, and every
// structure derived from the rows at compile time (the block indexes, the flat table
// of the low ordinals, the ranges of width 0 and 2, the rule above U+FFFF), each
// built once here and checked against the plain search. Standard headers only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace termcols {

struct WidthRow {
    std::int32_t bound;  // last ordinal of the row, inclusive
    std::int32_t width;  // 0, 1 or 2 columns
};

// The single source of every width. A row runs from the previous bound + 1 to its
// own bound; the first row also takes every negative ordinal.
inline constexpr std::array<WidthRow, 38> width_table = {{
    {126, 1},   {159, 0},   {687, 1},   {710, 0},    {711, 1},    {727, 0},     {733, 1},   {879, 0},
    {1154, 1},  {1161, 0},  {4347, 1},  {4447, 2},   {7467, 1},   {7521, 0},    {8369, 1},  {8426, 0},
    {9000, 1},  {9002, 2},  {11021, 1}, {12350, 2},  {12351, 1},  {12438, 2},   {12442, 0}, {19893, 2},
    {19967, 1}, {55203, 2}, {63743, 1}, {64106, 2},  {65039, 1},  {65059, 0},   {65131, 2}, {65279, 1},
    {65376, 2}, {65500, 1}, {65510, 2}, {120831, 1}, {262141, 2}, {1114109, 1},
}};

// Ordinals past the last bound measure 1.
inline constexpr int width_past_table = 1;

// Shift-out and shift-in measure 0 although their row measures 1: the one exception
// to the rows, a stretch of its own.
inline constexpr std::int32_t zero_width_controls_first = 14, zero_width_controls_last = 15;

constexpr bool is_zero_width_control(std::int32_t ord) noexcept {
    return ord >= zero_width_controls_first && ord <= zero_width_controls_last;
}

// The reference answer: the zero-width controls, then the first row whose bound
// reaches the ordinal. Every faster lookup must agree with this one.
constexpr int lookup_width_linear(std::int32_t ord) noexcept {
    if (is_zero_width_control(ord)) return 0;
    for (const WidthRow& row : width_table)
        if (ord <= row.bound) return row.width;
    return width_past_table;
}

namespace detail {

constexpr bool table_is_well_formed() {
    std::int32_t previous_bound = -1;
    int previous_width = -1;
    for (const WidthRow& row : width_table) {
        if (row.bound <= previous_bound) return false;  // strictly ascending
        if (row.width < 0 || row.width > 2) return false;
        if (row.width == previous_width) return false;  // neighbours differ
        previous_bound = row.bound;
        previous_width = row.width;
    }
    return previous_bound == 1114109;
}
static_assert(table_is_well_formed(),
              "width_table: ascending bounds, widths 0-2, neighbours differ, last bound U+10FFFD");
static_assert(width_table[0].width == 1, "the first row (and so every negative ordinal) measures 1");
static_assert(width_table[0].bound >= zero_width_controls_last && width_table[0].width != 0,
              "the zero-width controls lie inside the first row, which measures otherwise");

// The widths of ascending ordinals as the plain search gives them, one pass over the
// rows however many ordinals are asked: the builders below stay far inside the
// compilers' default limits on constant evaluation.
struct RowCursor {
    std::size_t row = 0;
    constexpr int width_at(std::int32_t ord) noexcept {
        while (row < width_table.size() && ord > width_table[row].bound) ++row;
        if (is_zero_width_control(ord)) return 0;
        return row < width_table.size() ? width_table[row].width : width_past_table;
    }
};

}  // namespace detail

// Ordinals 0 .. limit - 1 in blocks of 2^bits. A block of one width shares one of three
// uniform blocks (widths 0, 1, 2, in that order); each other block gets its own widths.
// The width of ord is widths[start[ord >> bits] + (ord & (block_size - 1))].
template <int Bits, std::int32_t Limit, std::size_t Distinct>
struct BlockIndex {
    static constexpr int bits = Bits;
    static constexpr std::int32_t block_size = std::int32_t{1} << Bits, limit = Limit;
    static constexpr std::size_t block_count = static_cast<std::size_t>(Limit >> Bits);
    std::array<std::uint16_t, block_count> start{};  // offset of the block's widths
    std::array<std::uint8_t, Distinct * block_size> widths{};

    constexpr int at(std::uint32_t ord) const noexcept {  // ord < limit
        return widths[start[ord >> Bits] + (ord & (block_size - 1))];
    }
};

namespace detail {

inline constexpr std::size_t uniform_blocks = 3;

// A block holds more than one width only where a row ends inside it or it holds a
// zero-width control.
template <int bits, std::int32_t limit>
constexpr std::array<bool, (limit >> bits)> find_mixed_blocks() {
    constexpr std::int32_t last_in_block = (std::int32_t{1} << bits) - 1;
    std::array<bool, (limit >> bits)> mixed{};
    for (std::int32_t ord = zero_width_controls_first; ord <= zero_width_controls_last; ++ord)
        mixed[ord >> bits] = true;
    for (const WidthRow& row : width_table)
        if (row.bound < limit && (row.bound & last_in_block) != last_in_block) mixed[row.bound >> bits] = true;
    return mixed;
}

template <int bits, std::int32_t limit>
constexpr std::size_t count_distinct_blocks() {
    std::size_t n = uniform_blocks;
    for (bool m : find_mixed_blocks<bits, limit>()) n += m;
    return n;
}

}  // namespace detail

template <int bits, std::int32_t limit>
using BlockIndexOf = BlockIndex<bits, limit, detail::count_distinct_blocks<bits, limit>()>;

// The one builder of block indexes, for every block size: the ordinals and the rows
// walked together, as the plain search would find them.
template <int bits, std::int32_t limit>
constexpr BlockIndexOf<bits, limit> build_block_index() {
    using Index = BlockIndexOf<bits, limit>;
    static_assert(limit % Index::block_size == 0);
    static_assert(detail::count_distinct_blocks<bits, limit>() * Index::block_size <= 0x10000,
                  "block offsets must fit in 16 bits");
    constexpr auto mixed = detail::find_mixed_blocks<bits, limit>();
    Index index{};
    for (std::size_t w = 0; w < detail::uniform_blocks; ++w)
        for (std::int32_t i = 0; i < Index::block_size; ++i)
            index.widths[w * Index::block_size + i] = static_cast<std::uint8_t>(w);
    detail::RowCursor rows;
    std::size_t next = detail::uniform_blocks;
    for (std::size_t block = 0; block < Index::block_count; ++block) {
        const auto first = static_cast<std::int32_t>(block) * Index::block_size;
        if (!mixed[block]) {
            index.start[block] = static_cast<std::uint16_t>(rows.width_at(first) * Index::block_size);
            continue;
        }
        index.start[block] = static_cast<std::uint16_t>(next * Index::block_size);
        for (std::int32_t i = 0; i < Index::block_size; ++i)
            index.widths[next * Index::block_size + i] = static_cast<std::uint8_t>(rows.width_at(first + i));
        ++next;
    }
    return index;
}

// The ordinals below N laid out flat, one read each.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> build_flat_widths() {
    std::array<std::uint8_t, N> out{};
    detail::RowCursor rows;
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(rows.width_at(static_cast<std::int32_t>(i)));
    return out;
}

inline constexpr std::int32_t indexed_ordinals = 0x110000;
inline constexpr std::int32_t bmp_last = 0xFFFF;

// The index of lookup_width: every ordinal, 256 a block.
inline constexpr auto width_index = build_block_index<8, indexed_ordinals>();
// The BMP in blocks of 64: a 3-byte UTF-8 sequence's block is its lead's low bits and
// its second byte's, its place in the block its third byte's, so no ordinal is joined.
inline constexpr auto bmp_index_64 = build_block_index<6, bmp_last + 1>();
// Below U+0800 (ASCII and 2-byte UTF-8 sequences), one read.
inline constexpr auto two_byte_widths = build_flat_widths<0x800>();

// Constant time: one range test, two table reads. Negative ordinals and those past
// U+10FFFF measure 1, as the first row and the past-the-table rule give them.
constexpr int lookup_width(std::int32_t ord) noexcept {
    const auto u = static_cast<std::uint32_t>(ord);
    if (u >= static_cast<std::uint32_t>(indexed_ordinals)) return width_past_table;
    return width_index.at(u);
}

// A stretch of ordinals of one width other than 1.
struct Interval {
    std::int32_t lo, hi;  // inclusive
    int width;            // 0 or 2
};

namespace detail {

// The rows, with the zero-width controls as a row of their own.
struct RowList {
    std::array<Interval, width_table.size() + 2> rows{};
    std::size_t count = 0;
};

constexpr RowList build_rows() {
    RowList list{};
    std::int32_t lo = 0;
    for (const WidthRow& row : width_table) {
        if (lo <= zero_width_controls_first && zero_width_controls_last <= row.bound) {
            if (lo < zero_width_controls_first)
                list.rows[list.count++] = {lo, zero_width_controls_first - 1, row.width};
            list.rows[list.count++] = {zero_width_controls_first, zero_width_controls_last, 0};
            lo = zero_width_controls_last + 1;
        }
        list.rows[list.count++] = {lo, row.bound, row.width};
        lo = row.bound + 1;
    }
    return list;
}

inline constexpr RowList row_list = build_rows();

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

// The one builder of range lists: the rows of width 0 or 2 (only 0 if zero_only)
// that lie between from and limit, clipped to them.
struct RangeSelection {
    std::int32_t from, limit;
    bool zero_only;
    constexpr bool takes(const Interval& r) const noexcept {
        return r.width != 1 && !(zero_only && r.width != 0) && r.lo <= limit && r.hi >= from;
    }
};

constexpr std::size_t count_ranges(RangeSelection s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < row_list.count; ++i) n += s.takes(row_list.rows[i]);
    return n;
}

template <RangeSelection s>
constexpr std::array<Interval, count_ranges(s)> build_ranges() {
    std::array<Interval, count_ranges(s)> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < row_list.count; ++i)
        if (const Interval& r = row_list.rows[i]; s.takes(r))
            out[n++] = {r.lo < s.from ? s.from : r.lo, r.hi < s.limit ? r.hi : s.limit, r.width};
    return out;
}

}  // namespace detail

inline constexpr std::int32_t low_plane_bound = detail::find_low_plane_bound();

// Zero-width ranges of byte values and of the low plane; ranges of width 0 and 2 of
// the 16-bit units (a row that runs past U+FFFF is cut there), and those above the
// low plane: with low_zero_ranges, all of bmp_ranges (checked below), so a block
// tests the low ranges always and these only when a unit lies above the low plane.
inline constexpr auto byte_zero_ranges = detail::build_ranges<detail::RangeSelection{0, 255, true}>();
inline constexpr auto low_zero_ranges = detail::build_ranges<detail::RangeSelection{0, low_plane_bound, true}>();
inline constexpr auto bmp_ranges = detail::build_ranges<detail::RangeSelection{0, bmp_last, false}>();
inline constexpr auto high_ranges =
    detail::build_ranges<detail::RangeSelection{low_plane_bound + 1, bmp_last, false}>();
// Above U+FFFF every ordinal measures 1 but for this one range of width 2 (checked below).
inline constexpr Interval astral_wide =
    detail::build_ranges<detail::RangeSelection{bmp_last + 1, indexed_ordinals, false}>()[0];

// The rule above U+FFFF, for an ordinal known to lie there.
constexpr int astral_width(std::uint32_t ord) noexcept {
    return 1 + (ord - static_cast<std::uint32_t>(astral_wide.lo) <=
                static_cast<std::uint32_t>(astral_wide.hi - astral_wide.lo));
}

// The width of one ordinal from the ranges, as the vector kernels compute it lane by
// lane: 1, less one inside a range of width 0, plus one inside a range of width 2.
constexpr int width_by_ranges(std::uint32_t ord) noexcept {
    if (ord > static_cast<std::uint32_t>(bmp_last)) return astral_width(ord);
    int w = 1;
    for (const Interval& r : bmp_ranges)
        if (ord - static_cast<std::uint32_t>(r.lo) <= static_cast<std::uint32_t>(r.hi - r.lo)) w += r.width - 1;
    return w;
}

namespace detail {

constexpr bool astral_is_narrow_but_one() {
    if (count_ranges(RangeSelection{bmp_last + 1, indexed_ordinals, false}) != 1) return false;
    return astral_wide.lo > bmp_last && astral_wide.width == 2 && width_past_table == 1;
}
static_assert(astral_is_narrow_but_one(), "above U+FFFF one range of width 2, the rest 1 column");

constexpr bool low_plane_is_narrow() {
    for (const WidthRow& row : width_table)
        if (row.bound <= low_plane_bound && row.width == 2) return false;
    return low_plane_bound >= 255 && lookup_width_linear(low_plane_bound + 1) == 2;
}
static_assert(low_plane_is_narrow(), "below low_plane_bound a unit is 0 or 1 column");

constexpr bool ranges_inside_their_limits() {
    for (const Interval& r : byte_zero_ranges)
        if (r.hi > 255 || r.hi - r.lo >= 128) return false;  // the word test needs spans below 128
    for (const Interval& r : high_ranges)
        if (r.lo <= low_plane_bound) return false;
    for (const Interval& r : bmp_ranges)
        if (r.width != 0 && r.width != 2) return false;
    return true;
}
static_assert(ranges_inside_their_limits());

constexpr bool low_and_high_make_bmp() {
    if (low_zero_ranges.size() + high_ranges.size() != bmp_ranges.size()) return false;
    for (std::size_t i = 0; i < bmp_ranges.size(); ++i) {
        const Interval& a = i < low_zero_ranges.size() ? low_zero_ranges[i] : high_ranges[i - low_zero_ranges.size()];
        const Interval& b = bmp_ranges[i];
        if (a.lo != b.lo || a.hi != b.hi || a.width != b.width) return false;
    }
    return true;
}
static_assert(low_and_high_make_bmp(), "the low plane's ranges, then the rest, are the ranges of the BMP");

// Spot checks of every derived structure at every row bound and around the controls;
// the native tests sweep every ordinal.
constexpr bool derived_agree_at_bounds() {
    // Three ordinals a row bound, the controls with one on either side, and 0, -1 and
    // the largest ordinal.
    std::array<std::int32_t, width_table.size() * 3 + (zero_width_controls_last - zero_width_controls_first + 3) + 3>
        ords{};
    std::size_t n = 0;
    for (const WidthRow& row : width_table)
        for (std::int32_t ord : {row.bound - 1, row.bound, row.bound + 1}) ords[n++] = ord;
    for (std::int32_t ord = zero_width_controls_first - 1; ord <= zero_width_controls_last + 1; ++ord) ords[n++] = ord;
    ords[n++] = 0;
    ords[n++] = -1;
    ords[n++] = 0x7FFFFFFF;
    for (std::int32_t ord : ords) {
        const int want = lookup_width_linear(ord);
        if (lookup_width(ord) != want) return false;
        if (ord >= 0 && width_by_ranges(static_cast<std::uint32_t>(ord)) != want) return false;
        if (ord >= 0 && ord <= bmp_last && bmp_index_64.at(static_cast<std::uint32_t>(ord)) != want) return false;
        if (ord >= 0 && ord < static_cast<std::int32_t>(two_byte_widths.size()) && two_byte_widths[ord] != want)
            return false;
    }
    return true;
}
static_assert(derived_agree_at_bounds(), "a structure derived from width_table disagrees with its plain search");

}  // namespace detail

static_assert(lookup_width(-1) == 1 && lookup_width(14) == 0 && lookup_width(127) == 0 && lookup_width(0x4E00) == 2 &&
              lookup_width(0x10FFFE) == 1 && lookup_width(0x7FFFFFFF) == 1);

}  // namespace termcols
