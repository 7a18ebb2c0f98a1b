// termcols cut: the screen columns, or bytes, of each line that a LIST names, as
// coreutils' cut -c and -b select them.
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

// The last position of a range that runs to the line's end, and of every one past
// it: cut counts a column of each byte at most twice, and no line has that many bytes.
// Nothing is added to it.
inline constexpr Offset unlimited = std::numeric_limits<Offset>::max();

// Positions first..last of a line, 1-based and inclusive; last may be `unlimited`.
struct Range {
    Offset first;
    Offset last;
};

// What cut's list numbers.
enum class ListOf { nothing, bytes, columns };

struct CutSettings : Input {
    ListOf list = ListOf::nothing;
    std::vector<Range> ranges;  // sorted, none overlapping
    bool complement = false;
    bool delimited = false;  // --output-delimiter given
    std::string delimiter;
};

// coreutils' LIST of positions: ranges N, N-M, N- and -M, separated by commas or
// blanks, with its messages. The ranges come out sorted, and those that overlap
// merged; adjacent ones stay apart, as the output delimiter goes between them. Gives
// the message of what is wrong, or an empty one.
inline std::string parse_list(std::string_view text, std::vector<Range>& ranges) {
    ranges.clear();
    // A number past what 64 bits hold is refused, as coreutils refuses it; one past
    // an Offset reaches beyond every line.
    std::uint64_t value = 0, initial = 0;
    bool lhs = false, rhs = false, dash = false;
    std::size_t number_start = 0;
    auto position = [](std::uint64_t v) { return v >= static_cast<std::uint64_t>(unlimited) ? unlimited : Offset(v); };
    for (std::size_t i = 0;; ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c == '-') {
            if (dash) return "invalid byte or character range";
            dash = true;
            if (lhs && value == 0) return "byte/character positions are numbered from 1";
            initial = lhs ? value : 1;
            value = 0;
        } else if (c == ',' || c == ' ' || c == '\t' || i == text.size()) {
            if (dash) {
                if (!lhs && !rhs) return "invalid range with no endpoint: -";
                if (!rhs) {
                    ranges.push_back({position(initial), unlimited});
                } else {
                    if (value < initial) return "invalid decreasing range";
                    ranges.push_back({position(initial), position(value)});
                }
            } else {
                if (value == 0) return "byte/character positions are numbered from 1";
                ranges.push_back({position(value), position(value)});
            }
            if (i == text.size()) break;
            value = 0;
            lhs = rhs = dash = false;
        } else if (c >= '0' && c <= '9') {
            if (!(dash ? rhs : lhs)) number_start = i;
            (dash ? rhs : lhs) = true;
            const unsigned digit = static_cast<unsigned>(c - '0');
            if (value > (UINT64_MAX - digit) / 10 || value * 10 + digit == UINT64_MAX) {
                const std::string_view digits = text.substr(number_start);
                return "byte/character offset " +
                       quoted(digits.substr(0, digits.find_first_not_of("0123456789")), true) + " is too large";
            }
            value = value * 10 + digit;
        } else {
            return "invalid byte/character position " + quoted(text.substr(i), true);
        }
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (const Range& r : ranges) {
        if (kept > 0 && r.first <= ranges[kept - 1].last) {
            ranges[kept - 1].last = std::max(ranges[kept - 1].last, r.last);
        } else {
            ranges[kept++] = r;
        }
    }
    ranges.resize(kept);
    return {};
}

// The ranges between and after the given ones.
inline std::vector<Range> complement_of(const std::vector<Range>& ranges) {
    std::vector<Range> gaps;
    Offset next = 1;
    for (const Range& r : ranges) {
        if (r.first > next) gaps.push_back({next, r.first - 1});
        if (r.last == unlimited) return gaps;
        next = r.last + 1;
    }
    gaps.push_back({next, unlimited});
    return gaps;
}

