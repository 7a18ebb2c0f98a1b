// The subcommands' handlers of lines: what width, fold and cut do to each line, and
// the command's own reading of a line (its ending, and the tab, backspace and carriage
// return that move on a screen). Widths and characters come from the checked layer
// through checked_calls.hpp.
//
// A handler is built from the Settings and meets LineHandler: read_lines() hands it
// each line with `line()`, a line longer than a block in pieces with `partial()` where
// it `streams`, and `finish()` after the last input; `end_of_file()`, where it has one,
// after each input.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "command/checked_calls.hpp"
#include "command/quoting.hpp"
#include "command/settings.hpp"
#include "command/streams.hpp"

namespace termcols::command {

template <class H>
concept LineHandler = std::constructible_from<H, const Settings&> &&
    requires(H h, const std::uint8_t* text, Offset length, bool has_end) {
    { H::streams } -> std::convertible_to<bool>;
    h.line(text, length, has_end);
    h.finish();
} &&(!H::streams || requires(H h, const std::uint8_t* text, Offset length) {
    { h.partial(text, length) } -> std::same_as<Offset>;
});

// Where a line's text ends: the CR of a CRLF ending is no column; a CR at the end of
// input without LF, or before a NUL that ends the line, is text.
inline Offset text_end(const std::uint8_t* line, Offset length, bool has_end, char line_end) {
    if (!has_end) return length;
    const bool crlf = line_end == '\n' && length >= 2 && line[length - 2] == '\r';
    return crlf ? length - 2 : length - 1;
}

// How much of a line's first n bytes can be measured before the rest is read: up to a
// character boundary before which every character is whole. A CR at the end may be
// the first half of a CRLF ending and waits too.
inline Offset complete_prefix(const std::uint8_t* text, Offset n, ByteEncoding mode) {
    if (n > 0 && text[n - 1] == '\r') --n;
    if (n == 0) return 0;
    if (mode == ByteEncoding::utf8) {
        // A character is at most 4 bytes: the last lead byte in the last three waits
        // unless it decodes whole up to n. (Every lead byte begins a character.)
        for (Offset i = n - 1; i >= std::max<Offset>(0, n - 3); --i) {
            if (is_continuation(text[i])) continue;
            return decode_utf8(text, n, i).next == n && (text[i] < 0x80 || n - i > 1) ? n : i;
        }
        return n;
    }
    // The text handed over starts at a character, so the last byte's class is known.
    if (mode == ByteEncoding::double_byte && checked::ends_in_first_half(text, n)) return n - 1;
    return n;
}

// The first tab, backspace or carriage return in pos..end, or end. Eight bytes at a
// time: a word with no byte below 0x0E holds none of them.
inline Offset next_control(const std::uint8_t* data, Offset pos, Offset end) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = ones * 0x80;
    auto is_control = [](std::uint8_t b) { return b == '\t' || b == '\b' || b == '\r'; };
    for (; end - pos >= 8; pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + pos, 8);
        if (((word - ones * 0x0E) & ~word & highs) == 0) continue;
        for (Offset k = 0; k < 8; ++k) {
            if (is_control(data[pos + k])) return pos + k;
        }
    }
    for (; pos < end; ++pos) {
        if (is_control(data[pos])) return pos;
    }
    return end;
}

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

// The screen width of each line (the furthest column its cursor reaches), or the
// largest; a line longer than a block is measured as it comes. With several inputs,
// as wc -L lays them out: each figure with its input's name, the largest as `total`.
class WidthOfLines {
public:
    explicit WidthOfLines(const Settings& s)
        : mode_(s.mode), line_end_(s.line_end), tab_stop_(s.tab_stop), only_max_(s.only_max),
          named_(s.files.size() > 1) {
        if (named_) figure_width_ = figure_width(s.files);
    }

    static constexpr bool streams = true;

    Offset partial(const std::uint8_t* text, Offset n) {
        const Offset done = complete_prefix(text, n, mode_);
        add(text, done);
        return done;
    }

    void line(const std::uint8_t* line, Offset length, bool has_end) {
        add(line, text_end(line, length, has_end, line_end_));
        const Offset width = std::max(widest_in_line_, col_);
        col_ = widest_in_line_ = 0;
        widest_in_input_ = std::max(widest_in_input_, width);
        if (!only_max_) figure(width, name_);
    }

