// Column width of one ordinal: the 38-row width table, its plain search, and every
// structure derived from the rows at compile time (the flat table of the BMP, the
// block index of 3-byte UTF-8, the unit pages, the unit groups, the ranges of width 0
// and 2, the rule above U+FFFF), each built once here and checked against the plain
// search. Standard headers only, so that the table compiles into any layer.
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
    static constexpr std::int32_t block_size = std::int32_t{1} << Bits;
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
// Row by row, a store an ordinal: the 64 Ki ordinals of the BMP stay inside clang's
// default limit on the steps of constant evaluation, which a search an ordinal passes.
constexpr std::array<std::uint8_t, N> build_flat_widths() {
    std::array<std::uint8_t, N> out{};
    std::size_t i = 0;
    for (const WidthRow& row : width_table)
        for (; i < N && static_cast<std::int32_t>(i) <= row.bound; ++i) out[i] = static_cast<std::uint8_t>(row.width);
    for (; i < N; ++i) out[i] = static_cast<std::uint8_t>(width_past_table);
    for (std::int32_t ord = zero_width_controls_first; ord <= zero_width_controls_last; ++ord)
        if (static_cast<std::size_t>(ord) < N) out[static_cast<std::size_t>(ord)] = 0;
    return out;
}

inline constexpr std::int32_t indexed_ordinals = 0x110000;
inline constexpr std::int32_t bmp_last = 0xFFFF;

// The BMP laid out flat, one read a unit: lookup_width's table, and the one every walk
// that takes units or characters one at a time reads (64 KiB, of which a script's text
// touches a few).
inline constexpr auto bmp_widths = build_flat_widths<bmp_last + 1>();
// The BMP in blocks of 64: a 3-byte UTF-8 sequence's block is its lead's low bits and
// its second byte's, its place in the block its third byte's, so no ordinal is joined.
inline constexpr auto bmp_index_64 = build_block_index<6, bmp_last + 1>();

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