// Writes a line's pieces, with the output delimiter between those of different
// ranges, as coreutils' cut writes it between ranges that are not adjacent.
class Pieces {
public:
    explicit Pieces(const CutSettings& s) : delimited_(s.delimited), delimiter_(s.delimiter) {}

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
    explicit CutColumns(const CutSettings& s) : mode_(s.mode), line_end_(s.line_end), ranges_(s.ranges), pieces_(s) {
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
    explicit CutBytes(const CutSettings& s) : line_end_(s.line_end), ranges_(s.ranges), pieces_(s) {}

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

struct Cut {
    using Settings = CutSettings;
    static constexpr std::string_view name = "cut";
    static constexpr std::string_view summary = "print selected screen columns of each line";
    static constexpr std::string_view usage = R"(Usage: termcols cut -c LIST [OPTION]... [FILE]...
  or:  termcols cut -b LIST [OPTION]... [FILE]...
Print the selected screen columns (or bytes) of each input line, in the line's
order. LIST is one or more ranges separated by commas or blanks: N, N-M, N- (to
the end) or -M (from 1), numbered from 1, in any order, overlapping ones merged.
The input's last line gets an ending where it has none. A wide
character that lies only half inside a range is left out; every character, a tab
too, takes the columns the width table gives it. Fields (-f, -d, -s) are not
screen columns and are not offered.
)";

    template <ListOf list>
    static void set_list(Settings& s, std::string_view value, const Usage& usage) {
        if (s.list != ListOf::nothing) usage_error("only one list may be specified", usage);
        s.list = list;
        const std::string wrong = parse_list(value, s.ranges);
        if (!wrong.empty()) usage_error(wrong, usage);
    }
    static void refuse_fields(Settings&, std::string_view, const Usage& usage) {
        usage_error("fields are not screen columns: -f, -d and -s are not offered (coreutils' cut has them)", usage);
    }
    static constexpr auto options = with_input_options<Settings>({
        {.short_name = 'c',
         .long_name = "characters",
         .takes_value = true,
         .set = set_list<ListOf::columns>,
         .help = "  -c, --characters=LIST  select only these screen columns\n"},
        {.long_name = "columns", .takes_value = true, .set = set_list<ListOf::columns>, .whole_only = true},
        {.short_name = 'b',
         .long_name = "bytes",
         .takes_value = true,
         .set = set_list<ListOf::bytes>,
         .help = "  -b, --bytes=LIST     select only these bytes, whatever the encoding\n"},
        {.long_name = "complement",
         .set = [](Settings& s, std::string_view, const Usage&) { s.complement = true; },
         .help = "      --complement     select the columns or bytes the LIST does not name\n"},
        {.long_name = "output-delimiter",
         .takes_value = true,
         .set =
             [](Settings& s, std::string_view value, const Usage&) {
                 s.delimited = true;
                 // An empty one is a NUL, as coreutils' cut takes it.
                 s.delimiter = value.empty() ? std::string(1, '\0') : std::string(value);
             },
         .help = "      --output-delimiter=STRING  write STRING between the pieces of ranges\n"
                 "                       that are not adjacent (by default nothing)\n"},
        {.short_name = 'n',
         .set = [](Settings&, std::string_view, const Usage&) {},
         .help = "  -n                   (ignored, as coreutils ignores it)\n"},
        {.short_name = 'f', .long_name = "fields", .takes_value = true, .set = refuse_fields},
        {.short_name = 'd', .long_name = "delimiter", .takes_value = true, .set = refuse_fields},
        {.short_name = 's', .long_name = "only-delimited", .set = refuse_fields},
    });

    // What the options lack or contradict once all are read, as a usage error's
    // message (empty for none).
    static std::string settle(Settings& s) {
        if (s.list == ListOf::nothing) return "you must specify a list of bytes, characters, or fields";
        if (s.complement) s.ranges = complement_of(s.ranges);
        return {};
    }

    // The handler its list asks for.
    static bool run(const Settings& s) {
        return s.list == ListOf::bytes ? run_with<CutBytes>(s) : run_with<CutColumns>(s);
    }
};

}  // namespace termcols::command
