// Runs of 3-byte UTF-8 characters (CJK text) a block of Units::lanes characters at a
// time, written once over a kernel's unit primitives and their 3-byte gather (the
// concept ThreeByteGather): part of the body of UnitWalks<Units>
// (kernels/generic/walks.hpp), after unit_walks.hpp, whose deltas measure the gathered
// ordinals. The walk between blocks (utf8_walks.hpp) calls these where a run of 3-byte
// characters starts, and takes the characters after the last block.

static constexpr Offset three_chars = Units::lanes, three_bytes = 3 * three_chars;

// Whether the block at p (inside the text) looks like 3-byte characters: its middle and
// last ones, two bytes read where the gather costs a block's worth of work, tested again
// at every block of a run, whose end fails it as a rule.
static TERMCOLS_FORCE_INLINE bool looks_three(const std::uint8_t* text, Offset p) noexcept {
    return (text[p + three_bytes / 2 - 3] & 0xF0) == 0xE0 && (text[p + three_bytes - 3] & 0xF0) == 0xE0;
}

// Whether a block may start at p, where a 3-byte character's lead stands (the callers
// test that): its last lead lies before end, its bytes inside the text, and it looks
// like 3-byte characters.
static TERMCOLS_FORCE_INLINE bool three_block_at(const std::uint8_t* text, Offset count, Offset end,
                                                 Offset p) noexcept {
    return (end - p >= three_bytes || (end - p > three_bytes - 3 && count - p >= three_bytes)) && looks_three(text, p);
}

// Whether no byte of the block at p (inside the text) is ASCII, by two byte blocks. The
// walk between blocks asks it at every run of 3-byte characters before the gather is
// paid for: a space between words, as in Korean, ends most runs short of a block. The
// AVX-512 blocks try a run at most once a 64-byte block, where CJK runs are long, and do
// without it.
static TERMCOLS_FORCE_INLINE bool no_ascii_in_block(const std::uint8_t* text, Offset p) noexcept {
    static_assert(three_bytes >= Bytes::lanes && three_bytes <= 2 * Bytes::lanes, "two byte blocks cover a block");
    const auto high = [&](Offset at) { return Bytes::high_bits(Bytes::load(text + at)); };
    return (high(p) & high(p + three_bytes - Bytes::lanes)) == low_bits(Bytes::lanes * Bytes::bits);
}

// After at least one block, the characters left before end (fewer than a block) come
// from the block that ends with them, its earlier lanes (taken already) as U+0000, of
// delta 0; k gets their number, 0 where they are not all of 3 bytes.
static TERMCOLS_FORCE_INLINE V last_three_units(const std::uint8_t* text, Offset count, Offset end, Offset p,
                                                Offset& k) noexcept {
    k = (end - p + 2) / 3;  // the leads at p, p + 3, ... before end
    V units;
    if (k >= three_chars || count - p < 3 * k || !Units::three_units(text + p + 3 * k - three_bytes, units)) {
        k = 0;
        return Units::zero();
    }
    return Units::and_(units, Units::last_three_chars(k));
}

// Blocks from p on, then the characters left before end when they make less than a
// block; p moves past them. False where no block starts at p.
static TERMCOLS_FORCE_INLINE bool three_byte_blocks_width(const std::uint8_t* text, Offset count, Offset end,
                                                          Offset& pos, Offset& sum) noexcept {
    return (text[pos] & 0xF0) == 0xE0 && three_block_at(text, count, end, pos) &&
           three_blocks_from(text, count, end, pos, sum);
}

// The same from the walk between blocks, where a 3-byte character starts at pos: it
// found the form, so the lead is not read again.
static TERMCOLS_FORCE_INLINE bool three_run_blocks_width(const std::uint8_t* text, Offset count, Offset end,
                                                         Offset& pos, Offset& sum) noexcept {
    return three_block_at(text, count, end, pos) && no_ascii_in_block(text, pos) &&
           three_blocks_from(text, count, end, pos, sum);
}

