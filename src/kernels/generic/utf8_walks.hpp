// The walks over UTF-8, written once over a kernel's byte primitives;
// kernels/generic/walks.hpp includes it last: ASCII a block at a time, the characters
// between blocks by utf8_mixed (with runs of 3-byte characters a block at a time where
// the kernel gathers them), the scalar walk for the last 3 bytes of the text. Blocks are
// read only where they lie wholly before end. Inside the kernel's namespace, as every
// generic walk.

// The blocks in which the walks test where ASCII ends (NarrowAsciiTest).
using AsciiTestBytes = AsciiTestOf<Bytes>::type;

// Characters of every length one at a time from pos, each decoded from one 4-byte
// load by decode_utf8's rules (a sequence that fails them is one byte of the
// replacement ordinal) and measured in the same loop, with no call per character.
// take(width) adds a character's width, or gives false where it must not be taken:
// pos then stands on that character and the walk gives false. Otherwise it stops,
// giving true, where fewer than 4 bytes of the text remain (decode_utf8 takes those)
// or pos reaches end, and where 4 ASCII bytes begin (the block path takes them).
// blocks(p) may take blocks of 3-byte characters where a run of them starts, moving p
// and giving true when it took any.
template <class Take, class Blocks>
TERMCOLS_FORCE_INLINE bool utf8_mixed(const std::uint8_t* text, Offset count, Offset end, Offset& pos, Take&& take,
                                      Blocks&& blocks) noexcept {
    Offset p = pos;
    const Offset last = end < count - 3 ? end : count - 3;
    std::uint32_t w;
    // A run of characters of one length from p, each tested as one word; false where
    // take refused one (p stands on it).
    const auto run = [&](auto length, auto width_of) {
        do {
            if (!take(width_of(w))) return false;
            p += length();
            if (p >= last) break;
            w = platform::load_le32(text + p);
        } while (is_utf8_form<length()>(w));
        return true;
    };
    while (p < last) {
        w = platform::load_le32(text + p);
        if ((w & 0x80) == 0) {
            if ((w & 0x80808080u) == 0) break;
            if (!take(bmp_widths[w & 0x7F])) return pos = p, false;
            ++p;
            continue;
        }
        if (is_utf8_form<3>(w)) {
            if (blocks(p)) continue;
            if (!run(std::integral_constant<int, 3>{}, [](std::uint32_t v) { return three_byte_width(v); }))
                return pos = p, false;
            continue;
        }
        if (is_utf8_form<2>(w)) {
            if (!run(std::integral_constant<int, 2>{},
                     [](std::uint32_t v) { return static_cast<int>(bmp_widths[Utf8Form<2>::ordinal(v)]); }))
                return pos = p, false;
            continue;
        }
        if (is_utf8_form<4>(w)) {
            if (!take(supplementary_width(Utf8Form<4>::ordinal(w)))) return pos = p, false;
            p += 4;
            continue;
        }
        if (!take(replacement_width)) return pos = p, false;
        ++p;
    }
    pos = p;
    return true;
}

// Every character that starts before end, measured whole as decode_utf8 reads it
// (0 < end <= count).
TERMCOLS_FLATTEN inline Offset text_width_utf8(const std::uint8_t* text, Offset count, Offset end) noexcept {
    Offset sum = 0, retry = 0;
    if (utf8_blocks_width(text, count, end, sum)) return sum;
    for (Offset pos = 0; pos < end;) {
        if (text[pos] < 0x80) {
            using A = AsciiTestBytes;
            if (end - pos < A::lanes) return sum + shorter::text_width_utf8(text + pos, count - pos, end - pos);
            const typename A::V x = A::load(text + pos);
            const std::uint64_t high = A::high_bits(x), zero = zero_bits<A>(x);
            if (high == 0) {
                // A long ASCII run is counted block after block in the lanes; a short one
                // between other characters stays on the masks.
                sum += A::lanes - platform::count_bits(zero) / A::bits;
                pos += A::lanes;
                Offset taken = 0;
                const Offset zeros = ascii_run(text + pos, (end - pos) / Bytes::lanes, taken);
                sum += taken * Bytes::lanes - zeros;
                pos += taken * Bytes::lanes;
                continue;
            }
            // Its ASCII bytes, then the byte of 0x80 or above after them.
            const int ascii = platform::lowest_bit(high) / A::bits;
            const std::uint64_t below = low_bits(ascii * A::bits);
            sum += ascii - platform::count_bits(zero & below) / A::bits;
            pos += ascii;
        }
        const Offset run_start = pos;
        utf8_mixed(
            text, count, end, pos,
            [&](int w) {
                sum += w;
                return true;
            },
            [&](Offset& p) { return three_blocks_width(text, count, end, p, sum, retry); });
        // Fewer than 4 bytes of the text are left: decode_utf8 takes them.
        if (pos == run_start) return sum + scalar::text_width_utf8(text + pos, count - pos, end - pos);
    }
    return sum;
}

// A budget of fewer columns than this ends within a few characters: the search walks
// its first characters one at a time (first_chars_search), sooner than a block of
// bytes is tested or one of 64 measured (Utf8Blocks).
inline constexpr Offset few_columns = 32;

