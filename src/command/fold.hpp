// termcols fold: lines wrapped at a screen width, as coreutils' fold wraps them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "command/checked_calls.hpp"
#include "command/lines.hpp"
#include "command/options.hpp"
#include "command/reading.hpp"
#include "command/streams.hpp"

namespace termcols::command {

// What makes a line wide: screen columns (tab, backspace and carriage return move as
// on a screen), characters or bytes (each one column), as coreutils' fold counts.
enum class Count { columns, characters, bytes };

struct FoldSettings : Input {
    Count count = Count::columns;
    Offset tab_stop = 8;
    Offset width = 80;  // columns a line
    bool at_blanks = false;
};

// Each line folded at `width`: no output line is wider, no character is split,
// zero-width characters stay with the character before them, and a character (or
// tab) wider than `width` goes alone. Breaks are inserted, nothing else changes. A
// break repeats the line's own ending, which only the line's end tells, so a line is
// folded whole.
class FoldLines {
public:
    explicit FoldLines(const FoldSettings& s)
        : mode_(s.mode), count_(s.count), line_end_(s.line_end), width_(s.width), tab_stop_(s.tab_stop),
          at_blanks_(s.at_blanks) {}

    static constexpr bool streams = false;

    void line(const std::uint8_t* line, Offset length, bool has_end) {
        const Offset end = text_end(line, length, has_end, line_end_);
        // The CR of a CRLF ending goes into each break too.
        const bool crlf = end < length - 1;
        const BytesView text{line, end};
        end_ = end;
        controls_ = Controls(line, end);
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
        if (end - start <= width_ && (count_ == Count::bytes || controls_.next_tab(start) == end)) return end;
        Offset col = 0;
        for (Offset pos = start; pos < end;) {
            const Offset control = count_ == Count::bytes ? end : controls_.next(pos);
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
    Offset end_ = 0;                 // of the line's text
    Controls controls_{nullptr, 0};  // of the line's text
};

struct Fold {
    using Settings = FoldSettings;
    static constexpr std::string_view name = "fold";
    static constexpr std::string_view summary = "wrap lines at a screen width";
    static constexpr std::string_view usage = R"(Usage: termcols fold [OPTION]... [FILE]...
Wrap each input line so that no output line is wider than WIDTH columns. A
character is never split and stays with its zero-width marks; a character or tab
wider than WIDTH goes alone on its line. A break repeats the line's ending (LF
or CRLF). A tab moves to the next tab stop, a backspace one column back, a
carriage return to column 0, with -c too; with -b each byte is one column.
)";

    static void set_width(Settings& s, std::string_view value, const Usage&) {
        s.width = parse_count(value, "invalid number of columns");
    }
    static constexpr auto options = with_input_options<Settings>({
        {.short_name = 'w',
         .long_name = "width",
         .takes_value = true,
         .set = set_width,
         .help = "  -w, --width=WIDTH    columns per line (80); -WIDTH too, as coreutils takes it\n"},
        {.short_name = 's',
         .long_name = "spaces",
         .set = [](Settings& s, std::string_view, const Usage&) { s.at_blanks = true; },
         .help = "  -s, --spaces         break after the last blank that fits, if any\n"},
        {.short_name = 'b',
         .long_name = "bytes",
         .set = [](Settings& s, std::string_view, const Usage&) { s.count = Count::bytes; },
         .help = "  -b, --bytes          count bytes rather than columns\n"},
        {.short_name = 'c',
         .long_name = "characters",
         .set = [](Settings& s, std::string_view, const Usage&) { s.count = Count::characters; },
         .help = "  -c, --characters     count characters rather than columns\n"},
        Shared<Settings>::tabs,
    });
    // coreutils' obsolete -WIDTH, in a cluster too (-s20): the rest of the word.
    static constexpr Option<Settings>::Set digits = set_width;

    static bool run(const Settings& s) { return run_with<FoldLines>(s); }
};

}  // namespace termcols::command