// The blocks from pos, where three_block_at lets one start. A line's blocks are each
// summed by the kernel's path of short latency where it has one (UnitDeltaTotals), as
// str lines are; a longer text's are summed in the lanes once a run (the characters
// after the blocks join the last sum), or when they could count no more.
static TERMCOLS_FORCE_INLINE bool three_blocks_from(const std::uint8_t* text, Offset count, Offset end, Offset& pos,
                                                    Offset& sum) noexcept {
    Offset p = pos;
    // The blocks that lie wholly inside the text and whose last lead lies before end.
    const Offset room = end - p + 2 < count - p ? end - p + 2 : count - p;
    bool line = false;
    if constexpr (UnitDeltaTotals<Units>) line = end <= utf8_line_bytes;
    V units, acc = Units::zero(), held = Units::zero();  // a line's block held for the next: two summed as one
    bool holding = false;
    Offset in_acc = 0;
    const auto take = [&](V u) TERMCOLS_FORCE_INLINE_LAMBDA {
        if constexpr (UnitDeltaTotals<Units>) {
            if (line) {
                if (holding) sum += Units::delta_total(held, u);
                held = u;
                holding = !holding;
                return;
            }
        }
        acc = Units::add(acc, unit_deltas(u));
    };
    for (Offset left = room / three_bytes;
         left > 0 && (p == pos || looks_three(text, p)) && Units::three_units(text + p, units); --left) {
        take(units);
        p += three_bytes;
        sum += three_chars;
        if (++in_acc == blocks_per_sum - 1) {
            sum += Units::sum(acc);
            acc = Units::zero();
            in_acc = 0;
        }
    }
    if (p == pos) return false;
    if (p < end) {
        Offset k = 0;
        const V last = last_three_units(text, count, end, p, k);
        if (k > 0) take(last);
        p += 3 * k;
        sum += k;
    }
    if constexpr (UnitDeltaTotals<Units>)
        if (holding) sum += Units::delta_total(held);
    if (!line) sum += Units::sum(acc);
    pos = p;
    return true;
}

// The same blocks, each taken only when the column after it stays at or below pref_col.
// None is tried when less than a block's characters' columns are left (tested first, the
// cheaper test): the characters one by one reach the stop sooner than a block measured.
// Where the kernel finds the stop inside a block (Utf8Blocks, its characters in order by
// three_in_order), the first block that passes pref_col is where the search ends: stop
// gets true and pos the lead of the character that passes it.
static TERMCOLS_FORCE_INLINE bool three_byte_blocks_search(const std::uint8_t* text, Offset count, Offset end,
                                                           Offset& pos, Offset& col, Offset pref_col,
                                                           bool& stop) noexcept {
    constexpr bool stops_inside = Utf8Blocks<Units> && requires(V v) {
        { Units::three_in_order(v) } -> std::same_as<V>;
    };
    if (pref_col - col < three_chars || (text[pos] & 0xF0) != 0xE0 || !three_block_at(text, count, end, pos))
        return false;
    // The AVX-512 blocks try a run at most once a block and do without the ASCII test,
    // as their width does (three_byte_blocks_width).
    if constexpr (!Utf8Blocks<Units>)
        if (!no_ascii_in_block(text, pos)) return false;
    Offset p = pos;
    V units;
    while (end - p > three_bytes - 3 && count - p >= three_bytes && Units::three_units(text + p, units)) {
        const V d = unit_deltas(units);
        if constexpr (stops_inside) {
            const std::uint32_t wide = Units::wide_lanes(d), zero = Units::zero_lanes(d);
            const Offset w = three_chars + std::popcount(wide) - std::popcount(zero), r = pref_col - col;
            if (w > r) {
                const V in_order = Units::three_in_order(d);
                Offset before = 0;
                const Offset lane = stop_lane(~Units::zero_lanes(in_order) & low_bits(three_chars),
                                              Units::wide_lanes(in_order), r, before);
                pos = p + 3 * lane;
                col += before;
                stop = true;
                return true;
            }
            col += w;
        } else {
            const Offset w = three_chars + Units::sum(d);
            if (w > pref_col - col) break;
            col += w;
        }
        p += three_bytes;
    }
    if (p == pos) return false;
    if (p < end && end - p <= three_bytes - 3) {
        Offset k = 0;
        const V last = unit_deltas(last_three_units(text, count, end, p, k));
        const Offset w = k + Units::sum(last);
        if (k > 0 && w <= pref_col - col) {
            col += w;
            p += 3 * k;
        }
    }
    pos = p;
    return true;
}
