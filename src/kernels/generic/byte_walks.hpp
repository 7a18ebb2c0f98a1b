// The walks over str storage of 1 byte, written once over a kernel's byte primitives
// (the concept BytePrimitives in kernels/primitives.hpp); kernels/generic/walks.hpp
// includes it after block_search.hpp, inside the kernel's namespace. A text shorter than
// a block is read with masked loads where the kernel has them (ByteFirstLoads), else
// goes to the kernel of shorter blocks, the cheapest walk that is right for it.

// The bits set in m: one instruction where the kernel's processor has it (its AVX-512
// feature includes POPCNT); the baseline's count, inlined here, keeps its test for 0
// beside that instruction.
TERMCOLS_FORCE_INLINE int bit_count(std::uint64_t m) noexcept {
    if constexpr ((needs & avx512_feature) != 0) return std::popcount(m);
    else return platform::count_bits(m);
}

// All ones in the bytes whose value measures 0: a fold, not a loop, so that the
// compilers keep each range's test inline with its bounds as constants, or as operands
// from memory where the kernel reads them so (ByteZeroRanges).
template <class B, std::size_t... I>
TERMCOLS_FORCE_INLINE typename B::V zero_width_of(typename B::V x, std::index_sequence<I...>) noexcept {
    typename B::V m = B::zero();
    if constexpr (ByteZeroRanges<B>) ((m = B::or_(m, B::template in_zero_range<I>(x))), ...);
    else
        ((m = B::or_(m, B::in_range(x, static_cast<std::uint8_t>(byte_zero_ranges[I].lo),
                                    static_cast<std::uint8_t>(byte_zero_ranges[I].hi - byte_zero_ranges[I].lo)))),
         ...);
    return m;
}

template <class B = Bytes>
TERMCOLS_FORCE_INLINE typename B::V zero_width(typename B::V x) noexcept {
    return zero_width_of<B>(x, std::make_index_sequence<byte_zero_ranges.size()>{});
}

template <class B, std::size_t... I>
TERMCOLS_FORCE_INLINE std::uint64_t zero_bits_of(typename B::V x, std::index_sequence<I...>) noexcept {
    return (B::template zero_range_bits<I>(x) | ...);
}

// Where the compares give bit masks at once (ByteRangeBits), the masks are or-ed, not
// the lanes.
template <class B = Bytes>
TERMCOLS_FORCE_INLINE std::uint64_t zero_bits(typename B::V x) noexcept {
    if constexpr (ByteRangeBits<B>) return zero_bits_of<B>(x, std::make_index_sequence<byte_zero_ranges.size()>{});
    else return B::bit_mask(zero_width<B>(x));
}

// Bytes of width 0 in the whole blocks from p.
inline Offset count_zero(const std::uint8_t* p, Offset blocks) noexcept {
    Offset zeros = 0;
    for (const Offset run : Rounds<Bytes::blocks_per_lane_total>{blocks}) {
        Bytes::V acc = Bytes::zero();
        for (Offset b = 0; b < run; ++b, p += Bytes::lanes) acc = Bytes::count_lanes(acc, zero_width(Bytes::load(p)));
        zeros += Bytes::lane_total(acc);
    }
    return zeros;
}

// Bytes of width 0 in the ASCII blocks among the next `blocks` from p; taken gets the
// number of blocks before the first that holds a byte of 0x80 or above.
inline Offset ascii_run(const std::uint8_t* p, Offset blocks, Offset& taken) noexcept {
    Offset zeros = 0, done = 0;
    for (const Offset run : Rounds<Bytes::blocks_per_lane_total>{blocks}) {
        Bytes::V acc = Bytes::zero();
        Offset b = 0;
        for (; b < run; ++b) {
            const Bytes::V x = Bytes::load(p + (done + b) * Bytes::lanes);
            if (Bytes::any_high(x)) break;
            acc = Bytes::count_lanes(acc, zero_width(x));
        }
        zeros += Bytes::lane_total(acc);
        done += b;
        if (b < run) break;
    }
    taken = done;
    return zeros;
}

// Width 0 among the last rest bytes of the n before p + n, from one block that ends
// there (n >= lanes, 0 < rest < lanes): the lanes before them were counted already.
inline int zero_in_last(const std::uint8_t* p, Offset n, Offset rest) noexcept {
    const std::uint64_t zero = zero_bits(Bytes::load(p + n - Bytes::lanes));
    return platform::count_bits(zero >> ((Bytes::lanes - rest) * Bytes::bits)) / Bytes::bits;
}

