// What each command does to a line, over the checked layer: its width, its folds and
// its cut, with one checked call per piece of a line. Includes api/ and the command's
// own output; no rule of widths or decoding is written here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "api/functions.hpp"
#include "command/streams.hpp"

namespace termcols::command {

using api::BytesView;

// calc_text_pos takes its column as a signed 32-bit int; more is taken in steps.
inline constexpr Offset max_step = std::numeric_limits<std::int32_t>::max();
// A count of columns too large to matter: no line has more columns than bytes.
inline constexpr Offset unlimited = std::numeric_limits<Offset>::max();

template <class T>
T must(const Checked<T>& answer) {
    if (!answer) internal_fault(answer.function, answer.argument);
    return answer.value;
}

// The longest run from start that takes at most `columns` columns, with the zero-width
// characters after it, and the columns it takes. A bound past the text's bytes stands
// for its end, and a larger bound is searched in steps the checked call takes.
inline ColumnPos fit(BytesView text, Offset start, Offset end, Offset columns, ByteEncoding mode) {
    if (start >= end) return {start, 0};
    columns = std::min(columns, end - start);
    Offset col = 0;
    for (Offset pos = start;;) {
        const auto step = static_cast<std::int32_t>(std::min(columns - col, max_step));
        const ColumnPos found = must(api::calc_text_pos(text, pos, end, step, mode));
        col += found.col;
        // A step can stop short of its columns before a wide character that the
        // next step may still take.
        if (found.pos >= end || col >= columns || found.pos == pos) return {found.pos, col};
        pos = found.pos;
    }
}

// Where a line's text ends: the CR of a CRLF ending is no column; a CR at the end of
// input without LF is text.
inline Offset text_end(const std::uint8_t* line, Offset length, bool has_lf) {
    if (!has_lf) return length;
    return length >= 2 && line[length - 2] == '\r' ? length - 2 : length - 1;
}

// How much of a line's first n bytes can be measured before the rest is read: up to a
// character boundary before which every character is whole. A CR at the end may be
// the first half of a CRLF ending and waits too.
inline Offset complete_prefix(const std::uint8_t* text, Offset n, ByteEncoding mode) {
    if (n > 0 && text[n - 1] == '\r') --n;
    if (n == 0) return 0;
    if (mode == ENC_UTF8) {
        // A sequence is at most 4 bytes and holds no byte but its lead that is not a
        // continuation byte, so a lead in the last three may still be waiting for
        // its continuation, and every other non-continuation byte begins a character.
        for (Offset i = n - 1; i >= std::max<Offset>(0, n - 3); --i) {
            if (is_continuation(text[i])) continue;
            return text[i] < 0x80 ? n : i;
        }
        return n;
    }
    // The text handed over starts at a character, so the last byte's class is known.
    if (mode == ENC_WIDE && must(api::within_double_byte(BytesView{text, n}, 0, n - 1)) == first_half) return n - 1;
    return n;
}

// The screen width of each line, or the largest; a line longer than a block is
// measured as it comes.
class WidthOfLines {
public:
    WidthOfLines(ByteEncoding mode, bool only_max) : mode_(mode), only_max_(only_max) {}

    static constexpr bool streams = true;

    Offset partial(const std::uint8_t* text, Offset n, Output&) {
        const Offset done = complete_prefix(text, n, mode_);
        add(text, done);
        return done;
    }

    void line(const std::uint8_t* line, Offset length, bool has_lf, Output& out) {
        add(line, text_end(line, length, has_lf));
        if (only_max_) {
            widest_ = std::max(widest_, width_);
        } else {
            out.number(width_);
            out.put('\n');
        }
        width_ = 0;
    }

    void finish(Output& out) {
        if (!only_max_) return;
        out.number(widest_);
        out.put('\n');
    }

private:
    void add(const std::uint8_t* text, Offset n) {
        // Blocks are far below 2^31 bytes, which calc_width's offsets take.
        if (n > 0) width_ += must(api::calc_width(BytesView{text, n}, 0, static_cast<int>(n), mode_));
    }

