// The walks over str storage of 2 and 4 bytes, written once over a kernel's unit
// primitives (the concept UnitPrimitives in kernels/primitives.hpp);
// kernels/generic/walks.hpp includes it after block_search.hpp. Includes nothing.
//
// A lane's width is 1 less its zero-width ranges plus its wide ranges, so every unit
// of a block is measured at once whichever rows of the table it lies in. The lanes add
// up the differences from 1, at most one a block, and are summed into the total before
// they can overflow. As over bytes, a text shorter than a block goes to the kernel of
// shorter blocks.

// The ranges' widths counted as if every lane were inside each: where the primitives
// test the lanes outside a range (one operand from memory on x86, no copy), the walk
// starts from this and takes back each range a lane is outside.
template <const auto& ranges>
constexpr int inside_all_deltas() {
    int d = 0;
    for (const Interval& r : ranges) d += r.width == 0 ? -1 : 1;
    return d;
}

// A fold, not a loop of lambdas: the compilers keep each range's test inline, with its
// bounds as constants. The primitives are a template argument so that only the test
// they give (Units::masks_outside) is named.
template <class U, const auto& ranges, std::size_t... I>
TERMCOLS_FORCE_INLINE typename U::V range_deltas_of(typename U::V x, std::index_sequence<I...>) noexcept {
    if constexpr (U::masks_outside) {
        typename U::V d = U::splat(inside_all_deltas<ranges>());
        ((d = ranges[I].width == 0 ? U::sub(d, U::template outside<ranges, I>(x))
                                   : U::add(d, U::template outside<ranges, I>(x))),
         ...);
        return d;
    } else {
        typename U::V d = U::zero();
        ((d = ranges[I].width == 0 ? U::add(d, U::template in_range<ranges, I>(x))
                                   : U::sub(d, U::template in_range<ranges, I>(x))),
         ...);
        return d;
    }
}

template <const auto& ranges>
TERMCOLS_FORCE_INLINE Units::V range_deltas(Units::V x) noexcept {
    return range_deltas_of<Units, ranges>(x, std::make_index_sequence<ranges.size()>{});
}

// A block in the low plane needs its few zero-width ranges alone, a block wholly
// above it (CJK text) the others alone, a mixed block both.
TERMCOLS_FORCE_INLINE Units::V plane_deltas(Units::V x) noexcept {
    switch (Units::planes(x, low_plane_bound)) {
    case Planes::low:
        return range_deltas<low_zero_ranges>(x);
    case Planes::high:
        return range_deltas<high_ranges>(x);
    case Planes::both:
        break;
    }
    return Units::add(range_deltas<low_zero_ranges>(x), range_deltas<high_ranges>(x));
}

// Code points, or (as_utf16) their UTF-16 units, where a pair is two units of 1 column.
template <bool as_utf16>
TERMCOLS_FORCE_INLINE Units::V code_point_deltas(const std::uint32_t* p) noexcept {
    const auto r = Units::load32(p);
    const Units::V x = Units::narrow(r);
    const Units::V d = plane_deltas(x);
    if (!Units::above(x, low_plane_bound)) return d;  // nothing above U+FFFF either
    return Units::sub(d, as_utf16 ? Units::beyond_bmp(r) : Units::astral(r));
}

template <bool as_utf16 = false, class Unit>
TERMCOLS_FORCE_INLINE Units::V deltas_at(const Unit* p) noexcept {
    if constexpr (sizeof(Unit) == 2) return plane_deltas(Units::load16(p));
    else return code_point_deltas<as_utf16>(p);
}

// The last units short of a whole block, when the text has a block's length: the
// block that ends with the text, its lanes before them masked off.
template <bool as_utf16 = false, class Unit>
TERMCOLS_FORCE_INLINE Units::V last_deltas(const Unit* p, Offset n, Offset rest) noexcept {
    const Units::V mask = sizeof(Unit) == 2 ? Units::tail_mask16(rest) : Units::tail_mask32(rest);
    return Units::and_(deltas_at<as_utf16>(p + n - Units::lanes), mask);
}

template <bool as_utf16 = false, class Unit>
TERMCOLS_FORCE_INLINE Offset units_width(const Unit* p, Offset n) noexcept {
    if (n < Units::lanes) {
        if constexpr (as_utf16) return shorter::text_width_utf16(p, n);
        else return shorter::text_width_str(p, n);
    }
    Offset total = 0, i = 0;
    for (const Offset run : Rounds<blocks_per_sum>{n / Units::lanes}) {
        Units::V acc = Units::zero();
        for (Offset b = 0; b < run; ++b, i += Units::lanes) acc = Units::add(acc, deltas_at<as_utf16>(p + i));
        total += run * Units::lanes + Units::sum(acc);
    }
    const Offset rest = n - i;
    if (rest > 0) total += rest + Units::sum(last_deltas<as_utf16>(p, n, rest));
    return total;
}

template <class Unit>
TERMCOLS_FORCE_INLINE ColumnPos units_search(const Unit* p, Offset n, Offset pref_col) noexcept {
    return search_blocks<Units::lanes>(
        p, n, pref_col, [&](Offset i) { return Units::lanes + Units::sum(deltas_at(p + i)); },
        [&](Offset rest) { return rest + Units::sum(last_deltas(p, n, rest)); });
}

// Code points above U+FFFF, for the UTF-16 view of 4-byte storage.
inline Offset count_supplementary_ucs4(const std::uint32_t* p, Offset n) noexcept {
    Offset total = 0, i = 0;
    for (const Offset run : Rounds<blocks_per_sum>{n / Units::lanes}) {
        Units::V acc = Units::zero();
        for (Offset b = 0; b < run; ++b, i += Units::lanes)
            acc = Units::sub(acc, Units::beyond_bmp(Units::load32(p + i)));
        total += Units::sum(acc);
    }
    return total + shorter::count_supplementary_ucs4(p + i, n - i);
}

inline Offset text_width_str(const std::uint16_t* p, Offset n) noexcept { return units_width(p, n); }
inline Offset text_width_str(const std::uint32_t* p, Offset n) noexcept { return units_width(p, n); }
inline Offset text_width_utf16(const std::uint32_t* p, Offset n) noexcept { return units_width<true>(p, n); }
inline ColumnPos text_pos_for_col_str(const std::uint16_t* p, Offset n, Offset pref_col) noexcept {
    return units_search(p, n, pref_col);
}
inline ColumnPos text_pos_for_col_str(const std::uint32_t* p, Offset n, Offset pref_col) noexcept {
    return units_search(p, n, pref_col);
}
