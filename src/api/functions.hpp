// The checked entry of each function: its offsets rule, the names its faults carry
// and the order of its checks, written once over text routines that check nothing.
// Plain C++ in C++'s own types (every offset and column an Offset): the module's
// wrappers, the command and the fuzzers call these same entries.
//
// The offsets rule: no entry reads outside the text. An end past the text ends at its
// end before anything else, and an empty range reads nothing; where a unit outside
// the text would have to be read, the entry fails with Fault::outside and the name of
// the argument that put it there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "api/byte_encoding.hpp"
#include "api/checked.hpp"
#include "base/portability.hpp"
#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "text/char_is_wide.hpp"
#include "text/next_char_pos.hpp"
#include "text/prev_char_pos.hpp"
#include "text/text_pos_for_col.hpp"
#include "text/text_width.hpp"
#include "text/units.hpp"

namespace termcols::api {

namespace detail {

// The rule of every walk over a range once its end is clamped to the text: an empty
// range reads nothing and gives empty, and a range that is not empty must start
// inside the text. walk() then runs over start..end.
template <class T, class Walk>
TERMCOLS_FORCE_INLINE constexpr Checked<T> over_range(const char* function, Offset start, Offset end, T empty,
                                                      Walk&& walk) noexcept {
    if (start >= end) return {empty};
    if (start < 0) [[unlikely]]
        return fail<T>(Fault::outside, function, "start_offs");
    return {walk()};
}

// calc_width takes a missing, 0 or -1 end as the end of the text; a UTF-16 text's
// length is counted only then or when the end lies past its code points.
template <class Text>
constexpr Offset end_of_width_range(const Text& text, Offset end_offs) noexcept {
    return text.clamp(end_offs == 0 || end_offs == -1 ? std::numeric_limits<Offset>::max() : end_offs);
}

// One step of a unit on, or back, which reads nothing.
constexpr Checked<Offset> one_unit_on(const char* function, Offset start_offs) noexcept {
    const auto pos = add_offsets(start_offs, 1);
    if (!pos) return fail<Offset>(Fault::overflow, function, "start_offs");
    return {*pos};
}

constexpr Checked<Offset> one_unit_back(const char* function, Offset end_offs) noexcept {
    const auto pos = subtract_offsets(end_offs, 1);
    if (!pos) return fail<Offset>(Fault::overflow, function, "end_offs");
    return {*pos};
}

// One column a byte: the width of start..end is computed, and only its arithmetic
// can fail.
constexpr Checked<Offset> bytes_between(Offset start_offs, Offset end) noexcept {
    const auto width = subtract_offsets(end, start_offs);
    if (!width) return fail<Offset>(Fault::overflow, "calc_width", "start_offs");
    return {*width};
}

// A column search over start..end, end clamped, that walks the text: a negative
// pref_col stops it before its first unit, whatever that holds; search() walks the
// range up to pref_col.
template <class Search>
TERMCOLS_FORCE_INLINE Checked<ColumnPos> column_search(Offset start, Offset end, Offset pref_col,
                                                       Search&& search) noexcept {
    const ColumnPos nothing_taken{start, 0};
    if (pref_col < 0) return {nothing_taken};
    return over_range("calc_text_pos", start, end, nothing_taken, search);
}

// One column a byte: the position is computed, and only its arithmetic can fail.
// Where start + pref_col reaches end the answer's column is end - start, which must
// be an offset too.
template <class Compute>
constexpr Checked<ColumnPos> column_of_bytes(Offset start_offs, Offset end, Offset pref_col,
                                             Compute&& compute) noexcept {
    constexpr const char* name = "calc_text_pos";
    const auto candidate = add_offsets(start_offs, pref_col);
    if (!candidate) return fail<ColumnPos>(Fault::overflow, name, "start_offs");
    if (*candidate >= end && !subtract_offsets(end, start_offs))
        return fail<ColumnPos>(Fault::overflow, name, "end_offs");
    return {compute()};
}

}  // namespace detail

constexpr int get_width(std::int32_t ord) noexcept { return lookup_width(ord); }

constexpr Checked<Decoded> decode_one(BytesView text, Offset pos) noexcept {
    if (!text.holds(pos)) return fail<Decoded>(Fault::outside, "decode_one", "pos");
    return {decode_utf8(text.data, text.length, pos)};
}

// A negative pos finds no lead byte and keeps the preset answer; a pos at or past
// the end names no last byte of any character.
constexpr Checked<DecodedBefore> decode_one_right(BytesView text, Offset pos) noexcept {
    DecodedBefore result{replacement_ordinal, 0};
    if (pos < 0) return {result};
    if (!text.holds(pos)) return fail<DecodedBefore>(Fault::outside, "decode_one_right", "pos");
    decode_utf8_right(text.data, text.length, pos, result);
    return {result};
}

// The first check that fails decides. The messages name is_wide_char, as they
// always have: callers match on them.
constexpr Checked<DoubleByteClass> within_double_byte(BytesView text, Offset line_start, Offset pos) noexcept {
    constexpr const char* name = "is_wide_char";
    using Class = DoubleByteClass;
    if (!text.holds(line_start)) return fail<Class>(Fault::outside, name, "line_start");
    if (!text.holds(pos)) return fail<Class>(Fault::outside, name, "pos");
    if (pos < line_start) return fail<Class>(Fault::before_line_start, name, "pos");
    return {double_byte_position(text.data, line_start, pos)};
}

TERMCOLS_FORCE_INLINE Checked<bool> is_wide_char(const StrView& text, Offset offs) noexcept {
    return with_units(text, [&](const auto& units) -> Checked<bool> {
        if (!units.holds(offs)) return fail<bool>(Fault::outside, "is_wide_char", "offs");
        return {char_is_wide_str(units, offs)};
    });
}

// Under the narrow mode no byte is wide, so nothing is read.
constexpr Checked<bool> is_wide_char(BytesView text, Offset offs, ByteEncoding mode) noexcept {
    const auto at_offs = [&](auto read) -> Checked<bool> {
        if (!text.holds(offs)) return fail<bool>(Fault::outside, "is_wide_char", "offs");
        return {read()};
    };
    return by_encoding(
        mode, [&] { return at_offs([&] { return char_is_wide_utf8(text.data, text.length, offs); }); },
        [&] { return at_offs([&] { return char_is_wide_double_byte(text.data, offs); }); },
        [&] { return Checked<bool>{char_is_wide_narrow()}; });
}

// A str is stepped one unit, unread.
constexpr Checked<Offset> move_next_char(const StrView&, Offset start_offs, Offset) noexcept {
    return detail::one_unit_on("move_next_char", start_offs);
}

constexpr Checked<Offset> move_prev_char(const StrView&, Offset, Offset end_offs) noexcept {
    return detail::one_unit_back("move_prev_char", end_offs);
}

// The offset of the character after the one at start_offs, within start_offs..end_offs.
constexpr Checked<Offset> move_next_char(BytesView text, Offset start_offs, Offset end_offs,
                                         ByteEncoding mode) noexcept {
    constexpr const char* name = "move_next_char";
    const Checked<Offset> after = detail::one_unit_on(name, start_offs);
    if (!after) return after;
    return by_encoding(
        mode,
        [&] {
            const Offset end = text.clamp(end_offs);
            return detail::over_range(name, after.value, end, after.value,
                                      [&] { return next_char_pos_utf8(text.data, after.value, end); });
        },
        [&] {
            // Nothing before start_offs is read: a high byte there begins a character.
            if (!text.holds(start_offs)) return fail<Offset>(Fault::outside, name, "start_offs");
            return Checked<Offset>{next_char_pos_double_byte(text.data, start_offs)};
        },
        [&] { return after; });
}

// The offset at which the character before end_offs begins, no lower than start_offs.
constexpr Checked<Offset> move_prev_char(BytesView text, Offset start_offs, Offset end_offs,
                                         ByteEncoding mode) noexcept {
    constexpr const char* name = "move_prev_char";
    const Checked<Offset> before = detail::one_unit_back(name, end_offs);
    if (!before) return before;
    const Offset pos = before.value;
    const Offset lowest = std::max<Offset>(start_offs, 0);
    return by_encoding(
        mode,
        [&] {
            // The walk never looks at its lower bound, so it stops at offset 0 unread.
            if (pos <= lowest) return before;
            if (!text.holds(pos)) return fail<Offset>(Fault::outside, name, "end_offs");
            return Checked<Offset>{prev_char_pos_utf8(text.data, lowest, pos)};
        },
        [&] {
            // A position before the line start is inside no character of that line.
            if (pos < start_offs) return before;
            if (!text.holds(pos)) return fail<Offset>(Fault::outside, name, "end_offs");
            return Checked<Offset>{prev_char_pos_double_byte(text.data, lowest, pos)};
        },
        [&] { return before; });
}

TERMCOLS_FORCE_INLINE Checked<Offset> calc_width(const StrView& text, Offset start_offs, Offset end_offs) noexcept {
    return with_units(text, [&](const auto& units) {
        const Offset end = detail::end_of_width_range(units, end_offs);
        return detail::over_range<Offset>("calc_width", start_offs, end, 0,
                                          [&] { return text_width_str(units, start_offs, end); });
    });
}

// Under UTF-8 a character that starts inside the range is measured whole; under the
// other modes every byte is one column and nothing is read, so no range is refused.
TERMCOLS_FORCE_INLINE Checked<Offset> calc_width(BytesView text, Offset start_offs, Offset end_offs,
                                                 ByteEncoding mode) noexcept {
    const Offset end = detail::end_of_width_range(text, end_offs);
    return by_encoding(
        mode,
        [&] {
            return detail::over_range<Offset>("calc_width", start_offs, end, 0,
                                              [&] { return text_width_utf8(text.data, text.length, start_offs, end); });
        },
        [&] { return detail::bytes_between(start_offs, end); }, [&] { return detail::bytes_between(start_offs, end); });
}

TERMCOLS_FORCE_INLINE Checked<ColumnPos> calc_text_pos(const StrView& text, Offset start_offs, Offset end_offs,
                                                       Offset pref_col) noexcept {
    return with_units(text, [&](const auto& units) {
        const Offset end = units.clamp(end_offs);
        return detail::column_search(start_offs, end, pref_col,
                                     [&] { return text_pos_for_col_str(units, start_offs, end, pref_col); });
    });
}

TERMCOLS_FORCE_INLINE Checked<ColumnPos> calc_text_pos(BytesView text, Offset start_offs, Offset end_offs,
                                                       Offset pref_col, ByteEncoding mode) noexcept {
    const Offset end = text.clamp(end_offs);
    return by_encoding(
        mode,
        [&] {
            return detail::column_search(start_offs, end, pref_col, [&] {
                return text_pos_for_col_utf8(text.data, text.length, start_offs, end, pref_col);
            });
        },
        [&] {
            return detail::column_of_bytes(start_offs, end, pref_col, [&] {
                return text_pos_for_col_double_byte(text.data, start_offs, end, pref_col);
            });
        },
        [&] {
            return detail::column_of_bytes(start_offs, end, pref_col,
                                           [&] { return text_pos_for_col_narrow(start_offs, end, pref_col); });
        });
}

}  // namespace termcols::api