// Up to this many blocks of 32 bytes or more (a line), each block's bytes of width 0
// are counted from its bit mask: no lanes to set up and sum, which cost a short text
// more than its blocks. Narrower blocks keep to the lanes: for them the extra test
// cost more than it saved (bench/kernels_callgrind.py).
inline constexpr Offset few_blocks = 4;

// A text of UTF-8 up to this many bytes is a line, whose units the walks count block by
// block by the kernel's path of short latency where it has one (UnitDeltaTotals), as
// they count a line of str.
inline constexpr Offset utf8_line_bytes = few_blocks * Bytes::lanes;

// A text shorter than a block, where the kernel loads only its bytes: the bytes past it
// read as 0, of width 1, so none of them counts as zero-width.
template <class B = Bytes>
TERMCOLS_FORCE_INLINE Offset first_width(const std::uint8_t* p, Offset n) noexcept {
    return n == 0 ? 0 : n - platform::count_bits(zero_bits(B::load_first(p, n))) / B::bits;
}

template <class B = Bytes>
TERMCOLS_FORCE_INLINE Offset short_width(const std::uint8_t* p, Offset n) noexcept {
    if constexpr (ByteFirstLoads<B>) return first_width<B>(p, n);
    else return shorter::text_width_str(p, n);
}

template <class B = Bytes>
TERMCOLS_FORCE_INLINE ColumnPos short_search(const std::uint8_t* p, Offset n, Offset pref_col) noexcept {
    if constexpr (ByteFirstLoads<B>) return first_search(p, n, pref_col, [&] { return first_width<B>(p, n); });
    else return shorter::text_pos_for_col_str(p, n, pref_col);
}

// A line, where the kernel loads the first bytes of a block alone: its whole blocks, then
// its last 1 to lanes bytes by one masked load, so that no block is read twice and shifted.
template <class B = Bytes>
TERMCOLS_FORCE_INLINE Offset line_width(const std::uint8_t* p, Offset n) noexcept {  // 0 < n
    static_assert(std::has_single_bit(unsigned{B::lanes}));
    const Offset last = (n - 1) & -Offset{B::lanes};  // the last block's start: 1 to lanes bytes from it
    Offset zeros = 0;
    for (Offset i = 0; i < last; i += B::lanes) zeros += bit_count(zero_bits<B>(B::load(p + i)));
    zeros += bit_count(zero_bits<B>(B::load_first(p + last, n - last)));
    return n - zeros / B::bits;
}

// Inlined into the kernel's entry, which is then this walk itself, not a jump to it.
TERMCOLS_FORCE_INLINE Offset text_width_str(const std::uint8_t* p, Offset n) noexcept {
    if constexpr (ByteFirstLoads<Bytes>)  // 0 < n <= few_blocks * lanes, in one test
        if (static_cast<std::uint64_t>(n - 1) < std::uint64_t{few_blocks * Bytes::lanes}) return line_width(p, n);
    if (n < Bytes::lanes) return short_width(p, n);
    const Offset blocks = n / Bytes::lanes, rest = n - blocks * Bytes::lanes;
    if (Bytes::lanes >= 32 && blocks <= few_blocks) {
        // Its own last block, so that the compilers build the bounds once for both.
        Offset zeros = 0;
        for (Offset b = 0; b < blocks; ++b)
            zeros += platform::count_bits(zero_bits(Bytes::load(p + b * Bytes::lanes))) / Bytes::bits;
        return n - zeros - (rest == 0 ? 0 : zero_in_last(p, n, rest));
    }
    return n - count_zero(p, blocks) - (rest == 0 ? 0 : zero_in_last(p, n, rest));
}

// The search by blocks, out of line: the entry, where its flat walk does not answer,
// tail-calls it.
TERMCOLS_OUT_OF_LINE inline ColumnPos search_byte_blocks(const std::uint8_t* p, Offset n, Offset pref_col) noexcept {
    if (n < Bytes::lanes) return short_search(p, n, pref_col);
    return search_blocks<Bytes::lanes>(
        p, n, pref_col,
        [&](Offset i) { return Bytes::lanes - platform::count_bits(zero_bits(Bytes::load(p + i))) / Bytes::bits; },
        [&](Offset rest) { return rest - zero_in_last(p, n, rest); });
}

inline ColumnPos text_pos_for_col_str(const std::uint8_t* p, Offset n, Offset pref_col) noexcept {
    return flat_first<Bytes::lanes, &search_byte_blocks>(p, n, pref_col);
}
