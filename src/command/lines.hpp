// What every subcommand's handler of lines shares: the settings of its input, the
// contract read_lines() holds it to, and the command's reading of a line (its ending,
// and the tab, backspace and carriage return that move on a screen).
//
// A handler meets LineHandler: read_lines() hands it each line with `line()`, a line
// longer than a block in pieces with `partial()` where it `streams`, and `finish()`
// after the last input; `start_of_file()` and `end_of_file()`, where it has them,
// around each input.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "api/byte_encoding.hpp"
#include "base/types.hpp"
#include "command/checked_calls.hpp"

namespace termcols::command {

// What every subcommand reads: its inputs, in order, and how.
struct Input {
    ByteEncoding mode = ByteEncoding::utf8;
    char line_end = '\n';  // NUL with -z
    std::vector<const char*> files;
};

template <class H>
concept LineHandler = requires(H h, const std::uint8_t* text, Offset length, bool has_end) {
    { H::streams } -> std::convertible_to<bool>;
    h.line(text, length, has_end);
    h.finish();
}
&&(!H::streams || requires(H h, const std::uint8_t* text, Offset length) {
    { h.partial(text, length) } -> std::same_as<Offset>;
});

// Where a line's text ends: the CR of a CRLF ending is no column; a CR at the end of
// input without LF, or before a NUL that ends the line, is text.
inline Offset text_end(const std::uint8_t* line, Offset length, bool has_end, char line_end) {
    if (!has_end) return length;
    const bool crlf = line_end == '\n' && length >= 2 && line[length - 2] == '\r';
    return crlf ? length - 2 : length - 1;
}

// How much of a line's first n bytes can be measured before the rest is read: every
// character whole. A CR at the end may be the first half of a CRLF ending and waits
// too.
inline Offset complete_prefix(const std::uint8_t* text, Offset n, ByteEncoding mode) {
    if (n > 0 && text[n - 1] == '\r') --n;
    return checked::whole_prefix(BytesView{text, n}, mode);
}

// The tabs, backspaces and carriage returns of a text, found in turn: each kind's next
// one by the C library's memchr, kept while a search lies between where that search
// began and it.
class Controls {
public:
    Controls(const std::uint8_t* data, Offset end) : data_(data), end_(end) {}

    // The first at or after pos.
    Offset next(Offset pos) {
        Offset first = end_;
        for (std::size_t k = 0; k < kinds.size(); ++k) first = std::min(first, next_of(k, pos));
        return first;
    }

    // The first tab at or after pos.
    Offset next_tab(Offset pos) { return next_of(0, pos); }

private:
    static constexpr std::array<std::uint8_t, 3> kinds = {'\t', '\b', '\r'};

    Offset next_of(std::size_t k, Offset pos) {
        if (pos < searched_from_[k] || pos > found_[k]) {
            const void* at = std::memchr(data_ + pos, kinds[k], static_cast<std::size_t>(end_ - pos));
            found_[k] = at ? static_cast<const std::uint8_t*>(at) - data_ : end_;
            searched_from_[k] = pos;
        }
        return found_[k];
    }

    const std::uint8_t* data_;
    Offset end_;
    // The next of each kind, or end_, from where its search began; none before the first.
    std::array<Offset, 3> found_ = {-1, -1, -1}, searched_from_ = {0, 0, 0};
};

// Moves col, a screen cursor's column, over a tab, backspace or carriage return.
// False, col unchanged, where a tab would take it past the last column an Offset
// holds.
inline bool move_over_control(Offset& col, std::uint8_t control, Offset tab_stop) {
    if (control == '\t') {
        const Offset advance = tab_stop - col % tab_stop;
        if (advance > std::numeric_limits<Offset>::max() - col) return false;
        col += advance;
    } else if (control == '\b') {
        col = col > 0 ? col - 1 : 0;
    } else {
        col = 0;  // '\r'
    }
    return true;
}

}  // namespace termcols::command
