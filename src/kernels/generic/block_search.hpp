// The column search over blocks of str units, written once for the byte and the unit
// walks of a kernel (kernels/generic/walks.hpp includes it first, inside the kernel's
// namespace, so it includes nothing itself).

// A unit's width by the flat table, as lookup_width reads it.
template <class Unit>
TERMCOLS_FORCE_INLINE int unit_width(Unit u) noexcept {
    if constexpr (sizeof(Unit) < 4) return bmp_widths[u];
    else return lookup_width(static_cast<std::int32_t>(u));
}

// Whether the 8 bytes from q are all ASCII of width 1 (from narrow_ascii_from to 0x7E,
// the letters, digits and punctuation): each byte at or above the first with its high
// bit forced, none reaching 0x7F by one more, none of 0x80 or above.
inline constexpr std::uint64_t narrow_ascii_from = [] {
    std::uint64_t b = 0x7E;
    while (b > 0 && lookup_width(static_cast<std::int32_t>(b - 1)) == 1) --b;
    return b;
}();
static_assert(lookup_width(0x7E) == 1 && narrow_ascii_from <= 0x20, "the printable ASCII bytes measure 1");
TERMCOLS_FORCE_INLINE bool narrow_ascii8(const std::uint8_t* q) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101u, high = ones * 0x80;
    const std::uint64_t w = platform::load_le64(q);
    return (((w | high) - ones * narrow_ascii_from) & ~(w + ones) & ~w & high) == high;
}

// The units from p taken while the column stays at or below pref_col (0 <= pref_col),
// by the flat table four at a time (8 printable ASCII bytes by one test first): four
// that fit by one test of their sum, the four that hold the stop one by one from the
// widths already read, with no branch back, and the last units (fewer than four) one
// by one. No set-up at all, and few registers, so a short search ends in it sooner
// than a block is measured. left, the columns still free, never goes below 0.
template <bool ascii_words = true, class Unit>
TERMCOLS_FORCE_INLINE ColumnPos flat_search(const Unit* p, Offset n, Offset pref_col) noexcept {
    Offset left = pref_col, i = 0;
    if constexpr (sizeof(Unit) == 1 && ascii_words)
        for (; i < n - 7 && left >= 8 && narrow_ascii8(p + i); i += 8) left -= 8;
    for (; i < n - 3; i += 4) {
        Offset a, b, c, d;
        if constexpr (sizeof(Unit) < 4) {
            a = bmp_widths[p[i]], b = bmp_widths[p[i + 1]], c = bmp_widths[p[i + 2]], d = bmp_widths[p[i + 3]];
        } else {
            // Code points above U+FFFF are rare: one test for four.
            const std::uint32_t u = p[i], v = p[i + 1], x = p[i + 2], y = p[i + 3];
            if ((u | v | x | y) <= 0xFFFF) a = bmp_widths[u], b = bmp_widths[v], c = bmp_widths[x], d = bmp_widths[y];
            else a = unit_width(u), b = unit_width(v), c = unit_width(x), d = unit_width(y);
        }
        if (const Offset s = a + b + c + d; s <= left) {
            left -= s;
            continue;
        }
        // The stop lies among these four.
        if (a > left) return {i, pref_col - left};
        left -= a;
        if (b > left) return {i + 1, pref_col - left};
        left -= b;
        if (c > left) return {i + 2, pref_col - left};
        return {i + 3, pref_col - left + c};
    }
    for (; i < n; ++i) {
        const int w = unit_width(p[i]);
        if (w > left) break;
        left -= w;
    }
    return {i, pref_col - left};
}

// A text shorter than a block that the kernel measures whole (width() gives it, for
// 0 <= n < lanes): taken whole where it fits, else walked by the flat table.
template <class Unit, class Width>
TERMCOLS_FORCE_INLINE ColumnPos first_search(const Unit* p, Offset n, Offset pref_col, Width&& width) noexcept {
    if (n == 0) return {0, 0};
    if (const Offset w = width(); w <= pref_col) return {n, w};
    return flat_search(p, n, pref_col);
}

// A budget below the columns of a text's first units, as wide as the first (or narrow,
// where that one is of width 0), mostly ends among them: the flat walk over them
// answers before anything is set up for a block. They are a block, or a few blocks of a
// narrow kernel, whose tests cost more than the flat walk a unit. Otherwise
// blocks(p, n, pref_col), the search by blocks, takes the text: a tail call with the
// entry's own arguments, so that the short path saves no registers for it; and where
// the flat walk takes those units whole (zero widths), it takes the rest.
template <int lanes, auto blocks, class Unit>
TERMCOLS_FORCE_INLINE ColumnPos flat_first(const Unit* p, Offset n, Offset pref_col) noexcept {
    constexpr Offset reach = lanes < 32 ? 32 : lanes;
    // The common short budget is known without a look at the text.
    if (pref_col < reach || (pref_col < 2 * reach && n > 0 && unit_width(p[0]) == 2)) [[likely]] {
        if (n <= reach) return flat_search(p, n, pref_col);
        // Bounded by a constant, so that the walk keeps n out of its registers.
        const ColumnPos first = flat_search(p, reach, pref_col);
        if (first.pos < reach) return first;
        const ColumnPos rest = blocks(p + reach, n - reach, pref_col - first.col);
        return {reach + rest.pos, first.col + rest.col};
    }
    return blocks(p, n, pref_col);
}

// Takes blocks of `lanes` units while the column after each stays at or below
// pref_col; block_width(i) is the width of the block at i, last_width(rest) that of the
// last rest units (0 < rest < lanes) from the block that ends with the text (n >=
// lanes). A search that stops inside a block finishes in that block by the flat walk,
// which needs no set-up.
template <int lanes, class Unit, class BlockWidth, class LastWidth>
TERMCOLS_FORCE_INLINE ColumnPos search_blocks(const Unit* p, Offset n, Offset pref_col, BlockWidth&& block_width,
                                              LastWidth&& last_width) noexcept {
    Offset i = 0, col = 0;
    const auto in_block = [&](Offset units) TERMCOLS_FORCE_INLINE_LAMBDA {
        // Without the ASCII words, whose constants would take registers from the blocks.
        const ColumnPos found = flat_search<false>(p + i, units, pref_col - col);
        return ColumnPos{i + found.pos, col + found.col};
    };
    while (n - i >= lanes) {
        const Offset w = block_width(i);
        if (w > pref_col - col) return in_block(lanes);
        col += w;
        i += lanes;
    }
    const Offset rest = n - i;
    if (rest == 0) return {n, col};
    const Offset w = last_width(rest);
    if (w <= pref_col - col) return {n, col + w};
    return in_block(rest);
}
