// The walks over str storage of 2 and 4 bytes, written once over a kernel's unit
// primitives (the concept UnitPrimitives in kernels/primitives.hpp): the body of
// UnitWalks<Units> (kernels/generic/walks.hpp), so that a kernel without unit lanes
// instantiates none of it.
//
// A lane's width is 1 plus its delta, looked up (UnitLookup) or taken from the ranges
// (UnitRangeTests): less one inside a range of width 0, plus one inside one of width 2,
// so every unit of a block is measured at once whichever rows of the table it lies in.
// The lanes add up the deltas, at most one a block, and are summed into the total
// before they can overflow. A text shorter than a block is read with masked loads
// where the kernel has them (UnitFirstLoads), else goes to the kernel of shorter blocks.

// A fold, not a loop of lambdas: the compilers keep each range's test inline, with its
// bounds as constants (in_range<ranges, i>(v): all ones inside the range).
template <const auto& ranges, std::size_t... I>
static TERMCOLS_FORCE_INLINE V range_deltas_of(V x, std::index_sequence<I...>) noexcept {
    V d = Units::zero();
    ((d = ranges[I].width == 0 ? Units::add(d, Units::template in_range<ranges, I>(x))
                               : Units::sub(d, Units::template in_range<ranges, I>(x))),
     ...);
    return d;
}

template <const auto& ranges>
static TERMCOLS_FORCE_INLINE V range_deltas(V x) noexcept {
    return range_deltas_of<ranges>(x, std::make_index_sequence<ranges.size()>{});
}

// A block up to last_before_wide needs its few zero-width ranges alone, a block wholly
// past it (CJK text) the others alone, a mixed block both.
static TERMCOLS_FORCE_INLINE V spread_deltas(V x) noexcept {
    switch (Units::spread(x, last_before_wide)) {
    case UnitSpread::below:
        return range_deltas<zero_ranges_before_wide>(x);
    case UnitSpread::above:
        return range_deltas<ranges_from_wide>(x);
    case UnitSpread::both:
        break;
    }
    return Units::add(range_deltas<zero_ranges_before_wide>(x), range_deltas<ranges_from_wide>(x));
}

// Each lane's width less 1: looked up where the kernel can, else by the ranges.
static TERMCOLS_FORCE_INLINE V unit_deltas(V x) noexcept {
    if constexpr (UnitLookup<Units>) return Units::deltas(x);
    else return spread_deltas(x);
}

// Code points, or (as_utf16) their UTF-16 units, where a pair is two units of 1 column.
template <bool as_utf16>
static TERMCOLS_FORCE_INLINE V code_point_deltas(const Raw& r) noexcept {
    const V x = Units::as_units(r);
    const V d = unit_deltas(x);
    if constexpr (UnitRangeTests<Units>)
        if (!Units::above(x, last_before_wide)) return d;  // nothing above U+FFFF either
    return Units::sub(d, as_utf16 ? Units::supplementary(r) : Units::supplementary_wide(r));
}

template <bool as_utf16 = false, class Unit>
static TERMCOLS_FORCE_INLINE V deltas_at(const Unit* p) noexcept {
    if constexpr (sizeof(Unit) == 2) return unit_deltas(Units::load16(p));
    else return code_point_deltas<as_utf16>(Units::load32(p));
}

// The last units short of a whole block, when the text has a block's length: the
// block that ends with the text, its lanes before them masked off.
template <bool as_utf16 = false, class Unit>
static TERMCOLS_FORCE_INLINE V last_deltas(const Unit* p, Offset n, Offset rest) noexcept {
    const V mask = sizeof(Unit) == 2 ? Units::tail_mask16(rest) : Units::tail_mask32(rest);
    return Units::and_(deltas_at<as_utf16>(p + n - Units::lanes), mask);
}

// The deltas of the n units from p, 0 < n <= lanes, where the kernel loads only those:
// the lanes past them read as U+0000, of delta 0.
template <bool as_utf16 = false, class Unit>
static TERMCOLS_FORCE_INLINE V first_deltas(const Unit* p, Offset n) noexcept {
    if constexpr (sizeof(Unit) == 2) return unit_deltas(Units::load16_first(p, n));
    else return code_point_deltas<as_utf16>(Units::load32_first(p, n));
}

// The last units short of a whole block: by the masked load where the kernel has one (no
// block read again, no lanes masked off after), else from the block that ends the text.
template <bool as_utf16 = false, class Unit>
static TERMCOLS_FORCE_INLINE V rest_deltas(const Unit* p, Offset n, Offset rest) noexcept {
    if constexpr (UnitFirstLoads<Units>) return first_deltas<as_utf16>(p + n - rest, rest);
    else return last_deltas<as_utf16>(p, n, rest);
}

// A text shorter than a block: where the kernel loads only its units, one block of them;
// else the kernel of shorter blocks.
template <bool as_utf16, class Unit>
static TERMCOLS_FORCE_INLINE Offset first_width(const Unit* p, Offset n) noexcept {
    if (n == 0) return 0;
    return n + Units::sum(first_deltas<as_utf16>(p, n));
}

template <bool as_utf16, class Unit>
static TERMCOLS_FORCE_INLINE Offset short_width(const Unit* p, Offset n) noexcept {
    if constexpr (UnitFirstLoads<Units>) return first_width<as_utf16>(p, n);
    else if constexpr (as_utf16) return shorter::text_width_utf16(p, n);
    else return shorter::text_width_str(p, n);
}

