// UTF-8 a block of bytes at a time where the kernel compresses a block's characters into
// units (the concept Utf8Blocks): part of the body of UnitWalks<Units>
// (kernels/generic/walks.hpp), after unit_walks.hpp. Blocks lie 64 bytes apart whatever
// their characters; an ASCII block is measured by its zero-width bytes alone, and a
// block that holds a character the kernel does not take whole (a malformed one) is
// decoded a character at a time. One walk serves the width and the column search: what
// each does with a block is its Walk's (below). A kernel that compresses bytes counts
// bits in one instruction (std::popcount, not the baseline's platform::count_bits).

using Chars = Utf8Chars<Units>;

// Every block from the text's start to end, each given to walk, which takes it whole or
// stops in it: walk.ascii(base, lead_end, zero) a block of ASCII (its zero-width bytes'
// bits), walk.block(base, c) another that the kernel measures, walk.one(pos, w)
// a character decoded alone, walk.three(pos, stop) a run of 3-byte characters from pos,
// moving pos past those it takes, or setting stop where it stops among them (where the
// kernel gathers them). Each gives false where the
// walk stops there. True where every character that starts before end was taken;
// reached then gets the offset after the last of them.
template <class Walk, class B = Bytes>
static TERMCOLS_FORCE_INLINE bool utf8_blocks(const std::uint8_t* text, Offset count, Offset end, Walk& walk,
                                              Offset& reached) noexcept {
    static_assert(B::lanes == 64 && B::bits == 1, "a block's bytes as the bits of one mask");
    std::uint64_t carry = 0;  // the block's first bytes that continue the last block's character
    Offset after = 0;
    for (Offset base = 0; base < end; base += B::lanes) {
        // A run of 3-byte characters goes to their gather, which fills all of a block's
        // lanes; the blocks go on from where it stops.
        if constexpr (ThreeByteGather<Units>) {
            Offset pos = base + std::popcount(carry);
            bool stop = false;
            if (pos < end && walk.three(pos, stop)) {
                if (stop) return false;
                base = after = pos;
                carry = 0;
                if (base >= end) break;
            }
        }
        const Offset readable = count - base, lead_end = end - base < B::lanes ? end - base : B::lanes;
        const typename B::V x = readable < B::lanes ? B::load_first(text + base, readable) : B::load(text + base);
        if (!B::any_high(x)) {
            if (!walk.ascii(base, lead_end, zero_bits<B>(x) & low_bits(static_cast<int>(lead_end)))) return false;
            after = base + lead_end;
            continue;
        }
        Chars c;
        if (Units::utf8_block(text + base, readable, lead_end, carry, c)) {
            if (!walk.block(base, c)) return false;
            after = base + lead_end + c.tail;
            continue;
        }
        const Offset block_end = base + B::lanes;
        Offset pos = base + std::popcount(carry);
        for (; pos < block_end && pos < end;) {
            const Decoded d = decode_utf8(text, count, pos);
            if (!walk.one(pos, lookup_width(static_cast<std::int32_t>(d.ord)))) return false;
            pos = d.next;
        }
        carry = pos > block_end ? low_bits(static_cast<int>(pos - block_end)) : 0;
        after = pos;
    }
    reached = after;
    return true;
}

// Every character that starts before end, measured whole as decode_utf8 reads it
// (0 < end <= count). A line's blocks are each summed by the short path (Utf8Blocks'
// utf8_delta_total); a longer text's deltas are summed in the lanes, and the lanes into
// the total only before they could overflow. Two walks, so that neither tests which it
// is on every block.
template <bool line>
static TERMCOLS_FORCE_INLINE Offset utf8_blocks_width_of(const std::uint8_t* text, Offset count, Offset end) noexcept {
    struct Walk {
        const std::uint8_t* text;
        Offset count, end, sum = 0, in_acc = 0;
        V acc = Units::zero();
        TERMCOLS_FORCE_INLINE bool three(Offset& pos, bool&) noexcept {
            if constexpr (ThreeByteGather<Units>) return three_byte_blocks_width(text, count, end, pos, sum);
            else return false;
        }
        TERMCOLS_FORCE_INLINE bool ascii(Offset, Offset lead_end, std::uint64_t zero) noexcept {
            sum += lead_end - std::popcount(zero);
            return true;
        }
        TERMCOLS_FORCE_INLINE bool block(Offset, const Chars& c) noexcept {
            sum += std::popcount(c.lead) - std::popcount(c.zero);
            if constexpr (line) {
                sum += Units::utf8_delta_total(c);
            } else {
                acc = Units::add(acc, Units::utf8_deltas(c));
                if (++in_acc == blocks_per_sum) {
                    sum += Units::sum(acc);
                    acc = Units::zero();
                    in_acc = 0;
                }
            }
            return true;
        }
        TERMCOLS_FORCE_INLINE bool one(Offset, int w) noexcept {
            sum += w;
            return true;
        }
    } walk{text, count, end};
    Offset reached = 0;
    utf8_blocks(text, count, end, walk, reached);
    if constexpr (line) return walk.sum;
    else return walk.sum + Units::sum(walk.acc);
}

