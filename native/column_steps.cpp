// A column search taken in steps (what the checked layer does past a 32-bit column)
// against the one search, with steps as small as the widest character, over random
// str units and UTF-8 text of every width class, every start and column.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "api/functions.hpp"

namespace {

using termcols::ColumnPos;
using termcols::Offset;
using termcols::UnitSpan;
using termcols::api::detail::in_steps;

long long mismatches = 0;

void report(const char* form, Offset start, Offset pref_col, ColumnPos got, ColumnPos want) {
    if (++mismatches <= 10)
        std::printf("%s from %ld to column %ld: in steps (%ld, %ld), one search (%ld, %ld)\n", form,
                    static_cast<long>(start), static_cast<long>(pref_col), static_cast<long>(got.pos),
                    static_cast<long>(got.col), static_cast<long>(want.pos), static_cast<long>(want.col));
}

// Every start and every column up to past the text's width, for each step size.
template <class Search>
void compare(const char* form, Offset length, Search search) {
    for (Offset start = 0; start < length; ++start) {
        for (Offset pref_col = 0; pref_col <= 2 * (length - start) + 2; ++pref_col) {
            const ColumnPos want = search(start, static_cast<std::int32_t>(pref_col));
            const auto check = [&](ColumnPos got) {
                if (got != want) report(form, start, pref_col, got, want);
            };
            check(in_steps<2>(start, length, pref_col, search));
            check(in_steps<3>(start, length, pref_col, search));
            check(in_steps<7>(start, length, pref_col, search));
        }
    }
}

void append_utf8(std::vector<std::uint8_t>& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

int main() {
    // Narrow, wide, zero-width (combining marks, the zero-width controls) and
    // surrogate-range code points, so that steps end before wide characters and on
    // zero-width ones.
    constexpr std::uint32_t alphabet[] = {'a', ' ', 0x0E, 0x0301, 0x200B, 0x3042, 0xFF21, 0x4E00, 0xD800, 0x00E9};
    std::mt19937 gen(20261221);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint16_t> units(1 + round % 40);
        for (auto& u : units) u = static_cast<std::uint16_t>(alphabet[pick(gen)]);
        const UnitSpan<std::uint16_t> span{units.data(), static_cast<Offset>(units.size())};
        compare("str", span.length, [&](Offset from, std::int32_t col) {
            return termcols::text_pos_for_col_str(span, from, span.length, col);
        });

        std::vector<std::uint8_t> bytes;
        for (std::uint16_t u : units)
            if (u < 0xD800 || u > 0xDFFF) append_utf8(bytes, u);
        const auto n = static_cast<Offset>(bytes.size());
        if (n == 0) continue;
        compare("utf8", n, [&](Offset from, std::int32_t col) {
            return termcols::text_pos_for_col_utf8(bytes.data(), n, from, n, col);
        });
    }
    std::printf("column_steps: %lld mismatches\n", mismatches);
    return mismatches == 0 ? 0 : 1;
}
