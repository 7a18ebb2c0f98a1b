// What the kernels know about width_table, derived from it at compile time: where the
// narrow low plane ends, and the ranges of width 0 and 2 that a block of units is
// tested against, so that a unit's width comes from the ranges of its width alone,
// whatever row it lies in. Includes only chars/width.hpp and standard headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/types.hpp"
#include "chars/width.hpp"

namespace termcols::kernels {

// A stretch of ordinals of one width other than 1.
struct Interval {
    std::int32_t lo, hi;  // inclusive
    int width;            // 0 or 2
};

namespace detail {

inline constexpr std::int32_t shift_out = 14, shift_in = 15;  // measure 0 inside the first row

// The rows, with shift-out and shift-in as a row of their own.
struct RowList {
    std::array<Interval, width_table.size() + 2> rows{};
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

// The rows of width 0 or 2 (only 0 if zero_only) that begin at or below limit,
// clipped to it.
constexpr std::size_t count_intervals(std::int32_t limit, bool zero_only) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < row_list.count; ++i) {
        const Interval& r = row_list.rows[i];
        if (r.width != 1 && !(zero_only && r.width != 0) && r.lo <= limit) ++n;
    }
    return n;
}

template <std::size_t N>
constexpr std::array<Interval, N> intervals_below(std::int32_t limit, bool zero_only) {
    std::array<Interval, N> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < row_list.count; ++i) {
        const Interval& r = row_list.rows[i];
        if (r.width != 1 && !(zero_only && r.width != 0) && r.lo <= limit)
            out[n++] = {r.lo, r.hi < limit ? r.hi : limit, r.width};
    }
    return out;
}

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

}  // namespace detail

inline constexpr std::int32_t bmp_last = 0xFFFF;
inline constexpr std::int32_t low_plane_bound = detail::find_low_plane_bound();

// Zero-width ranges of byte values and of the low plane; ranges of width 0 and 2 of
// the 16-bit units (a row that runs past U+FFFF is cut there).
inline constexpr auto byte_zero_ranges = detail::intervals_below<detail::count_intervals(255, true)>(255, true);
inline constexpr auto low_zero_ranges =
    detail::intervals_below<detail::count_intervals(low_plane_bound, true)>(low_plane_bound, true);
inline constexpr auto bmp_ranges = detail::intervals_below<detail::count_intervals(bmp_last, false)>(bmp_last, false);

// The ranges of the 16-bit units above the low plane: with low_zero_ranges, all of
// bmp_ranges (checked below), so a block tests the low ranges always and these only
// when a unit lies above the low plane.
constexpr std::size_t count_high_ranges() {
    std::size_t n = 0;
    for (const Interval& r : bmp_ranges) n += r.lo > low_plane_bound;
    return n;
}
constexpr std::array<Interval, count_high_ranges()> find_high_ranges() {
    std::array<Interval, count_high_ranges()> out{};
    std::size_t n = 0;
    for (const Interval& r : bmp_ranges)
        if (r.lo > low_plane_bound) out[n++] = r;
    return out;
}
inline constexpr auto high_ranges = find_high_ranges();

// Above U+FFFF every ordinal is 1 column but for one range of width 2 (the ordinals
// past the table measure 1 too).
constexpr Interval find_astral_wide() {
    Interval found{0, -1, 2};
    for (std::size_t i = 0; i < detail::row_list.count; ++i) {
        const Interval& r = detail::row_list.rows[i];
        if (r.hi > bmp_last && r.width == 2) found = r;
    }
    return found;
}
inline constexpr Interval astral_wide = find_astral_wide();

// The width of one ordinal from the ranges, as the vector kernels compute it lane by
// lane: 1, less one inside a range of width 0, plus one inside a range of width 2.
constexpr int width_by_ranges(std::uint32_t ord) noexcept {
    if (ord > static_cast<std::uint32_t>(bmp_last))
        return 1 + (ord - static_cast<std::uint32_t>(astral_wide.lo) <=
                    static_cast<std::uint32_t>(astral_wide.hi - astral_wide.lo));
    int w = 1;
    for (const Interval& r : bmp_ranges)
        if (ord - static_cast<std::uint32_t>(r.lo) <= static_cast<std::uint32_t>(r.hi - r.lo)) w += r.width - 1;
    return w;
}

namespace detail {

constexpr bool astral_is_narrow_but_one() {
    if (astral_wide.lo <= bmp_last || astral_wide.hi < astral_wide.lo) return false;
    for (std::size_t i = 0; i < row_list.count; ++i) {
        const Interval& r = row_list.rows[i];
        if (r.hi > bmp_last && r.width == 0) return false;
        if (r.hi > bmp_last && r.width == 2 && r.lo != astral_wide.lo) return false;
    }
    return width_past_table == 1;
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
    for (const Interval& r : low_zero_ranges)
        if (r.hi > low_plane_bound) return false;
    for (const Interval& r : bmp_ranges)
        if (r.width != 0 && r.width != 2) return false;
    return true;
}
static_assert(ranges_inside_their_limits());

constexpr bool low_and_high_make_bmp() {
    if (low_zero_ranges.size() + high_ranges.size() != bmp_ranges.size()) return false;
    for (std::size_t i = 0; i < low_zero_ranges.size(); ++i) {
        const Interval &a = low_zero_ranges[i], &b = bmp_ranges[i];
        if (a.lo != b.lo || a.hi != b.hi || a.width != b.width) return false;
    }
    return true;
}
static_assert(low_and_high_make_bmp(), "the low plane's ranges, then the rest, are the ranges of the BMP");

// Spot checks at every row bound; the native check sweeps every ordinal.
constexpr bool ranges_agree_at_bounds() {
    for (const WidthRow& row : width_table)
        for (std::int32_t ord : {row.bound - 1, row.bound, row.bound + 1})
            if (width_by_ranges(static_cast<std::uint32_t>(ord)) != lookup_width_linear(ord)) return false;
    return width_by_ranges(14) == 0 && width_by_ranges(15) == 0 && width_by_ranges(13) == 1 &&
           width_by_ranges(0xFFFFFFFFu) == 1;
}
static_assert(ranges_agree_at_bounds(), "the ranges must give the widths of width_table");

}  // namespace detail

// Where a block's units lie against a bound: all at or below it, all above, or both.
enum class Planes { low, high, both };

}  // namespace termcols::kernels
