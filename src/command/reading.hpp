// Reading the inputs of a subcommand line by line into its handler (lines.hpp), in
// blocks, where a line that must be held whole makes the block grow.
#pragma once

#include <cstdint>
#include <cstring>

#include "command/lines.hpp"
#include "command/quoting.hpp"
#include "command/streams.hpp"

namespace termcols::command {

// Input is read in blocks of this size, what a pipe holds; only a line that must be held
// whole makes the block grow. Blocks of 128 KiB measured no faster and 128 KiB more
// memory.
constexpr Offset block_size = Offset{1} << 16;
inline Block block;

// The lines of one input in turn to `lines`, each ending at `line_end`; a line longer
// than the block is handed over as it comes where the handler streams. Gives 0, or the
// error that ended the reading after what was read before it was handed over.
template <LineHandler Lines>
int read_lines(int fd, Lines& lines, char line_end) {
    block.reserve(block_size);
    std::uint8_t* data = block.data;
    Offset begin = 0, end = 0, searched = 0;  // unused bytes begin..end, searched for an end up to `searched`
    bool short_read = false;
    bool line_begun = false;  // part of the line at `begin` is handed over already
    for (;;) {
        while (const void* found = std::memchr(data + searched, line_end, static_cast<std::size_t>(end - searched))) {
            const Offset next = static_cast<const std::uint8_t*>(found) - data + 1;
            lines.line(data + begin, next - begin, true);
            begin = searched = next;
            line_begun = false;
        }
        searched = end;
        if constexpr (Lines::streams) {
            if (end > begin) {
                const Offset done = lines.partial(data + begin, end - begin);
                begin += done;
                line_begun = line_begun || done > 0;
            }
        }
        if (begin > 0) {
            std::memmove(data, data + begin, static_cast<std::size_t>(end - begin));
            end -= begin;
            searched -= begin;
            begin = 0;
        }
        if (end == block.capacity) {
            block.reserve(block.capacity + 1);
            data = block.data;
        }
        // A pipe or terminal that paused: what is done so far is shown before waiting.
        if (short_read) out.flush();
        int error = 0;
        const Offset got = read_input(fd, data + end, block.capacity - end, &error);
        if (got <= 0) {
            if (end > begin || line_begun) lines.line(data + begin, end - begin, false);
            return got < 0 ? error : 0;
        }
        short_read = got < block.capacity - end;
        end += got;
    }
}

// Every input in turn, `-` standard input; one that cannot be opened or read is
// reported and the others still done. Gives whether all were read.
template <LineHandler Lines>
bool run_over(const Input& s, Lines& lines) {
    bool all_read = true;
    for (const char* name : s.files) {
        const bool standard_input = std::strcmp(name, "-") == 0;
        if constexpr (requires { lines.start_of_file(name); }) lines.start_of_file(name);
        int error = 0;
        const int fd = standard_input ? 0 : open_input(name, &error);
        if (fd >= 0) {
            error = read_lines(fd, lines, s.line_end);
            if (!standard_input) close_input(fd);
        }
        if (error != 0) {
            say(quoted(name) + ": " + error_text(error));
            all_read = false;
        }
        if constexpr (requires { lines.end_of_file(name, true); }) lines.end_of_file(name, fd >= 0);
    }
    lines.finish();
    return all_read;
}

// A subcommand's run: its handler, made from its settings, over every input.
template <LineHandler Lines, class Settings>
bool run_with(const Settings& s) {
    Lines lines(s);
    return run_over(s, lines);
}

}  // namespace termcols::command
