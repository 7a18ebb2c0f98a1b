// The column search over blocks of str units, written once for the byte and the unit
// walks of a kernel (kernels/generic/walks.hpp includes it first, inside the kernel's
// namespace, so it includes nothing itself).

// Takes blocks of `lanes` units while the column after each stays at or below
// pref_col; block_width(i) is the width of the block at i, last_width(rest) that of the
// last rest units (0 < rest < lanes) from the block that ends with the text. A text
// shorter than a block goes to the kernel of shorter blocks; a search that stops
// inside a block finishes in that block with the scalar walk, which needs no set-up.
// A text shorter than a block that the kernel measures whole (width() gives it, for
// 0 <= n < lanes): taken whole where it fits, else walked plainly.
template <class Unit, class Width>
TERMCOLS_FORCE_INLINE ColumnPos first_search(const Unit* p, Offset n, Offset pref_col, Width&& width) noexcept {
    if (n == 0) return {0, 0};
    if (const Offset w = width(); w <= pref_col) return {n, w};
    return scalar::text_pos_for_col_str(p, n, pref_col);
}

template <int lanes, class Unit, class BlockWidth, class LastWidth>
TERMCOLS_FORCE_INLINE ColumnPos search_blocks(const Unit* p, Offset n, Offset pref_col, BlockWidth&& block_width,
                                              LastWidth&& last_width) noexcept {
    if (n < lanes) return shorter::text_pos_for_col_str(p, n, pref_col);
    Offset i = 0;
    Offset col = 0;
    const auto in_block = [&](Offset units) {
        const ColumnPos found = scalar::text_pos_for_col_str(p + i, units, pref_col - col);
        return ColumnPos{i + found.pos, col + found.col};
    };
    // A budget below the columns of a block of units as wide as the first mostly ends
    // inside the first block: the scalar walk over it answers with no block measured,
    // and hands on where it takes it whole.
    if (pref_col < 2 * lanes && pref_col < lanes * lookup_width(static_cast<std::int32_t>(p[0]))) {
        const ColumnPos first = in_block(lanes);
        if (first.pos < lanes) return first;
        i = lanes;
        col = first.col;
    }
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