static TERMCOLS_FORCE_INLINE Offset utf8_blocks_width(const std::uint8_t* text, Offset count, Offset end) noexcept {
    if (end <= utf8_line_bytes) return utf8_blocks_width_of<true>(text, count, end);
    return utf8_blocks_width_of<false>(text, count, end);
}

// The lane of the lead whose character takes the column past r, in a block whose
// leads of width 1 or 2 are ones and of width 2 twos (r less than the block's width),
// and the columns of the characters before it. Each lane as two bits, the first set
// where its character has a column, the second where it has two: the bit of column r
// is the r-th set bit, and one in a second place has its character's first before it.
static TERMCOLS_FORCE_INLINE Offset stop_lane(std::uint64_t ones, std::uint64_t twos, Offset r,
                                              Offset& before) noexcept {
    constexpr std::uint64_t first = 0x5555555555555555;
    const std::uint64_t low = Units::deposit(ones, first) | Units::deposit(twos, ~first);
    const int in_low = std::popcount(low);
    const int bit = r < in_low ? platform::lowest_bit(Units::deposit(std::uint64_t{1} << r, low))
                               : 64 + platform::lowest_bit(Units::deposit(std::uint64_t{1} << (r - in_low),
                                                                          Units::deposit(ones >> 32, first) |
                                                                              Units::deposit(twos >> 32, ~first)));
    before = r - (bit & 1);
    return bit / 2;
}

// The same characters taken while the column stays at or below pref_col; pos is the
// offset reached, past end where the last character taken runs past it. A block is
// taken whole when the column after it stays at or below pref_col; else the search
// stops in it, at the lead of the first character that passes pref_col.
static TERMCOLS_FORCE_INLINE ColumnPos utf8_blocks_search(const std::uint8_t* text, Offset count, Offset end,
                                                          Offset pref_col) noexcept {
    struct Walk {
        const std::uint8_t* text;
        Offset count, end, pref_col, col = 0;
        ColumnPos stop{};
        TERMCOLS_FORCE_INLINE bool three(Offset& pos, bool& stopped) noexcept {
            if constexpr (ThreeByteGather<Units>) {
                if (!three_byte_blocks_search(text, count, end, pos, col, pref_col, stopped)) return false;
                if (stopped) stop = {pos, col};
                return true;
            } else {
                return false;
            }
        }
        TERMCOLS_FORCE_INLINE bool ascii(Offset base, Offset lead_end, std::uint64_t zero) noexcept {
            const Offset r = pref_col - col, w = lead_end - std::popcount(zero);
            if (w <= r) return col += w, true;
            const std::uint64_t ones = low_bits(static_cast<int>(lead_end)) & ~zero;
            stop = {base + platform::lowest_bit(Units::deposit(std::uint64_t{1} << r, ones)), pref_col};
            return false;
        }
        TERMCOLS_FORCE_INLINE bool block(Offset base, const Chars& c) noexcept {
            const V d = Units::utf8_deltas(c);
            const std::uint32_t wide = Units::wide_lanes(d), zero = Units::zero_lanes(d);
            const Offset r = pref_col - col,
                         w = std::popcount(c.lead) - std::popcount(c.zero) + std::popcount(wide) - std::popcount(zero);
            if (w <= r) return col += w, true;
            Offset before = 0;
            const Offset lane =
                stop_lane(c.lead & ~c.zero & ~Units::deposit(zero, c.multi), Units::deposit(wide, c.multi), r, before);
            stop = {base + lane, col + before};
            return false;
        }
        TERMCOLS_FORCE_INLINE bool one(Offset pos, int w) noexcept {
            if (w <= pref_col - col) return col += w, true;
            stop = {pos, col};
            return false;
        }
    } walk{text, count, end, pref_col};
    Offset reached = 0;
    if (!utf8_blocks(text, count, end, walk, reached)) return walk.stop;
    return {reached, walk.col};
}
