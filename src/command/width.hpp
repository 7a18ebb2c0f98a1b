// termcols width: the screen width of each line, as wc -L prints it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "command/checked_calls.hpp"
#include "command/lines.hpp"
#include "command/options.hpp"
#include "command/quoting.hpp"
#include "command/reading.hpp"
#include "command/streams.hpp"

namespace termcols::command {

struct WidthSettings : Input {
    Offset tab_stop = 8;
    bool only_max = false;
};

// The screen width of each line (the furthest column its cursor reaches), or the
// largest; a line longer than a block is measured as it comes. With several inputs,
// as wc -L lays them out: each figure with its input's name, the largest as `total`.
class WidthOfLines {
public:
    explicit WidthOfLines(const WidthSettings& s)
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
        // Only the count of digits is wanted: a sum past an Offset stays at the largest.
        constexpr Offset most = std::numeric_limits<Offset>::max();
        Offset total = 0;
        int least = 1;
        for (const char* name : files) {
            const Offset size = regular_file_size(name);
            if (size == not_regular) least = 7;
            if (size > 0) total = total > most - size ? most : total + size;
        }
        int digits = 1;
        for (; total >= 10; total /= 10) ++digits;
        return std::max(digits, least);
    }

    void figure(Offset n, const char* name) {
        if (name) {
            out.number(n, figure_width_);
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
        Controls controls(text, n);
        for (Offset pos = 0; pos < n;) {
            const Offset control = controls.next(pos);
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

struct Width {
    using Settings = WidthSettings;
    static constexpr std::string_view name = "width";
    static constexpr std::string_view summary = "print the screen width of each line (wc -L)";
    static constexpr std::string_view usage = R"(Usage: termcols width [OPTION]... [FILE]...
Print the screen width of each input line, in columns: the furthest column its
cursor reaches, where a tab moves to the next tab stop, a backspace one column
back and a carriage return to column 0. With several FILEs each figure is
followed by its FILE's name, and with --max the largest of all is printed as
'total', as wc -L prints them.
)";

    static void set_only_max(Settings& s, std::string_view, const Usage&) { s.only_max = true; }
    static constexpr auto options = with_input_options<Settings>({
        {.short_name = 'L', .long_name = "max-line-length", .set = set_only_max},
        {.long_name = "max",
         .set = set_only_max,
         .help = "  -L, --max            print only the largest width (wc -L's)\n"},
        Shared<Settings>::tabs,
    });

    static bool run(const Settings& s) { return run_with<WidthOfLines>(s); }
};

}  // namespace termcols::command
