// The text functions on arbitrary input, through the checked entries the wrappers call:
// the same bytes as a bytes text in every mode and as str storage of 1-, 2- and 4-byte
// units, at arbitrary 64-bit offsets and columns. In-range calls must satisfy the
// routines' invariants; out-of-range calls must follow the offsets rule (nothing is
// read outside the text, a forward walk past the end stops there, a fault names one of
// the function's own arguments).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <algorithm>
#include <climits>

#include "api/byte_encoding.hpp"
#include "api/checked.hpp"
#include "api/functions.hpp"
#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "fuzz_common.hpp"
#include "kernels/dispatch.hpp"
#include "kernels/scalar.hpp"
#include "text/units.hpp"

using namespace termcols;
using fuzz::RawOffset;

namespace {

constexpr ByteEncoding modes[] = {ByteEncoding::utf8, ByteEncoding::double_byte, ByteEncoding::narrow};

struct Args {
    RawOffset start, end, mid, offs, pref;
};

struct Call {
    Offset start, end, mid, offs;
    std::int32_t pref;

    static Call from(const Args& a, Offset length) {
        const RawOffset& p = a.pref;
        // Mostly columns up to twice the length (every unit can be 2 wide), else anything.
        const auto pref = p.how % 8 < 5
                              ? static_cast<std::int32_t>(p.bits % static_cast<std::uint64_t>(2 * length + 3)) - 1
                              : static_cast<std::int32_t>(a.pref.within(length));
        return {a.start.within(length), a.end.within(length), a.mid.within(length), a.offs.within(length), pref};
    }
};

// calc_width takes int offsets; a missing, 0, -1 or too large end is the end of the text.
int as_int(Offset v) { return static_cast<int>(std::clamp<Offset>(v, INT_MIN, INT_MAX)); }
Offset width_end(int end, Offset n) { return end == 0 || end == -1 || end > n ? n : end; }

#if TERMCOLS_UTF16_UNITS
constexpr bool utf16_units = true;
#else
constexpr bool utf16_units = false;
#endif

// Length of units: a span's is stored, UTF-16 units made on the fly count theirs.
template <class Units>
Offset length_of(const Units& units) {
    if constexpr (is_unit_span<Units>) return units.length;
    else return units.length();
}

// Length of a str in units: code points, or UTF-16 units in that build.
Offset unit_length(const StrView& s) {
    return with_units(s, [](const auto& units) { return length_of(units); });
}

// The text's units written out plainly, apart from the views under test: 4-byte
// storage as UTF-16 (a supplementary code point as its two surrogates) in that build,
// else each stored unit as it is.
std::vector<std::uint32_t> plain_units(const StrView& view) {
    std::vector<std::uint32_t> units;
    for (Offset i = 0; i < view.length; ++i) {
        std::uint32_t c = 0;
        switch (view.kind) {
        case StrKind::ucs1:
            c = static_cast<const std::uint8_t*>(view.data)[i];
            break;
        case StrKind::ucs2:
            c = static_cast<const std::uint16_t*>(view.data)[i];
            break;
        case StrKind::ucs4:
            c = static_cast<const std::uint32_t*>(view.data)[i];
            break;
        }
        if (utf16_units && c > 0xFFFF) {
            units.push_back(0xD800 | ((c - 0x10000) >> 10));
            units.push_back(0xDC00 | ((c - 0x10000) & 0x3FF));
        } else {
            units.push_back(c);
        }
    }
    return units;
}

// The plain walks over those units, one at a time.
Offset width_between(const std::vector<std::uint32_t>& units, Offset a, Offset b) {
    Offset sum = 0;
    for (Offset i = a; i < b; ++i) sum += lookup_width(static_cast<std::int32_t>(units[static_cast<std::size_t>(i)]));
    return sum;
}

ColumnPos plain_pos_for_col(const std::vector<std::uint32_t>& units, Offset start, Offset end, Offset pref_col) {
    Offset col = 0;
    Offset pos = start;
    for (; pos < end; ++pos) {
        const int width = lookup_width(static_cast<std::int32_t>(units[static_cast<std::size_t>(pos)]));
        if (col + width > pref_col) break;
        col += width;
    }
    return {pos, col};
}
Offset utf8_between(const std::uint8_t* text, Offset count, Offset a, Offset b) {
    return a < b ? kernels::scalar::text_width_utf8(text + a, count - a, b - a) : 0;
}

template <class T>
void check_fault(const Checked<T>& r, std::initializer_list<std::string_view> arguments) {
    if (r) return;
    FUZZ_CHECK(r.fault == Fault::outside || r.fault == Fault::overflow);
    FUZZ_CHECK(r.argument != nullptr);
    bool named = false;
    for (std::string_view a : arguments) named = named || a == r.argument;
    FUZZ_CHECK(named);
}

template <class T>
bool same(const Checked<T>& a, const Checked<T>& b) {
    if (a.fault != b.fault) return false;
    if (!a) return std::strcmp(a.argument, b.argument) == 0;
    return a.value == b.value;
}

// Everything a str call can give, for comparing one text held in different storage.
struct StrResults {
    Checked<Offset> width;
    Checked<ColumnPos> pos;
    Checked<bool> wide;

