// Sweeps all 2^32 signed 32-bit ordinals: the derived index behind lookup_width, and
// for the BMP the unit pages the AVX-512 kernel searches and the unit groups the AVX2
// kernel tests, must give the width that a plain search of width_table gives. The sweep
// walks the rows' ranges, so the reference needs no per-ordinal search.
#include <cstdint>
#include <cstdio>
#include <limits>

#include "chars/width.hpp"

namespace {

using termcols::is_zero_width_control;
using termcols::lookup_width;
using termcols::lookup_width_linear;
using termcols::width_table;

long long mismatches = 0;

void check(std::int32_t ord, int expected) {
    if (lookup_width(ord) != expected) {
        if (++mismatches <= 10)
            std::printf("ordinal %ld: lookup_width %d, table %d\n", static_cast<long>(ord), lookup_width(ord),
                        expected);
    }
    if (ord >= 0 && ord <= termcols::bmp_last) {
        const int paged = termcols::unit_pages.width(static_cast<std::uint16_t>(ord));
        if (paged != expected && ++mismatches <= 10)
            std::printf("unit %ld: unit_pages %d, table %d\n", static_cast<long>(ord), paged, expected);
        const int grouped = termcols::unit_groups.width(static_cast<std::uint16_t>(ord));
        if (grouped != expected && ++mismatches <= 10)
            std::printf("unit %ld: unit_groups %d, table %d\n", static_cast<long>(ord), grouped, expected);
    }
}

// Every ordinal in [first, last] against one expected width, the zero-width controls
// excepted.
void sweep(std::int64_t first, std::int64_t last, int width) {
    for (std::int64_t ord = first; ord <= last; ++ord) {
        const auto o = static_cast<std::int32_t>(ord);
        check(o, is_zero_width_control(o) ? 0 : width);
    }
}

}  // namespace

int main() {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();

    // Negative ordinals fall to the first row.
    sweep(lowest, -1, width_table.front().width);
    std::int64_t first = 0;
    for (const auto& row : width_table) {
        sweep(first, row.bound, row.width);
        first = std::int64_t{row.bound} + 1;
    }
    sweep(first, highest, termcols::width_past_table);

    // The reference search itself, at and around every bound.
    for (const auto& row : width_table)
        for (std::int32_t ord = row.bound - 2; ord <= row.bound + 2; ++ord) check(ord, lookup_width_linear(ord));

    std::printf("width_exhaustive: %lld mismatches over 4294967296 ordinals\n", mismatches);
    return mismatches == 0 ? 0 : 1;
}