template <class Unit>
static TERMCOLS_FORCE_INLINE ColumnPos short_search(const Unit* p, Offset n, Offset pref_col) noexcept {
    if constexpr (UnitFirstLoads<Units>) return first_search(p, n, pref_col, [&] { return first_width<false>(p, n); });
    else return shorter::text_pos_for_col_str(p, n, pref_col);
}

// A line, where the kernel loads only the units it is given: its whole blocks, then its
// last 1 to lanes units by one masked load, summed once (no lane counts past few_blocks).
// Where the kernel gives a block's lanes as bit masks, each block is counted by them
// instead: two bit counts a block, no sum across the lanes, whose steps would lengthen
// the line's chain of latencies by more than the counts take; 16-bit units by the
// kernel's path of short latency where it has one (UnitDeltaTotals).
template <bool as_utf16, class Unit>
static TERMCOLS_FORCE_INLINE Offset line_width(const Unit* p, Offset n) noexcept {  // 0 < n
    static_assert(std::has_single_bit(unsigned{Units::lanes}) && few_blocks < blocks_per_sum);
    const Offset last = (n - 1) & -Offset{Units::lanes};  // the last block's start
    if constexpr (UnitDeltaTotals<Units> && sizeof(Unit) == 2) {
        // Two blocks at a time, the last with the line's end.
        const V end = Units::load16_first(p + last, n - last);
        Offset total = n, i = 0;
        for (; i + Units::lanes < last; i += 2 * Units::lanes)
            total += Units::delta_total(Units::load16(p + i), Units::load16(p + i + Units::lanes));
        return total + (i < last ? Units::delta_total(Units::load16(p + i), end) : Units::delta_total(end));
    } else if constexpr (UnitLaneMasks<Units>) {
        const auto counted = [](V d) {
            return Offset{std::popcount(Units::wide_lanes(d))} - Offset{std::popcount(Units::zero_lanes(d))};
        };
        Offset total = n + counted(first_deltas<as_utf16>(p + last, n - last));
        for (Offset i = 0; i < last; i += Units::lanes) total += counted(deltas_at<as_utf16>(p + i));
        return total;
    }
    V acc = first_deltas<as_utf16>(p + last, n - last);
    for (Offset i = 0; i < last; i += Units::lanes) acc = Units::add(acc, deltas_at<as_utf16>(p + i));
    return n + Units::sum(acc);
}

template <bool as_utf16 = false, class Unit>
static TERMCOLS_FORCE_INLINE Offset units_width(const Unit* p, Offset n) noexcept {
    if constexpr (UnitFirstLoads<Units>)  // 0 < n <= few_blocks * lanes, in one test
        if (static_cast<std::uint64_t>(n - 1) < std::uint64_t{few_blocks * Units::lanes})
            return line_width<as_utf16>(p, n);
    if (n < Units::lanes) return short_width<as_utf16>(p, n);
    const Offset whole = n - n % Units::lanes;
    Offset total = n, i = 0;
    V acc = Units::zero();
    // The lanes are summed once a text (the units past the whole blocks join that sum),
    // or when they could count no more.
    for (;;) {
        const Offset stop =
            whole - i > (blocks_per_sum - 1) * Units::lanes ? i + (blocks_per_sum - 1) * Units::lanes : whole;
        for (; i < stop; i += Units::lanes) acc = Units::add(acc, deltas_at<as_utf16>(p + i));
        if (i == whole) break;
        total += Units::sum(acc);
        acc = Units::zero();
    }
    if (whole < n) acc = Units::add(acc, rest_deltas<as_utf16>(p, n, n - whole));
    total += Units::sum(acc);
    return total;
}

// The search by blocks, out of line: the entry, where its flat walk does not answer,
// tail-calls it.
template <class Unit>
static TERMCOLS_OUT_OF_LINE ColumnPos search_unit_blocks(const Unit* p, Offset n, Offset pref_col) noexcept {
    if (n < Units::lanes) return short_search(p, n, pref_col);
    return search_blocks<Units::lanes>(
        p, n, pref_col, [&](Offset i) { return Units::lanes + Units::sum(deltas_at(p + i)); },
        [&](Offset rest) { return rest + Units::sum(rest_deltas(p, n, rest)); });
}

template <class Unit>
static TERMCOLS_FORCE_INLINE ColumnPos units_search(const Unit* p, Offset n, Offset pref_col) noexcept {
    return flat_first<Units::lanes, &search_unit_blocks<Unit>>(p, n, pref_col);
}

// Code points above U+FFFF, for the UTF-16 view of 4-byte storage.
static inline Offset count_supplementary_ucs4(const std::uint32_t* p, Offset n) noexcept {
    Offset total = 0, i = 0;
    for (const Offset run : Rounds<blocks_per_sum>{n / Units::lanes}) {
        V acc = Units::zero();
        for (Offset b = 0; b < run; ++b, i += Units::lanes)
            acc = Units::sub(acc, Units::supplementary(Units::load32(p + i)));
        total += Units::sum(acc);
    }
    return total + shorter::count_supplementary_ucs4(p + i, n - i);
}