// Every width in 0..last_before_wide is 0 or 1: the bound of the last row before the
// first row of width 2.
constexpr std::int32_t find_last_before_wide() {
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

inline constexpr std::int32_t last_before_wide = detail::find_last_before_wide();

// Zero-width ranges of byte values and of the ordinals up to last_before_wide; ranges
// of width 0 and 2 of the 16-bit units (a row that runs past U+FFFF is cut there), and
// those past last_before_wide: with zero_ranges_before_wide, all of bmp_ranges (checked
// below), so a block tests the first always and these only when a unit lies past it.
inline constexpr auto byte_zero_ranges = detail::build_ranges<detail::RangeSelection{0, 255, true}>();
inline constexpr auto zero_ranges_before_wide =
    detail::build_ranges<detail::RangeSelection{0, last_before_wide, true}>();
inline constexpr auto bmp_ranges = detail::build_ranges<detail::RangeSelection{0, bmp_last, false}>();
inline constexpr auto ranges_from_wide =
    detail::build_ranges<detail::RangeSelection{last_before_wide + 1, bmp_last, false}>();
// Above U+FFFF every ordinal measures 1 but for this one range of width 2 (checked below).
inline constexpr Interval supplementary_wide =
    detail::build_ranges<detail::RangeSelection{bmp_last + 1, indexed_ordinals, false}>()[0];

// The rule above U+FFFF, for an ordinal known to lie there.
constexpr int supplementary_width(std::uint32_t ord) noexcept {
    return 1 + (ord - static_cast<std::uint32_t>(supplementary_wide.lo) <=
                static_cast<std::uint32_t>(supplementary_wide.hi - supplementary_wide.lo));
}

// Constant time: one read in the BMP, one range test above it. Negative ordinals (far
// above U+10FFFF as unsigned) and those past U+10FFFF measure 1 there, as the first row
// and the past-the-table rule give them (checked below).
constexpr int lookup_width(std::int32_t ord) noexcept {
    const auto u = static_cast<std::uint32_t>(ord);
    return u <= static_cast<std::uint32_t>(bmp_last) ? bmp_widths[u] : supplementary_width(u);
}

// The width of one ordinal from the ranges, as the vector kernels compute it lane by
// lane: 1, less one inside a range of width 0, plus one inside a range of width 2.
constexpr int width_by_ranges(std::uint32_t ord) noexcept {
    if (ord > static_cast<std::uint32_t>(bmp_last)) return supplementary_width(ord);
    int w = 1;
    for (const Interval& r : bmp_ranges)
        if (ord - static_cast<std::uint32_t>(r.lo) <= static_cast<std::uint32_t>(r.hi - r.lo)) w += r.width - 1;
    return w;
}

// The BMP's units in pages of 512, for lanes that look a unit's row up instead of
// testing every range: no page reaches more than `reach` rows, so the row of a unit is
// its page's first row or one of the next reach - 1, found by a search of three halving
// steps over the rows' last units, each step one lookup in a vector of `slots` lanes.
struct UnitPages {
    static constexpr int page_bits = 9;
    static constexpr std::size_t pages = std::size_t{1} << (16 - page_bits);
    static constexpr std::size_t reach = 8, slots = 64;
    std::array<std::uint8_t, pages> first_row{};  // the row of the page's first unit
    std::array<std::uint16_t, slots> last{};      // a row's last unit; 0xFFFF past the rows
    std::array<std::int16_t, slots> delta{};      // a row's width less 1; 0 past the rows
    std::size_t rows = 0;

    // The search as the lanes make it: after the step of s, k is the row or lies
    // fewer than s rows before it.
    constexpr std::size_t row_of(std::uint16_t u) const noexcept {
        std::size_t k = first_row[u >> page_bits];
        for (std::size_t step = reach / 2; step > 0; step /= 2)
            if (u > last[k + step - 1]) k += step;
        return k;
    }
    constexpr int width(std::uint16_t u) const noexcept { return 1 + delta[row_of(u)]; }
};

namespace detail {

constexpr UnitPages build_unit_pages() {
    UnitPages t{};
    for (std::size_t i = 0; i < row_list.count && row_list.rows[i].lo <= bmp_last; ++i) {
        const Interval& r = row_list.rows[i];
        t.last[t.rows] = static_cast<std::uint16_t>(r.hi < bmp_last ? r.hi : bmp_last);
        t.delta[t.rows] = static_cast<std::int16_t>(r.width - 1);
        ++t.rows;
    }
    for (std::size_t i = t.rows; i < UnitPages::slots; ++i) t.last[i] = static_cast<std::uint16_t>(bmp_last);
    std::size_t row = 0;
    for (std::size_t page = 0; page < UnitPages::pages; ++page) {
        const std::size_t first = page << UnitPages::page_bits;
        while (t.last[row] < first) ++row;
        t.first_row[page] = static_cast<std::uint8_t>(row);
    }
    return t;
}

}  // namespace detail

inline constexpr UnitPages unit_pages = detail::build_unit_pages();

// The BMP's units by cells, for lanes that measure a block by the cells its units lie
// in: most units have the base width of their page of 256 (2 in one span of pages, 1
// elsewhere: two compares), and the others lie in runs, tested only where a block holds
// a cell of their group. A unit's cell is its top four bits and the four below its 12th
// (bits 7-10), so that a cell is two half pages of 128 units 2048 apart and a block's
// cells come from two nibble lookups; a cell's groups are high[cell >> 4] & low[cell & 15],
// so each group is a rectangle of the two nibbles. Half pages split what whole pages
// would mix: Greek and Cyrillic letters, the general punctuation (dashes, quotes, the
// joiner of emoji) lie in cells of no exception, apart from the combining marks, the
// currency signs and the marks of Cyrillic. The cells that common text hits (ASCII and
// Latin-1; CJK punctuation and kana; the full-width forms; the combining marks; the
// variation selectors) have hot groups, each tested alone; the others share groups by
// high nibble, behind one test that all of them are absent.
struct UnitGroups {
    static constexpr std::size_t max_groups = 8, max_runs = 32, pages = 256, cells = 256, halves = 512;
    static constexpr std::size_t cell_of(std::uint32_t u) noexcept { return (u >> 12) << 4 | (u >> 7 & 15); }
    struct Run {
        std::uint16_t first = 0, last = 0;  // units, inclusive
        int correction = 0;                 // the run's width less its units' base
        std::size_t group = 0;
    };
    std::uint8_t wide_first = 0, wide_last = 0;             // the pages of base width 2
    std::array<std::uint8_t, 16> high{}, low{};             // group bits by the cell's nibbles
    std::array<Run, max_runs> runs{};                       // by group, then by unit
    std::array<std::size_t, max_groups + 1> group_start{};  // group g's runs: group_start[g] .. [g + 1]
    std::size_t groups = 0, hot_groups = 0;                 // the first hot_groups are tested alone
    std::uint8_t cold_bits = 0;                             // the groups tested behind one test

    constexpr int base(std::uint32_t u) const noexcept {
        return (u >> 8) >= wide_first && (u >> 8) <= wide_last ? 2 : 1;
    }
    constexpr unsigned groups_of(std::size_t cell) const noexcept { return high[cell >> 4] & low[cell & 15]; }
    // As the lanes measure: the base, then the runs of the groups the unit's cell is in.
    constexpr int width(std::uint16_t u) const noexcept {
        int w = base(u);
        const unsigned g = groups_of(cell_of(u));
        for (std::size_t i = 0; i < group_start[groups]; ++i)
            if ((g >> runs[i].group & 1) != 0 && u >= runs[i].first && u <= runs[i].last) w += runs[i].correction;
        return w;
    }
};

namespace detail {

// The widths each page of the BMP holds, as bits 1 << width.
constexpr std::array<std::uint8_t, UnitGroups::pages> page_widths() {
    std::array<std::uint8_t, UnitGroups::pages> seen{};
    for (std::size_t i = 0; i < row_list.count && row_list.rows[i].lo <= bmp_last; ++i) {
        const Interval& r = row_list.rows[i];
        const std::int32_t hi = r.hi < bmp_last ? r.hi : bmp_last;
        for (std::int32_t page = r.lo >> 8; page <= hi >> 8; ++page)
            seen[static_cast<std::size_t>(page)] |= static_cast<std::uint8_t>(1u << r.width);
    }
    return seen;
}

// Calls f(lo, hi, width) for each piece of the BMP's rows cut at every half page.
template <class F>
constexpr void for_each_half_piece(F f) {
    for (std::size_t i = 0; i < row_list.count && row_list.rows[i].lo <= bmp_last; ++i) {
        const Interval& r = row_list.rows[i];
        const std::int32_t hi = r.hi < bmp_last ? r.hi : bmp_last;
        for (std::int32_t lo = r.lo; lo <= hi;) {
            const std::int32_t end = (lo | 0x7F) < hi ? (lo | 0x7F) : hi;
            f(lo, end, r.width);
            lo = end + 1;
        }
    }
}

// The cells holding a unit of another width than its base.
constexpr std::array<bool, UnitGroups::cells> exception_cells(const UnitGroups& t) {
    std::array<bool, UnitGroups::cells> exc{};
    for_each_half_piece([&](std::int32_t lo, std::int32_t, int width) {
        if (width != t.base(static_cast<std::uint32_t>(lo)))
            exc[UnitGroups::cell_of(static_cast<std::uint32_t>(lo))] = true;
    });
    return exc;
}

constexpr UnitGroups build_unit_groups() {
    constexpr auto seen = page_widths();
    UnitGroups t{};
    // The span of base 2 that leaves the fewest pages whose units differ from their
    // base: the span of the largest sum of +1 a page all of width 2, -1 a page all of 1.
    {
        int best = 0, sum = 0;
        std::size_t from = 0;
        for (std::size_t p = 0; p < UnitGroups::pages; ++p) {
            if (sum <= 0) sum = 0, from = p;
            sum += seen[p] == 4 ? 1 : seen[p] == 2 ? -1 : 0;
            if (sum > best) {
                best = sum;
                t.wide_first = static_cast<std::uint8_t>(from);
                t.wide_last = static_cast<std::uint8_t>(p);
            }
        }
    }
    const auto exc = exception_cells(t);
    // The rectangles: the hot groups, each the cells of a few characters, then the other
    // exception cells by high nibble, the two whose union costs the least merged until
    // max_groups remain. A cell a union adds costs 1, or 4 where it holds units of base 2
    // (CJK and Hangul text), or far more where it is hot (a block of the commonest text
    // would pay for another group).
    struct Rect {
        unsigned high = 0, low = 0;  // nibble sets
        constexpr bool holds(std::size_t cell) const noexcept {
            return (high >> (cell >> 4) & low >> (cell & 15) & 1) != 0;
        }
    };
    constexpr std::array<std::array<std::uint16_t, 2>, 5> hot_chars = {{
        {0x0020, 0x00E9},  // ' ', 'é'
        {0x3001, 0x30A2},  // '、', 'ア'
        {0xFF01, 0xFF01},  // '！'
        {0x0301, 0x0301},  // a combining acute accent
        {0xFE0F, 0xFE0F},  // the emoji variation selector
    }};
    std::array<Rect, 16 + hot_chars.size()> rects{};
    std::array<bool, UnitGroups::cells> hot{};
    std::size_t n = 0;
    for (const auto& chars : hot_chars) {
        Rect r{};
        for (std::uint16_t u : chars) {
            const std::size_t c = UnitGroups::cell_of(u);
            r.high |= 1u << (c >> 4);
            r.low |= 1u << (c & 15);
        }
        for (std::size_t c = 0; c < UnitGroups::cells; ++c) hot[c] = hot[c] || r.holds(c);
        rects[n++] = r;
    }
    t.hot_groups = n;
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        Rect r{1u << nibble, 0};
        for (std::size_t lo = 0; lo < 16; ++lo)
            if (const std::size_t c = nibble << 4 | lo; exc[c] && !hot[c]) r.low |= 1u << lo;
        if (r.low != 0) rects[n++] = r;
    }
    const auto cell_cost = [&](std::size_t c) {
        if (hot[c]) return 1 << 10;
        const auto u = static_cast<std::uint32_t>((c >> 4) << 12 | (c & 15) << 7);
        return t.base(u) == 2 || t.base(u | 0x800) == 2 ? 16 : 1;
    };
    while (n > UnitGroups::max_groups) {
        std::size_t a = t.hot_groups, b = a + 1;
        int least = 1 << 20;
        for (std::size_t i = t.hot_groups; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                const Rect u{rects[i].high | rects[j].high, rects[i].low | rects[j].low};
                int added = 0;
                for (std::size_t c = 0; c < UnitGroups::cells; ++c)
                    if (u.holds(c) && !rects[i].holds(c) && !rects[j].holds(c)) added += cell_cost(c);
                if (added < least) least = added, a = i, b = j;
            }
        rects[a] = {rects[a].high | rects[b].high, rects[a].low | rects[b].low};
        for (std::size_t i = b; i + 1 < n; ++i) rects[i] = rects[i + 1];
        --n;
    }
    t.groups = n;
    for (std::size_t g = 0; g < n; ++g) {
        for (std::size_t k = 0; k < 16; ++k) {
            if (rects[g].high >> k & 1) t.high[k] |= static_cast<std::uint8_t>(1u << g);
            if (rects[g].low >> k & 1) t.low[k] |= static_cast<std::uint8_t>(1u << g);
        }
        if (g >= t.hot_groups) t.cold_bits |= static_cast<std::uint8_t>(1u << g);
    }
    // The runs: the rows cut at every half page, pieces of one correction joined while
    // some group holds all their cells, each run given the first such group.
    std::array<UnitGroups::Run, UnitGroups::max_runs> found{};
    std::array<unsigned, UnitGroups::max_runs> common{};
    std::size_t count = 0;
    bool room = true;
    for_each_half_piece([&](std::int32_t lo, std::int32_t end, int width) {
        const int c = width - t.base(static_cast<std::uint32_t>(lo));
        const unsigned g = t.groups_of(UnitGroups::cell_of(static_cast<std::uint32_t>(lo)));
        if (c == 0) return;
        if (count > 0 && found[count - 1].last + 1 == lo && found[count - 1].correction == c &&
            (common[count - 1] & g) != 0) {
            found[count - 1].last = static_cast<std::uint16_t>(end);
            common[count - 1] &= g;
        } else if (count < found.size()) {
            common[count] = g;
            found[count++] = {static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(end), c, 0};
        } else {
            room = false;
        }
    });
    if (!room) return UnitGroups{};  // more runs than room: the checks below fail
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t g = 0;
        while (g < n && (common[i] >> g & 1) == 0) ++g;
        found[i].group = g;  // n where no group holds it
    }
    std::size_t k = 0;
    for (std::size_t g = 0; g <= n; ++g) {
        t.group_start[g] = k;
        for (std::size_t i = 0; i < count; ++i)
            if (found[i].group == g && g < n) t.runs[k++] = found[i];
    }
    return t;
}

}  // namespace detail