    void end_of_file(const char* name, bool opened) {
        if (only_max_ && named_ && opened) figure(widest_in_input_, name);
        widest_ = std::max(widest_, widest_in_input_);
        widest_in_input_ = 0;
        name_ = nullptr;
    }

    void start_of_file(const char* name) { name_ = named_ ? name : nullptr; }

    void finish() {
        if (only_max_) figure(widest_, named_ ? "total" : nullptr);
    }

private:
    // wc's: the digits of all regular inputs' sizes together, at least 7 where one is
    // no regular file (a pipe may hold any number of lines); one with no status adds
    // nothing.
    static int figure_width(const std::vector<const char*>& files) {
        Offset total = 0;
        int least = 1;
        for (const char* name : files) {
            const Offset size = regular_file_size(name);
            if (size == not_regular) least = 7;
            if (size > 0) total = total > unlimited - size ? unlimited : total + size;
        }
        int digits = 1;
        for (; total >= 10; total /= 10) ++digits;
        return std::max(digits, least);
    }

    void figure(Offset n, const char* name) {
        if (name) {
            const std::string digits = std::to_string(n);
            for (auto k = static_cast<int>(digits.size()); k < figure_width_; ++k) out.put(' ');
            out.write(digits);
            out.put(' ');
            // wc quotes only a name that would break its line.
            const std::string_view shown = name;
            out.write(shown.find('\n') == shown.npos ? std::string(shown) : quoted(shown));
        } else {
            out.number(n);
        }
        out.put('\n');
    }

    void add(const std::uint8_t* text, Offset n) {
        for (Offset pos = 0; pos < n;) {
            const Offset control = next_control(text, pos, n);
            if (control > pos) {
                const Offset width = checked::width(text + pos, control - pos, mode_);
                if (width > std::numeric_limits<Offset>::max() - col_) too_wide();
                col_ += width;
            }
            if (control == n) return;
            widest_in_line_ = std::max(widest_in_line_, col_);
            if (!move_over_control(col_, text[control], tab_stop_)) too_wide();
            pos = control + 1;
        }
    }

    // A width past what an Offset holds is refused, never printed wrapped.
    [[noreturn]] static void too_wide() {
        say("input line is too long");
        exit_with(exit_failure);
    }

    ByteEncoding mode_;
    char line_end_;
    Offset tab_stop_;
    bool only_max_;
    bool named_;
    int figure_width_ = 1;
    const char* name_ = nullptr;
    Offset col_ = 0;             // the cursor's column in the line so far
    Offset widest_in_line_ = 0;  // before the last backspace or carriage return
    Offset widest_in_input_ = 0;
    Offset widest_ = 0;
};

// Each line folded at `width`: no output line is wider, no character is split,
// zero-width characters stay with the character before them, and a character (or
// tab) wider than `width` goes alone. Breaks are inserted, nothing else changes. A
// break repeats the line's own ending, which only the line's end tells, so a line is
// folded whole.
class FoldLines {
public:
    explicit FoldLines(const Settings& s)
        : mode_(s.mode), count_(s.count), line_end_(s.line_end), width_(s.width), tab_stop_(s.tab_stop),
          at_blanks_(s.at_blanks) {}

    static constexpr bool streams = false;

    void line(const std::uint8_t* line, Offset length, bool has_end) {
        const Offset end = text_end(line, length, has_end, line_end_);
        // The CR of a CRLF ending goes into each break too.
        const bool crlf = end < length - 1;
        const BytesView text{line, end};
        end_ = end;
        control_ = scanned_from_ = end;
        tab_ = tab_scanned_from_ = end;
        if (count_ != Count::bytes) {
            control_ = next_control(line, 0, end);
            scanned_from_ = 0;
        }
        Offset start = 0;
        for (;;) {
            const Offset pos = piece_end(text, start);
            if (pos >= end) break;
            out.write(line + start, pos - start);
            if (crlf) out.put('\r');
            out.put(line_end_);
            start = pos;
        }
        out.write(line + start, length - start);
    }

