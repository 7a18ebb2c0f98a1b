// UTF-8 a block of bytes at a time where the kernel compresses a block's characters into
// units (the concept Utf8Blocks): part of the body of UnitWalks<Units>
// (kernels/generic/walks.hpp), after unit_walks.hpp. Blocks lie 64 bytes apart whatever
// their characters; an ASCII block is measured by its zero-width bytes alone, and a
// block that holds a character the kernel does not take whole (a malformed one) is
// decoded a character at a time.

// Every character that starts before end, measured whole as decode_utf8 reads it
// (0 < end <= count).
template <class B = Bytes>
static TERMCOLS_FORCE_INLINE Offset utf8_blocks_width(const std::uint8_t* text, Offset count, Offset end) noexcept {
    static_assert(B::lanes == 64 && B::bits == 1, "a block's bytes as the bits of one mask");
    Offset sum = 0, in_acc = 0;
    std::uint64_t carry = 0;  // the block's first bytes that continue the last block's character
    V acc = Units::zero();
    for (Offset base = 0; base < end; base += B::lanes) {
        // A run of 3-byte characters goes to their gather, which fills all of a block's
        // lanes; the blocks go on from where it stops.
        if constexpr (ThreeByteGather<Units>) {
            Offset pos = base + platform::count_bits(carry);
            if (pos < end && three_byte_blocks_width(text, count, end, pos, sum)) {
                base = pos;
                carry = 0;
                if (base >= end) break;
            }
        }
        const Offset readable = count - base, lead_end = end - base < B::lanes ? end - base : B::lanes;
        const typename B::V x = readable < B::lanes ? B::load_first(text + base, readable) : B::load(text + base);
        if (!B::any_high(x)) {
            sum += lead_end - platform::count_bits(zero_bits<B>(x) & low_bits(static_cast<int>(lead_end)));
            continue;
        }
        V d;
        Offset chars = 0;
        std::uint64_t ascii = 0;
        if (Units::utf8_block(text + base, readable, lead_end, carry, d, chars, ascii)) {
            acc = Units::add(acc, d);
            sum += chars + platform::count_bits(ascii) - platform::count_bits(zero_bits<B>(x) & ascii);
            if (++in_acc == blocks_per_sum) {
                sum += Units::sum(acc);
                acc = Units::zero();
                in_acc = 0;
            }
            continue;
        }
        const Offset block_end = base + B::lanes;
        Offset pos = base + platform::count_bits(carry);
        for (; pos < block_end && pos < end;) {
            const Decoded c = decode_utf8(text, count, pos);
            sum += lookup_width(static_cast<std::int32_t>(c.ord));
            pos = c.next;
        }
        carry = pos > block_end ? low_bits(static_cast<int>(pos - block_end)) : 0;
    }
    return sum + Units::sum(acc);
}