inline constexpr UnitGroups unit_groups = detail::build_unit_groups();

namespace detail {

// Each exception cell is in a group, each run in a group that all its cells are in, and
// the runs hold every unit of another width than its base (the spot checks below and
// native/width_exhaustive.cpp, at every unit, test the whole).
constexpr bool unit_groups_cover() {
    const UnitGroups& t = unit_groups;
    if (t.groups == 0 || t.groups > UnitGroups::max_groups || t.hot_groups >= t.groups) return false;
    const auto exc = exception_cells(t);
    for (std::size_t c = 0; c < UnitGroups::cells; ++c)
        if (exc[c] && t.groups_of(c) == 0) return false;
    std::size_t kept = 0, exceptions = 0;
    for (std::size_t i = 0; i < t.group_start[t.groups]; ++i) {
        const UnitGroups::Run& r = t.runs[i];
        if (r.correction < -2 || r.correction > 1 || r.correction == 0 || r.first > r.last) return false;
        for (std::uint32_t h = r.first >> 7; h <= std::uint32_t{r.last} >> 7; ++h)
            if ((t.groups_of(UnitGroups::cell_of(h << 7)) >> r.group & 1) == 0) return false;
        kept += r.last - r.first + 1u;
    }
    for_each_half_piece([&](std::int32_t lo, std::int32_t end, int width) {
        if (width != t.base(static_cast<std::uint32_t>(lo))) exceptions += static_cast<std::size_t>(end - lo + 1);
    });
    // U+0000: the lanes past a short text's end, and code points above U+FFFF, read as it.
    return kept == exceptions && t.width(0) == 1;
}
static_assert(unit_groups_cover(), "unit_groups: every unit of another width than its base in a run of its group");

}  // namespace detail