// The characters of a search of fewer than few_columns columns, as decode_utf8 reads
// them: ASCII by the flat table (8 printable bytes by one test, other ASCII four at a
// time while they fit, as flat_search takes units) within the first few_columns * 4
// bytes, which such a budget mostly ends in, the others by utf8_mixed; no block is
// tested. True where the search ends here, with pos and col its answer; false where a
// zero-width ASCII run takes it past those bytes, with pos and col where the walk
// below goes on.
TERMCOLS_FORCE_INLINE bool first_chars_search(const std::uint8_t* text, Offset count, Offset end, Offset pref_col,
                                              Offset& pos, Offset& col) noexcept {
    constexpr Offset reach = few_columns * 4;
    Offset p = 0, left = pref_col;
    const auto answer = [&](bool ends) TERMCOLS_FORCE_INLINE_LAMBDA {
        pos = p;
        col = pref_col - left;
        return ends;
    };
    const auto take = [&](int w) TERMCOLS_FORCE_INLINE_LAMBDA {
        if (w > left) return false;
        left -= w;
        return true;
    };
    while (p < end) {
        if (count - p < 4) {
            // Fewer than 4 bytes of the text are left: decode_utf8 takes them.
            const ColumnPos rest = scalar::text_pos_for_col_utf8(text + p, count - p, end - p, left);
            p += rest.pos;
            left -= rest.col;
            return answer(true);
        }
        // Other characters, and the ASCII bytes among them, as the walk between blocks
        // takes them: it stops where four ASCII bytes begin.
        const std::uint32_t w = platform::load_le32(text + p);
        if ((w & 0x80808080u) != 0) {
            if (!utf8_mixed(text, count, end, p, take, [](Offset&) { return false; })) return answer(true);
            continue;
        }
        if (p >= reach) return answer(false);
        // Several characters are taken at once only when all of them start before end.
        if (left >= 8 && end - p >= 8 && count - p >= 8 && narrow_ascii8(text + p)) {
            left -= 8;
            p += 8;
            continue;
        }
        if (left >= 4 && end - p >= 4) {
            const Offset s = Offset{bmp_widths[w & 0x7F]} + bmp_widths[w >> 8 & 0x7F] + bmp_widths[w >> 16 & 0x7F] +
                             bmp_widths[w >> 24];
            if (s <= left) {
                left -= s;
                p += 4;
                continue;
            }
        }
        if (!take(bmp_widths[w & 0x7F])) return answer(true);
        ++p;
    }
    return answer(true);
}

// The search from pos and col on (a character's lead, reached by the walk before), out
// of line: the entry's walk of the first characters tail-calls it.
TERMCOLS_OUT_OF_LINE TERMCOLS_FLATTEN inline ColumnPos
utf8_search_from(const std::uint8_t* text, Offset count, Offset end, Offset pref_col, Offset pos, Offset col) noexcept {
    if (ColumnPos found; pos == 0 && pref_col >= few_columns && utf8_blocks_search(text, count, end, pref_col, found))
        return found;
    const auto finish = [&](auto walk) {
        const ColumnPos rest = walk(text + pos, count - pos, end - pos, pref_col - col);
        return ColumnPos{pos + rest.pos, col + rest.col};
    };
    while (pos < end) {
        if (text[pos] < 0x80) {
            using A = AsciiTestBytes;
            if (end - pos < A::lanes) return finish(shorter::text_pos_for_col_utf8);
            const typename A::V x = A::load(text + pos);
            const std::uint64_t high = A::high_bits(x), zero = zero_bits<A>(x);
            const int ascii = high == 0 ? A::lanes : platform::lowest_bit(high) / A::bits;
            const std::uint64_t below = low_bits(ascii * A::bits);
            const Offset w = ascii - platform::count_bits(zero & below) / A::bits;
            // The stop lies among these ASCII bytes, each a character of one byte: the plain
            // walk over them as units of str storage finds it without decoding.
            if (w > pref_col - col) {
                const ColumnPos in_ascii = flat_search(text + pos, Offset{ascii}, pref_col - col);
                return {pos + in_ascii.pos, col + in_ascii.col};
            }
            col += w;
            pos += ascii;
            if (high == 0) continue;
        }
        const Offset run_start = pos;
        if (!utf8_mixed(
                text, count, end, pos,
                [&](int w) {
                    if (w > pref_col - col) return false;
                    col += w;
                    return true;
                },
                [&](Offset& p) { return three_blocks_search(text, count, end, p, col, pref_col); }))
            break;
        if (pos == run_start) return finish(scalar::text_pos_for_col_utf8);
    }
    return {pos, col};
}

// The same characters taken while the column stays at or below pref_col; pos is the
// offset reached. A block is taken whole only when the column after it stays at or
// below pref_col: then the plain walk would have taken each of its characters too.
inline ColumnPos text_pos_for_col_utf8(const std::uint8_t* text, Offset count, Offset end, Offset pref_col) noexcept {
    Offset pos = 0, col = 0;
    if (pref_col < few_columns && first_chars_search(text, count, end, pref_col, pos, col)) return {pos, col};
    return utf8_search_from(text, count, end, pref_col, pos, col);
}