    void finish() {}

private:
    // Where the output line that starts at `start` ends.
    Offset piece_end(BytesView text, Offset start) {
        const Offset end = end_;
        // A line has no more columns than bytes but for its tabs: most lines need no
        // search.
        if (end - start <= width_ && (count_ == Count::bytes || first_tab(text, start) == end)) return end;
        Offset col = 0;
        for (Offset pos = start; pos < end;) {
            const Offset control = count_ == Count::bytes ? end : control_at(text, pos);
            if (control == pos) {
                // Nothing overflows from column 0, where a piece begins.
                Offset next_col = col;
                const bool moved = move_over_control(next_col, text.data[pos], tab_stop_);
                if ((!moved || next_col > width_) && pos > start) return blank_break(text, start, pos);
                col = next_col;
                ++pos;
                continue;
            }
            const Offset room = std::max<Offset>(width_ - col, 0);
            ColumnPos found{};
            switch (count_) {
            case Count::columns:
                found = checked::fit(text, pos, control, room, mode_);
                break;
            case Count::characters:
                found = checked::characters(text, pos, control, room, mode_);
                break;
            case Count::bytes:
                found = checked::whole_bytes(text, pos, control, room, mode_);
                break;
            }
            if (found.pos < control) {
                if (found.pos > start) return blank_break(text, start, found.pos);
                // Only a two-column character, or one of more bytes than the width,
                // can fail to fit alone: it goes alone (a column's with its marks),
                // and what moves the cursor back may follow it.
                if (count_ == Count::bytes) {
                    const Offset after = checked::char_end(text, start, control, mode_);
                    found = {after, after - start};
                } else {
                    found = checked::fit(text, start, control, 2, mode_);
                }
            }
            col += found.col;
            pos = found.pos;
        }
        return end;
    }

    // The next tab, backspace or carriage return at or after pos. The one found last
    // stands while pos lies between where that search began and it.
    Offset control_at(BytesView text, Offset pos) {
        if (pos < scanned_from_ || pos > control_) {
            control_ = next_control(text.data, pos, end_);
            scanned_from_ = pos;
        }
        return control_;
    }

    Offset first_tab(BytesView text, Offset pos) {
        if (pos < tab_scanned_from_ || pos > tab_) {
            const void* tab = std::memchr(text.data + pos, '\t', static_cast<std::size_t>(end_ - pos));
            tab_ = tab ? static_cast<const std::uint8_t*>(tab) - text.data : end_;
            tab_scanned_from_ = pos;
        }
        return tab_;
    }

    // Where a piece that would end at pos ends with -s: after its last blank (space or
    // tab) and the marks on it, where it has one.
    Offset blank_break(BytesView text, Offset start, Offset pos) const {
        if (!at_blanks_) return pos;
        Offset blank = pos - 1;
        while (blank >= start && text.data[blank] != ' ' && text.data[blank] != '\t') --blank;
        if (blank < start) return pos;
        if (count_ != Count::columns) return blank + 1;
        return checked::after_zero_width(text, blank + 1, end_, mode_);
    }

    ByteEncoding mode_;
    Count count_;
    char line_end_;
    Offset width_;
    Offset tab_stop_;
    bool at_blanks_;
    Offset end_ = 0;                         // of the line's text
    Offset control_ = 0, scanned_from_ = 0;  // the line's next control, searched for from scanned_from_
    Offset tab_ = 0, tab_scanned_from_ = 0;
};

// Writes a line's pieces, with the output delimiter between those of different
// ranges, as coreutils' cut writes it between ranges that are not adjacent.
class Pieces {
public:
    explicit Pieces(const Settings& s) : delimited_(s.delimited), delimiter_(s.delimiter) {}

    // Part of the piece of the current range.
    void write(const std::uint8_t* data, Offset n) {
        if (n <= 0) return;
        if (delimited_ && wrote_ && !in_piece_) out.write(delimiter_);
        wrote_ = in_piece_ = true;
        out.write(data, n);
    }
    void next_range() { in_piece_ = false; }
    void next_line() { wrote_ = in_piece_ = false; }

private:
    bool delimited_;
    std::string delimiter_;
    bool wrote_ = false;     // something of this line
    bool in_piece_ = false;  // something of this range
};

// The columns of each line that its list names, with its ending (added where the
// input's last line has none, as coreutils' cut adds it). A wide character that
// crosses an edge of a range is left out whole; zero-width characters go with the
// character before them. A line longer than a block is cut as it comes: the columns
// before a range are counted and dropped, those inside written at once.
class CutColumns {
public:
    explicit CutColumns(const Settings& s) : mode_(s.mode), line_end_(s.line_end), ranges_(s.ranges), pieces_(s) {
        restart();
    }