namespace detail {

constexpr bool supplementary_wide_but_one() {
    if (count_ranges(RangeSelection{bmp_last + 1, indexed_ordinals, false}) != 1) return false;
    return supplementary_wide.lo > bmp_last && supplementary_wide.width == 2 && width_past_table == 1;
}
static_assert(supplementary_wide_but_one(), "above U+FFFF one range of width 2, the rest 1 column");

constexpr bool nothing_wide_before_wide() {
    for (const WidthRow& row : width_table)
        if (row.bound <= last_before_wide && row.width == 2) return false;
    return last_before_wide >= 255 && lookup_width_linear(last_before_wide + 1) == 2;
}
static_assert(nothing_wide_before_wide(), "below last_before_wide a unit is 0 or 1 column");

constexpr bool ranges_inside_their_limits() {
    for (const Interval& r : byte_zero_ranges)
        if (r.hi > 255 || r.hi - r.lo >= 128) return false;  // the word test needs spans below 128
    for (const Interval& r : ranges_from_wide)
        if (r.lo <= last_before_wide) return false;
    for (const Interval& r : bmp_ranges)
        if (r.width != 0 && r.width != 2) return false;
    return true;
}
static_assert(ranges_inside_their_limits());

constexpr bool before_and_from_wide_make_bmp() {
    if (zero_ranges_before_wide.size() + ranges_from_wide.size() != bmp_ranges.size()) return false;
    for (std::size_t i = 0; i < bmp_ranges.size(); ++i) {
        const Interval& a = i < zero_ranges_before_wide.size() ? zero_ranges_before_wide[i]
                                                               : ranges_from_wide[i - zero_ranges_before_wide.size()];
        const Interval& b = bmp_ranges[i];
        if (a.lo != b.lo || a.hi != b.hi || a.width != b.width) return false;
    }
    return true;
}
static_assert(before_and_from_wide_make_bmp(),
              "the ranges before the first wide row, then the rest, are the ranges of the BMP");

// Every page's rows within reach of its first, so that three steps find a unit's row
// (the spot checks below and native/width_exhaustive.cpp, at every unit, test the search).
constexpr bool unit_pages_in_reach() {
    if (unit_pages.rows + UnitPages::reach > UnitPages::slots || unit_pages.first_row[0] != 0) return false;
    for (std::size_t page = 0; page < UnitPages::pages; ++page) {
        const std::size_t last_unit = ((page + 1) << UnitPages::page_bits) - 1;
        if (unit_pages.last[unit_pages.first_row[page] + UnitPages::reach - 1] < last_unit) return false;
    }
    return unit_pages.width(0) == 1;  // the lanes past a short text's end read as U+0000
}
static_assert(unit_pages_in_reach(), "unit_pages: each page's rows within reach of its first");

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
        if (ord >= 0 && ord <= bmp_last && unit_pages.width(static_cast<std::uint16_t>(ord)) != want) return false;
        if (ord >= 0 && ord <= bmp_last && unit_groups.width(static_cast<std::uint16_t>(ord)) != want) return false;
    }
    return true;
}
static_assert(derived_agree_at_bounds(), "a structure derived from width_table disagrees with its plain search");

}  // namespace detail

static_assert(lookup_width(-1) == 1 && lookup_width(14) == 0 && lookup_width(127) == 0 && lookup_width(0x4E00) == 2 &&
              lookup_width(0x10FFFE) == 1 && lookup_width(0x7FFFFFFF) == 1);

}  // namespace termcols