    ByteEncoding mode_;
    bool only_max_;
    Offset width_ = 0;
    Offset widest_ = 0;
};

// Each line folded at `width` columns: no output line is wider, no character is split,
// zero-width characters stay with the character before them, and a character wider
// than `width` goes alone. Breaks are inserted, nothing else changes. A break repeats
// the line's own ending, which only the line's end tells, so a line is folded whole.
class FoldLines {
public:
    FoldLines(ByteEncoding mode, Offset width, bool at_blanks) : mode_(mode), width_(width), at_blanks_(at_blanks) {}

    static constexpr bool streams = false;

    Offset partial(const std::uint8_t*, Offset, Output&) { return 0; }

    void line(const std::uint8_t* line, Offset length, bool has_lf, Output& out) {
        const Offset end = text_end(line, length, has_lf);
        const bool crlf = end < length - 1;
        const BytesView text{line, end};
        Offset start = 0;
        // A line has no more columns than bytes: most lines need no search.
        while (end - start > width_) {
            Offset pos = fit(text, start, end, width_, mode_).pos;
            if (pos >= end) break;
            if (pos == start) {
                // Only a two-column character can fail to fit a width of 1: it goes
                // alone, with its marks.
                pos = fit(text, start, end, 2, mode_).pos;
                if (pos >= end) break;
            } else if (at_blanks_) {
                pos = after_last_blank(text, start, pos);
            }
            out.write(line + start, pos - start);
            out.write(crlf ? "\r\n" : "\n", crlf ? 2 : 1);
            start = pos;
        }
        out.write(line + start, length - start);
    }

    void finish(Output&) {}

private:
    // Where a piece that would end at pos ends when it breaks after its last blank
    // (space or tab), if it has one: after the blank and the marks on it.
    Offset after_last_blank(BytesView text, Offset start, Offset pos) const {
        Offset blank = pos - 1;
        while (blank >= start && text.data[blank] != ' ' && text.data[blank] != '\t') --blank;
        if (blank < start) return pos;
        const Offset after = blank + 1;
        // Most blanks are followed by a character of a column, which takes no search.
        const std::uint8_t next = text.data[after];
        if (next < 0x80 && api::get_width(next) != 0) return after;
        return must(api::calc_text_pos(text, after, text.count, 0, mode_)).pos;
    }

    ByteEncoding mode_;
    Offset width_;
    bool at_blanks_;
};

// Columns first..last (1-based, inclusive) of each line, with its ending. A wide
// character that crosses either edge is left out whole; zero-width characters go with
// the character before them. A line longer than a block is cut as it comes: the
// columns before the range are counted and dropped, those inside written at once.
class CutLines {
public:
    CutLines(ByteEncoding mode, Offset first, Offset last) : mode_(mode), first_(first), last_(last) { restart(); }

    static constexpr bool streams = true;

    Offset partial(const std::uint8_t* text, Offset n, Output& out) {
        return cut(text, complete_prefix(text, n, mode_), out);
    }

    void line(const std::uint8_t* line, Offset length, bool has_lf, Output& out) {
        const Offset end = text_end(line, length, has_lf);
        cut(line, end, out);
        out.write(line + end, length - end);
        restart();
    }

    void finish(Output&) {}

private:
    enum class Phase { before, inside, after };

    void restart() {
        phase_ = first_ > 1 ? Phase::before : Phase::inside;
        col_ = 0;
        skip_ = first_ - 1;
    }

    // Cuts the text up to n, where every character is whole, and gives how much of it
    // is done: all of it unless the line continues past n.
    Offset cut(const std::uint8_t* data, Offset n, Output& out) {
        const BytesView text{data, n};
        Offset pos = 0;
        while (pos < n) {
            switch (phase_) {
            case Phase::before: {
                const ColumnPos found = fit(text, pos, n, skip_ - col_, mode_);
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
                // Marks after the last character taken are taken too, even where
                // they come in the next block.
                const ColumnPos found = fit(text, pos, n, last_ - col_, mode_);
                out.write(data + pos, found.pos - pos);
                pos = found.pos;
                col_ += found.col;
                if (pos < n) phase_ = Phase::after;
                break;
            }
            case Phase::after:
                return n;
            }
        }
        return n;
    }

    ByteEncoding mode_;
    Offset first_, last_;
    Phase phase_;
    Offset col_;
    Offset skip_;  // columns before the range, and a half-covered wide character's second
};

}  // namespace termcols::command
