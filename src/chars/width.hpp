// Column width of one ordinal: the 38-row width table, its plain search, and the
// constant-time index derived from it at compile time. Standard headers only.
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

// The reference answer: shift-out and shift-in measure 0, then the first row whose
// bound reaches the ordinal. Every faster lookup must agree with this one.
constexpr int lookup_width_linear(std::int32_t ord) noexcept {
    if (ord == 14 || ord == 15) return 0;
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

// Two-level index: ordinals 0..0x10FFFF in blocks of 256. A block that holds no
// row boundary (and no special ordinal) shares one of three uniform blocks; every
// other block gets its own row of widths.
inline constexpr std::int32_t block_bits = 8;
inline constexpr std::int32_t block_size = 1 << block_bits;
inline constexpr std::int32_t indexed_ordinals = 0x110000;
inline constexpr std::int32_t block_count = indexed_ordinals / block_size;

// One pass over the rows, so that building the index stays far inside the compilers'
// default limits on constant evaluation.
using BlockFlags = std::array<bool, block_count>;

constexpr BlockFlags find_mixed_blocks() {
    BlockFlags mixed{};
    mixed[0] = true;  // holds 14 and 15
    for (const WidthRow& row : width_table)
        if ((row.bound & (block_size - 1)) != block_size - 1) mixed[row.bound >> block_bits] = true;
    return mixed;
}

inline constexpr BlockFlags mixed_blocks = find_mixed_blocks();

constexpr std::size_t count_mixed_blocks() {
    std::size_t count = 0;
    for (bool mixed : mixed_blocks) count += mixed;
    return count;
}

inline constexpr std::size_t uniform_blocks = 3;  // widths 0, 1 and 2, in that order
inline constexpr std::size_t distinct_blocks = uniform_blocks + count_mixed_blocks();
static_assert(distinct_blocks <= 256, "block numbers must fit in one byte");

struct WidthIndex {
    std::array<std::uint8_t, block_count> block_of{};
    std::array<std::array<std::uint8_t, block_size>, distinct_blocks> widths{};
};

// Walks the ordinals and the rows together, as the plain search would find them.
constexpr WidthIndex build_width_index() {
    WidthIndex index{};
    for (std::size_t w = 0; w < uniform_blocks; ++w)
        for (auto& cell : index.widths[w]) cell = static_cast<std::uint8_t>(w);
    std::size_t row = 0, next = uniform_blocks;
    auto width_at = [&](std::int32_t ord) {
        while (row < width_table.size() && ord > width_table[row].bound) ++row;
        if (ord == 14 || ord == 15) return 0;
        return row < width_table.size() ? width_table[row].width : width_past_table;
    };
    for (std::int32_t block = 0; block < block_count; ++block) {
        const std::int32_t first = block * block_size;
        if (!mixed_blocks[block]) {
            index.block_of[block] = static_cast<std::uint8_t>(width_at(first));
            continue;
        }
        index.block_of[block] = static_cast<std::uint8_t>(next);
        for (std::int32_t i = 0; i < block_size; ++i)
            index.widths[next][i] = static_cast<std::uint8_t>(width_at(first + i));
        ++next;
    }
    return index;
}

inline constexpr WidthIndex width_index = build_width_index();

// Spot checks at compile time; the native test sweeps all 2^32 ordinals.
constexpr bool index_agrees_at_bounds() {
    for (const WidthRow& row : width_table) {
        for (std::int32_t ord : {row.bound - 1, row.bound, row.bound + 1}) {
            const int indexed = width_index.widths[width_index.block_of[ord >> block_bits]][ord & (block_size - 1)];
            if (ord < indexed_ordinals && indexed != lookup_width_linear(ord)) return false;
        }
    }
    return true;
}
static_assert(index_agrees_at_bounds(), "derived width index disagrees with width_table");

}  // namespace detail

// Constant time: one range test, two table reads. Negative ordinals and those past
// U+10FFFF measure 1, as the first row and the past-the-table rule give them.
constexpr int lookup_width(std::int32_t ord) noexcept {
    const auto u = static_cast<std::uint32_t>(ord);
    if (u >= static_cast<std::uint32_t>(detail::indexed_ordinals)) return width_past_table;
    return detail::width_index
        .widths[detail::width_index.block_of[u >> detail::block_bits]][u & (detail::block_size - 1)];
}

static_assert(lookup_width(-1) == 1 && lookup_width(14) == 0 && lookup_width(127) == 0 && lookup_width(0x4E00) == 2 &&
              lookup_width(0x10FFFE) == 1 && lookup_width(0x7FFFFFFF) == 1);

}  // namespace termcols