    bool operator==(const StrResults& o) const {
        return same(width, o.width) && same(pos, o.pos) && same(wide, o.wide);
    }
};

template <class Units>
StrResults check_units(const StrView& view, const Units& units, const Call& c) {
    const Offset n = length_of(units);
    const std::vector<std::uint32_t> plain = plain_units(view);
    FUZZ_CHECK(static_cast<Offset>(plain.size()) == n);
    const int ws = as_int(c.start), we = as_int(c.end);
    const StrResults got{api::calc_width(view, ws, we), api::calc_text_pos(view, c.start, c.end, c.pref),
                         api::is_wide_char(view, c.offs)};
    check_fault(got.width, {"start_offs", "end_offs"});
    check_fault(got.pos, {"start_offs", "end_offs"});
    check_fault(got.wide, {"offs"});

    const Offset wend = width_end(we, n);
    // An empty range reads nothing; one that is not must start inside the text.
    if (ws >= wend) {
        FUZZ_CHECK(got.width && got.width.value == 0);
    } else if (ws < 0) {
        FUZZ_CHECK(!got.width);
    } else {
        FUZZ_CHECK(got.width);
        const Offset w = got.width.value;
        FUZZ_CHECK(w == width_between(plain, ws, wend));
        FUZZ_CHECK(w >= 0 && w <= 2 * (wend - ws));
    }
    const bool range_ok = 0 <= c.start && c.start <= c.end && c.end <= n;
    if (range_ok && c.pref >= 0) {
        FUZZ_CHECK(got.pos);
        const ColumnPos p = got.pos.value;
        FUZZ_CHECK(c.start <= p.pos && p.pos <= c.end);
        FUZZ_CHECK(0 <= p.col && p.col <= c.pref);
        FUZZ_CHECK(width_between(plain, c.start, p.pos) == p.col);
        // The walk stops only at a unit that would pass pref_col.
        if (p.pos < c.end) FUZZ_CHECK(p.col + width_between(plain, p.pos, p.pos + 1) > c.pref);
        if (c.start < c.end) FUZZ_CHECK(p == plain_pos_for_col(plain, c.start, c.end, c.pref));
    }
    // A forward walk bounded past the text ends at the text's end.
    if (0 <= c.start && c.start <= n && c.end > n)
        FUZZ_CHECK(same(got.pos, api::calc_text_pos(view, c.start, n, c.pref)));
    if (0 <= c.offs && c.offs < n) {
        FUZZ_CHECK(got.wide);
        FUZZ_CHECK(got.wide.value == (width_between(plain, c.offs, c.offs + 1) == 2));
    } else {
        FUZZ_CHECK(!got.wide);
    }
    return got;
}

StrResults check_str(const void* data, Offset code_points, StrKind kind, const Call& c) {
    const StrView view{data, code_points, kind};
    return with_units(view, [&](const auto& units) { return check_units(view, units, c); });
}

// The decoder's chain of character starts from start: only these split a UTF-8 range.
Offset utf8_boundary(const std::uint8_t* text, Offset count, Offset start, Offset end, Offset steps) {
    Offset pos = start;
    for (; steps > 0 && pos < end; --steps) pos = decode_utf8(text, count, pos).next;
    return pos;
}

void check_bytes(const std::uint8_t* text, Offset count, ByteEncoding mode, const Call& c) {
    const BytesView bytes{text, count};
    const int ws = as_int(c.start), we = as_int(c.end);
    const Offset wend = width_end(we, count);
    const auto width = api::calc_width(bytes, ws, we, mode);
    const auto pos = api::calc_text_pos(bytes, c.start, c.end, c.pref, mode);
    const auto wide = api::is_wide_char(bytes, c.offs, mode);
    const auto next = api::move_next_char(bytes, c.start, c.end, mode);
    const auto prev = api::move_prev_char(bytes, c.start, c.end, mode);
    check_fault(width, {"start_offs", "end_offs"});
    check_fault(pos, {"start_offs", "end_offs"});
    check_fault(wide, {"offs"});
    check_fault(next, {"start_offs", "end_offs"});
    check_fault(prev, {"start_offs", "end_offs"});

    // What needs no unit read stays as computed from the offsets alone.
    if (mode != ByteEncoding::utf8) FUZZ_CHECK(width && width.value == wend - ws);
    if (mode == ByteEncoding::narrow) {
        FUZZ_CHECK(wide && !wide.value);
        const auto after = add_offsets(c.start, 1), before = subtract_offsets(c.end, 1);
        FUZZ_CHECK(after ? next && next.value == *after : !next);
        FUZZ_CHECK(before ? prev && prev.value == *before : !prev);
    }
    if (mode == ByteEncoding::utf8 && prev) {
        // A backward walk that reads stops at its start and never goes below 0.
        FUZZ_CHECK(prev.value == c.end - 1 || prev.value >= std::max<Offset>(c.start, 0));
    }
    // In every mode an end past the text ends at the text's end before anything else.
    if (c.end > count) FUZZ_CHECK(same(pos, api::calc_text_pos(bytes, c.start, count, c.pref, mode)));
    if (mode == ByteEncoding::utf8 && 0 <= c.start && c.start <= count && c.end > count)
        FUZZ_CHECK(same(next, api::move_next_char(bytes, c.start, count, mode)));
    if (pos && c.pref >= 0 && c.start <= count) FUZZ_CHECK(pos.value.pos <= std::max(count, c.start));
    if (mode == ByteEncoding::utf8) {
        if (ws >= wend || ws >= 0) {
            FUZZ_CHECK(width && width.value == utf8_between(text, count, ws, wend));
        } else {
            FUZZ_CHECK(!width);
        }
    }

    if (0 <= c.offs && c.offs < count) {
        FUZZ_CHECK(wide);
        if (mode == ByteEncoding::utf8) FUZZ_CHECK(wide.value == (utf8_between(text, count, c.offs, c.offs + 1) == 2));
        if (mode == ByteEncoding::double_byte) FUZZ_CHECK(wide.value == (text[c.offs] >= 0x80));
    }

    if (!(0 <= c.start && c.start <= c.end && c.end <= count)) return;
    if (mode == ByteEncoding::utf8) {
        // Only the decoder's character starts split a range without changing its width.
        const Offset w = utf8_between(text, count, c.start, c.end);
        FUZZ_CHECK(w >= 0 && w <= 2 * (c.end - c.start));
        const Offset mid = utf8_boundary(text, count, c.start, c.end, c.mid);
        if (mid <= c.end)
            FUZZ_CHECK(utf8_between(text, count, c.start, mid) + utf8_between(text, count, mid, c.end) == w);
    }

    if (c.pref >= 0) {
        FUZZ_CHECK(pos);
        const ColumnPos p = pos.value;
        FUZZ_CHECK(0 <= p.col && p.col <= c.pref);
        FUZZ_CHECK(c.start <= p.pos && p.pos <= count);
        if (mode == ByteEncoding::utf8) {
            // A character that starts inside the range is taken whole.
            FUZZ_CHECK(p.pos <= c.end + 3);
            FUZZ_CHECK(utf8_between(text, count, c.start, p.pos) == p.col);
            if (p.pos < c.end) FUZZ_CHECK(p.col + utf8_between(text, count, p.pos, p.pos + 1) > c.pref);
            if (c.start < c.end) {
                const ColumnPos plain =
                    kernels::scalar::text_pos_for_col_utf8(text + c.start, count - c.start, c.end - c.start, c.pref);
                FUZZ_CHECK(p.pos == c.start + plain.pos && p.col == plain.col);
            }
        } else {
            const Offset candidate = std::min<Offset>(c.start + c.pref, c.end);
            FUZZ_CHECK(p.col == p.pos - c.start);
            if (mode == ByteEncoding::narrow || p.pos == candidate) {
                FUZZ_CHECK(p.pos == candidate);
            } else {
                // Moved back only off the second half of a character, onto its first.
                FUZZ_CHECK(p.pos == candidate - 1 && candidate < c.end);
                FUZZ_CHECK(double_byte_position(text, c.start, candidate) == DoubleByteClass::second_half);
            }
        }
    }

    if (c.start < c.end) {
        FUZZ_CHECK(next && prev);
        const Offset n = next.value, b = prev.value;
        FUZZ_CHECK(n > c.start);
        FUZZ_CHECK(b < c.end && b >= c.start);
        if (mode == ByteEncoding::utf8) {
            FUZZ_CHECK(n <= c.end);
            for (Offset i = c.start + 1; i < n; ++i) FUZZ_CHECK(is_continuation(text[i]));
            FUZZ_CHECK(n == c.end || !is_continuation(text[n]));
            for (Offset i = b + 1; i < c.end; ++i) FUZZ_CHECK(is_continuation(text[i]));
            FUZZ_CHECK(b == c.start || !is_continuation(text[b]));
        } else if (mode == ByteEncoding::double_byte) {
            FUZZ_CHECK(n == c.start + (text[c.start] >= 0x80 ? 2 : 1));
            FUZZ_CHECK(
                b == c.end - (double_byte_position(text, c.start, c.end - 1) == DoubleByteClass::second_half ? 2 : 1));
        }
    }
}

template <class Unit>
std::vector<Unit> widen(const std::vector<std::uint8_t>& bytes) {
    return std::vector<Unit>(bytes.begin(), bytes.end());
}

// UTF-16 code units of code points, as the 2-byte storage of a str would hold them.
[[maybe_unused]] std::vector<std::uint16_t> utf16_of(const std::vector<std::uint32_t>& code_points) {
    std::vector<std::uint16_t> out;
    for (std::uint32_t cp : code_points) {
        if (cp <= 0xFFFF) {
            out.push_back(static_cast<std::uint16_t>(cp));
        } else {
            out.push_back(static_cast<std::uint16_t>(0xD800 | ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<std::uint16_t>(0xDC00 | ((cp - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

}  // namespace

// A pin the process cannot honour stops the run at once, with the kernels that can run;
// TERMCOLS_FUZZ_LIST=1 prints those, one a line, for fuzz.sh to run each.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* error = kernels::pin_error(); *error != '\0') {
        std::fprintf(stderr, "%s\n", error);
        std::exit(2);
    }
    if (const char* list = std::getenv("TERMCOLS_FUZZ_LIST"); list && std::string(list) == "1") {
        for (const kernels::Kernel* k : kernels::available_kernels()) std::printf("%s\n", k->name);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const Args args{RawOffset::take(in), RawOffset::take(in), RawOffset::take(in), RawOffset::take(in),
                    RawOffset::take(in)};
    // Exact-size copies throughout, so that ASan sees a read one past any text.
    const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
    const auto count = static_cast<Offset>(bytes.size());

    for (ByteEncoding mode : modes) check_bytes(bytes.data(), count, mode, Call::from(args, count));

    // 1-byte units; the same code points in wider storage must give the same answers.
    const Call c1 = Call::from(args, count);
    bool ascii = true;
    for (std::uint8_t b : bytes) ascii = ascii && b < 0x80;
    const StrResults ucs1 = check_str(bytes.data(), count, StrKind::ucs1, c1);
    const auto as_ucs2 = widen<std::uint16_t>(bytes);
    const auto as_ucs4 = widen<std::uint32_t>(bytes);
    FUZZ_CHECK(check_str(as_ucs2.data(), count, StrKind::ucs2, c1) == ucs1);
    FUZZ_CHECK(check_str(as_ucs4.data(), count, StrKind::ucs4, c1) == ucs1);
    if (ascii) {
        // ASCII reads the same as a str and as UTF-8 bytes.
        const BytesView text{bytes.data(), count};
        const StrResults utf8{api::calc_width(text, as_int(c1.start), as_int(c1.end), ByteEncoding::utf8),
                              api::calc_text_pos(text, c1.start, c1.end, c1.pref, ByteEncoding::utf8),
                              api::is_wide_char(text, c1.offs, ByteEncoding::utf8)};
        FUZZ_CHECK(utf8 == ucs1);
    }

    // 2-byte units: any 16-bit value, lone surrogates included.
    std::vector<std::uint16_t> units16(bytes.size() / 2);
    if (!units16.empty()) std::memcpy(units16.data(), bytes.data(), units16.size() * 2);
    check_str(units16.data(), static_cast<Offset>(units16.size()), StrKind::ucs2,
              Call::from(args, static_cast<Offset>(units16.size())));

    // 4-byte units: every code point a str can hold.
    std::vector<std::uint32_t> units32(bytes.size() / 4);
    if (!units32.empty()) std::memcpy(units32.data(), bytes.data(), units32.size() * 4);
    for (std::uint32_t& cp : units32) cp %= 0x110000;
    const StrView view32{units32.data(), static_cast<Offset>(units32.size()), StrKind::ucs4};
    const Offset length32 = unit_length(view32);
    const Call c4 = Call::from(args, length32);
    const StrResults ucs4 = check_str(units32.data(), static_cast<Offset>(units32.size()), StrKind::ucs4, c4);
    if constexpr (utf16_units) {
        // Surrogate pairs made on the fly read as the UTF-16 units that 2-byte storage holds.
        const auto encoded = utf16_of(units32);
        FUZZ_CHECK(static_cast<Offset>(encoded.size()) == length32);
        const StrView view16{encoded.data(), length32, StrKind::ucs2};
        FUZZ_CHECK(check_units(view16, UnitSpan<std::uint16_t>{encoded.data(), length32}, c4) == ucs4);
    }
    return 0;
}
