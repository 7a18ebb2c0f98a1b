// What the command line asks of a subcommand, as every handler of lines reads it.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "api/byte_encoding.hpp"
#include "base/types.hpp"

namespace termcols::command {

// The last position of a range that runs to the line's end, and of every one past
// it: cut counts a column of each byte at most twice, and no line has that many bytes.
// Nothing is added to it.
inline constexpr Offset unlimited = std::numeric_limits<Offset>::max();

// What makes a line wide: screen columns (tab, backspace and carriage return move as
// on a screen), characters or bytes (each one column), as coreutils' fold counts.
enum class Count { columns, characters, bytes };

// What cut's list numbers.
enum class ListOf { nothing, bytes, columns };

// Positions first..last of a line, 1-based and inclusive; last may be `unlimited`.
struct Range {
    Offset first;
    Offset last;
};

struct Settings {
    ByteEncoding mode = ByteEncoding::utf8;
    char line_end = '\n';  // NUL with -z
    Count count = Count::columns;
    Offset tab_stop = 8;
    Offset width = 80;  // fold's columns a line
    bool at_blanks = false;
    bool only_max = false;
    ListOf list = ListOf::nothing;
    std::vector<Range> ranges;  // sorted, none overlapping
    bool complement = false;
    bool delimited = false;  // --output-delimiter given
    std::string delimiter;
    std::vector<const char*> files;
};

}  // namespace termcols::command
