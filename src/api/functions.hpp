// The checked entry of each function: its offsets rule, the names its faults carry
// and the order of its checks, written once over walks that check nothing. Plain
// C++: the module's wrappers and the fuzzers call these same entries.
//
// The offsets rule: no entry reads outside the text. A walk whose end lies past the
// text ends at its end, and an empty range reads nothing; where a unit outside the
// text would have to be read, the entry fails with Fault::outside and the name of
// the argument that put it there.
#pragma once

#include <algorithm>
#include <cstdint>

#include "api/checked.hpp"
#include "base/portability.hpp"
#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "text/byte_encoding.hpp"
#include "text/column.hpp"
#include "text/stepping.hpp"
#include "text/units.hpp"
#include "text/wide_char.hpp"
#include "text/width.hpp"

namespace termcols::api {

// A bytes object's storage, read in place.
struct Bytes {
    const std::uint8_t* data;
    Offset count;
};

// A str stepped by one unit: the step is arithmetic on the offset and reads nothing.
struct UnreadStr {};

namespace detail {

// The rule of every walk over a range: an end past the text ends at its end, an
// empty range reads nothing and gives empty, and a range that is not empty must
// start inside the text. walk(end) then runs over start..end.
template <class T, class Walk>
constexpr Checked<T> over_range(const char* function, Offset start, Offset end, Offset length, T empty,
                                Walk&& walk) noexcept {
    end = std::min(end, length);
    if (start >= end) return {empty};
    if (start < 0) return fail<T>(Fault::outside, function, "start_offs");
    return {walk(end)};
}

// calc_width takes a missing, 0, -1 or too large end as the end of the text.
constexpr Offset end_of_width_range(Offset end_offs, Offset length) noexcept {
    return end_offs == 0 || end_offs == -1 || end_offs > length ? length : end_offs;
}

}  // namespace detail

constexpr int get_width(std::int32_t ord) noexcept { return lookup_width(ord); }

constexpr Checked<Decoded> decode_one(Bytes text, Offset pos) noexcept {
    if (pos < 0 || pos >= text.count) return fail<Decoded>(Fault::outside, "decode_one", "pos");
    return {decode_utf8(text.data, text.count, pos)};
}

// A negative pos finds no lead byte and keeps the preset answer; a pos at or past
// the end names no last byte of any character.
constexpr Checked<Decoded> decode_one_right(Bytes text, Offset pos) noexcept {
    Decoded result{replacement_ordinal, 0};
    if (pos < 0) return {result};
    if (pos >= text.count) return fail<Decoded>(Fault::outside, "decode_one_right", "pos");
    decode_utf8_right(text.data, text.count, pos, result);
    return {result};
}

// The first check that fails decides. The messages name is_wide_char, as they
// always have: callers match on them.
constexpr Checked<int> within_double_byte(Bytes text, Offset line_start, Offset pos) noexcept {
    constexpr const char* name = "is_wide_char";
    if (line_start < 0 || line_start >= text.count) return fail<int>(Fault::outside, name, "line_start");
    if (pos < 0 || pos >= text.count) return fail<int>(Fault::outside, name, "pos");
    if (pos < line_start) return fail<int>(Fault::before_line_start, name, "pos");
    return {double_byte_position(text.data, line_start, pos)};
}

TERMCOLS_FORCE_INLINE Checked<bool> is_wide_char(const StrView& text, Offset offs) noexcept {
    return with_units(text, [&](const auto& units) -> Checked<bool> {
        if (!units.holds(offs)) return fail<bool>(Fault::outside, "is_wide_char", "offs");
        return {char_is_wide(units, offs)};
    });
}

constexpr Checked<bool> is_wide_char(Bytes text, Offset offs, ByteEncoding mode) noexcept {
    if (mode == ENC_NARROW) return {false};  // no byte is wide, nothing is read
    if (offs < 0 || offs >= text.count) return fail<bool>(Fault::outside, "is_wide_char", "offs");
    if (mode == ENC_WIDE) return {double_byte_char_is_wide(text.data, offs)};
    return {utf8_char_is_wide(text.data, text.count, offs)};
}

constexpr Checked<Offset> move_next_char(UnreadStr, Offset start_offs, Offset) noexcept {
    const auto pos = add_offsets(start_offs, 1);
    if (!pos) return fail<Offset>(Fault::overflow, "move_next_char", "start_offs");
    return {*pos};
}

constexpr Checked<Offset> move_prev_char(UnreadStr, Offset, Offset end_offs) noexcept {
    const auto pos = subtract_offsets(end_offs, 1);
    if (!pos) return fail<Offset>(Fault::overflow, "move_prev_char", "end_offs");
    return {*pos};
}

// The offset of the character after the one at start_offs, within start_offs..end_offs.
constexpr Checked<Offset> move_next_char(Bytes text, Offset start_offs, Offset end_offs, ByteEncoding mode) noexcept {
    constexpr const char* name = "move_next_char";
    const Checked<Offset> after = move_next_char(UnreadStr{}, start_offs, end_offs);  // one unit on
    if (!after) return after;
    switch (mode) {
    case ENC_UTF8: {
        const Offset end = std::min(end_offs, text.count);
        if (after.value >= end) return after;
        if (after.value < 0) return fail<Offset>(Fault::outside, name, "start_offs");
        return {utf8_next_char_pos(text.data, after.value, end)};
    }
    case ENC_WIDE:
        // Nothing before start_offs is read: a high byte there begins a character.
        if (start_offs < 0 || start_offs >= text.count) return fail<Offset>(Fault::outside, name, "start_offs");
        return {double_byte_next_char_pos(text.data, start_offs)};
    case ENC_NARROW:
        break;
    }
    return after;
}

// The offset at which the character before end_offs begins, no lower than start_offs.
constexpr Checked<Offset> move_prev_char(Bytes text, Offset start_offs, Offset end_offs, ByteEncoding mode) noexcept {
    constexpr const char* name = "move_prev_char";
    const Checked<Offset> before = move_prev_char(UnreadStr{}, start_offs, end_offs);  // one unit back
    if (!before) return before;
    const Offset pos = before.value;
    switch (mode) {
    case ENC_UTF8: {
        // The walk never looks at its lower bound, so it stops at offset 0 unread.
        const Offset lowest = std::max<Offset>(start_offs, 0);
        if (pos <= lowest) return {pos};
        if (pos >= text.count) return fail<Offset>(Fault::outside, name, "end_offs");
        return {utf8_prev_char_pos(text.data, lowest, pos)};
    }
    case ENC_WIDE:
        // A position before the line start is inside no character of that line.
        if (pos < start_offs) return {pos};
        if (pos < 0 || pos >= text.count) return fail<Offset>(Fault::outside, name, "end_offs");
        return {double_byte_char_start(text.data, std::max<Offset>(start_offs, 0), pos)};
    case ENC_NARROW:
        break;
    }
    return {pos};
}

TERMCOLS_FORCE_INLINE Checked<Offset> calc_width(const StrView& text, int start_offs, int end_offs) noexcept {
    return with_units(text, [&](const auto& units) {
        // The length is counted only when the end asks for it.
        const Offset range_end = end_offs == 0 || end_offs == -1 ? units.size() : units.clamp(end_offs);
        return detail::over_range<Offset>("calc_width", start_offs, range_end, range_end, 0,
                                          [&](Offset end) { return text_width(units, start_offs, end); });
    });
}

// Under UTF-8 a character that starts inside the range is measured whole; under the
// other modes every byte is one column and nothing is read.
inline Checked<Offset> calc_width(Bytes text, int start_offs, int end_offs, ByteEncoding mode) noexcept {
    const Offset range_end = detail::end_of_width_range(end_offs, text.count);
    if (mode != ENC_UTF8) return {range_end - start_offs};
    return detail::over_range<Offset>("calc_width", start_offs, range_end, text.count, 0,
                                      [&](Offset end) { return utf8_width(text.data, text.count, start_offs, end); });
}

// A negative pref_col stops the search before its first unit, whatever that holds.
TERMCOLS_FORCE_INLINE Checked<ColumnPos> calc_text_pos(const StrView& text, Offset start_offs, Offset end_offs,
                                                       std::int32_t pref_col) noexcept {
    const ColumnPos nothing_taken{start_offs, 0};
    if (pref_col < 0) return {nothing_taken};
    return with_units(text, [&](const auto& units) {
        return detail::over_range("calc_text_pos", start_offs, end_offs, units.clamp(end_offs), nothing_taken,
                                  [&](Offset end) { return text_pos_for_col(units, start_offs, end, pref_col); });
    });
}

inline Checked<ColumnPos> calc_text_pos(Bytes text, Offset start_offs, Offset end_offs, std::int32_t pref_col,
                                        ByteEncoding mode) noexcept {
    constexpr const char* name = "calc_text_pos";
    const ColumnPos nothing_taken{start_offs, 0};
    if (mode == ENC_UTF8) {
        if (pref_col < 0) return {nothing_taken};
        return detail::over_range(name, start_offs, end_offs, text.count, nothing_taken, [&](Offset end) {
            return utf8_pos_for_col(text.data, text.count, start_offs, end, pref_col);
        });
    }

    // One column a byte: the position is computed, not walked.
    const auto candidate = add_offsets(start_offs, pref_col);
    if (!candidate) return fail<ColumnPos>(Fault::overflow, name, "start_offs");
    if (*candidate >= end_offs) {
        const auto col = subtract_offsets(end_offs, start_offs);
        if (!col) return fail<ColumnPos>(Fault::overflow, name, "end_offs");
        return {{end_offs, *col}};
    }
    // Only the double-byte test reads the text; past its end the search stops at the
    // end, as a walk would.
    if (mode == ENC_WIDE && *candidate >= text.count) {
        if (start_offs >= text.count) return {{start_offs, 0}};
        return {{text.count, text.count - start_offs}};
    }
    Offset pos = *candidate;
    if (mode == ENC_WIDE && pos >= start_offs && pos >= 0)
        pos = double_byte_char_start(text.data, std::max<Offset>(start_offs, 0), pos);
    return {{pos, pos - start_offs}};
}

}  // namespace termcols::api