    static constexpr bool streams = true;

    Offset partial(const std::uint8_t* text, Offset n) { return cut(text, complete_prefix(text, n, mode_)); }

    void line(const std::uint8_t* line, Offset length, bool has_end) {
        const Offset end = text_end(line, length, has_end, line_end_);
        cut(line, end);
        out.write(line + end, length - end);
        if (!has_end) out.put(line_end_);
        restart();
    }

    void finish() {}

private:
    enum class Phase { before, inside, after };

    void restart() {
        col_ = 0;
        range_ = 0;
        pieces_.next_line();
        enter_range();
    }

    void enter_range() {
        pieces_.next_range();
        if (range_ == ranges_.size()) {
            phase_ = Phase::after;
            return;
        }
        skip_ = ranges_[range_].first - 1;
        phase_ = col_ < skip_ ? Phase::before : Phase::inside;
    }

    // Cuts the text up to n, where every character is whole, and gives how much of it
    // is done: all of it unless the line continues past n.
    Offset cut(const std::uint8_t* data, Offset n) {
        const BytesView text{data, n};
        Offset pos = 0;
        while (pos < n) {
            switch (phase_) {
            case Phase::before: {
                const ColumnPos found = checked::fit(text, pos, n, skip_ - col_, mode_);
                pos = found.pos;
                col_ += found.col;
                if (pos >= n) return n;  // the line may hold more of what is skipped
                // Stopped short: the two-column character there covers columns
                // first - 1 and first, and is skipped with its marks.
                if (col_ < skip_) {
                    skip_ = col_ + 2;
                    continue;
                }
                phase_ = Phase::inside;
                break;
            }
            case Phase::inside: {
                // A range to the end takes the rest unmeasured; no range follows it.
                if (ranges_[range_].last == unlimited) {
                    pieces_.write(data + pos, n - pos);
                    return n;
                }
                // Marks after the last character taken are taken too, even where
                // they come in the next block.
                const ColumnPos found = checked::fit(text, pos, n, ranges_[range_].last - col_, mode_);
                pieces_.write(data + pos, found.pos - pos);
                pos = found.pos;
                col_ += found.col;
                if (pos < n) {
                    ++range_;
                    enter_range();
                }
                break;
            }
            case Phase::after:
                return n;
            }
        }
        return n;
    }

    ByteEncoding mode_;
    char line_end_;
    std::vector<Range> ranges_;
    Pieces pieces_;
    std::size_t range_ = 0;  // the range being cut
    Phase phase_ = Phase::before;
    Offset col_ = 0;
    Offset skip_ = 0;  // columns before the range, and a half-covered wide character's second
};

// The bytes of each line that its list names, whatever the encoding, as coreutils'
// cut -b: a CR is a byte like any other, and the input's last line gets an ending.
class CutBytes {
public:
    explicit CutBytes(const Settings& s) : line_end_(s.line_end), ranges_(s.ranges), pieces_(s) {}

    static constexpr bool streams = true;

    Offset partial(const std::uint8_t* text, Offset n) {
        cut(text, n);
        return n;
    }

    void line(const std::uint8_t* line, Offset length, bool has_end) {
        cut(line, has_end ? length - 1 : length);
        out.put(line_end_);
        done_ = 0;
        range_ = 0;
        pieces_.next_line();
    }

    void finish() {}

private:
    // The line's bytes done_ + 1 .. done_ + n, 1-based as the ranges count.
    void cut(const std::uint8_t* data, Offset n) {
        const Offset first = done_ + 1, last = done_ + n;
        for (; range_ < ranges_.size() && ranges_[range_].first <= last; ++range_) {
            const Range r = ranges_[range_];
            const Offset from = std::max(r.first, first), to = std::min(r.last, last);
            if (from <= to) pieces_.write(data + (from - first), to - from + 1);
            if (r.last > last) break;  // goes on in the next part
            pieces_.next_range();
        }
        done_ += n;
    }

    char line_end_;
    std::vector<Range> ranges_;
    Pieces pieces_;
    std::size_t range_ = 0;
    Offset done_ = 0;
};

}  // namespace termcols::command
