// The termcols command: width, fold and cut of lines by screen columns, with the
// command-line conventions of coreutils' fold and cut.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "command/lines.hpp"
#include "command/streams.hpp"
#include "kernels/dispatch.hpp"

#ifndef TERMCOLS_VERSION
#error "the build gives TERMCOLS_VERSION, the version of the project"
#endif

namespace termcols::command {
namespace {

// --- Reading ---------------------------------------------------------------------

// Input is read in blocks of this size, what a pipe holds; only a line that must be held
// whole makes the block grow. Blocks of 128 KiB measured no faster and 128 KiB more
// memory.
constexpr Offset block_size = Offset{1} << 16;
Block block;

// The lines of one input in turn to `lines`; a line longer than the block is handed
// over as it comes where the command can take it so. Gives 0, or the error that
// ended the reading after what was read before it was handed over.
template <class Lines>
int read_lines(int fd, Lines& lines) {
    block.reserve(block_size);
    std::uint8_t* data = block.data;
    Offset begin = 0, end = 0, searched = 0;  // unused bytes begin..end, searched for LF up to `searched`
    bool short_read = false;
    bool line_begun = false;  // part of the line at `begin` is handed over already
    for (;;) {
        while (const void* lf = std::memchr(data + searched, '\n', static_cast<std::size_t>(end - searched))) {
            const Offset next = static_cast<const std::uint8_t*>(lf) - data + 1;
            lines.line(data + begin, next - begin, true, out);
            begin = searched = next;
            line_begun = false;
        }
        searched = end;
        if (Lines::streams && end > begin) {
            const Offset done = lines.partial(data + begin, end - begin, out);
            begin += done;
            line_begun = line_begun || done > 0;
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
            if (end > begin || line_begun) lines.line(data + begin, end - begin, false, out);
            return got < 0 ? error : 0;
        }
        short_read = got < block.capacity - end;
        end += got;
    }
}

// Every input in turn, `-` standard input; one that cannot be opened or read is
// reported and the others still done. Gives whether all were read.
template <class Lines>
bool run_over(const std::vector<const char*>& files, Lines& lines) {
    bool all_read = true;
    for (const char* name : files) {
        const bool standard_input = std::strcmp(name, "-") == 0;
        int error = 0;
        const int fd = standard_input ? 0 : open_input(name, &error);
        if (fd >= 0) {
            error = read_lines(fd, lines);
            if (!standard_input) close_input(fd);
        }
        if (error != 0) {
            say(quoted(name) + ": " + error_text(error));
            all_read = false;
        }
    }
    lines.finish(out);
    return all_read;
}

// --- The command line -------------------------------------------------------------

enum class Command { width, fold, cut };

struct Option {
    char short_name;  // 0 for none
    const char* long_name;
    bool takes_value;
    int id;
};

enum OptionId { help, version, encoding, max, width, spaces, columns };

constexpr Option width_options[] = {
    {0, "help", false, help}, {0, "version", false, version}, {0, "encoding", true, encoding}, {0, "max", false, max}};
constexpr Option fold_options[] = {{0, "help", false, help},
                                   {0, "version", false, version},
                                   {0, "encoding", true, encoding},
                                   {'w', "width", true, width},
                                   {'s', "spaces", false, spaces}};
constexpr Option cut_options[] = {{0, "help", false, help},
                                  {0, "version", false, version},
                                  {0, "encoding", true, encoding},
                                  {'c', "columns", true, columns}};
constexpr Option top_options[] = {{0, "help", false, help}, {0, "version", false, version}};

constexpr std::string_view top_help =
    "Usage: termcols COMMAND [OPTION]... [FILE]...\n"
    "Measure, fold and cut lines by terminal screen columns (0, 1 or 2 per character,\n"
    "as the termcols module counts them).\n"
    "\n"
    "Commands:\n"
    "  width   print the screen width of each line\n"
    "  fold    wrap lines at a screen width\n"
    "  cut     print a range of screen columns of each line\n"
    "\n"
    "Each command reads the FILEs in turn; with no FILE, or where FILE is -, it reads\n"
    "standard input. 'termcols COMMAND --help' describes a command.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n";

constexpr std::string_view input_help =
    "      --encoding=MODE  read the input as utf8 (the default: a byte that begins\n"
    "                       no valid sequence is a character of one column), wide\n"
    "                       (double-byte text) or narrow (one column a byte)\n"
    "      --help           display this help and exit\n"
    "      --version        output version information and exit\n"
    "\n"
    "With no FILE, or where FILE is -, read standard input. Options and FILEs may come\n"
    "in any order; -- ends the options.\n";

constexpr std::string_view width_help = "Usage: termcols width [OPTION]... [FILE]...\n"
                                        "Print the screen width of each input line, in columns.\n"
                                        "\n"
                                        "      --max            print only the largest width of all lines\n";

constexpr std::string_view fold_help =
    "Usage: termcols fold -w WIDTH [OPTION]... [FILE]...\n"
    "Wrap each input line so that no output line is wider than WIDTH columns. A\n"
    "character is never split and stays with its zero-width marks; a character wider\n"
    "than WIDTH goes alone on its line. A break repeats the line's ending (LF or CRLF).\n"
    "\n"
    "  -w, --width=WIDTH    columns per line\n"
    "  -s, --spaces         break after the last blank that fits, if any\n";

constexpr std::string_view cut_help = "Usage: termcols cut -c FROM-TO [OPTION]... [FILE]...\n"
                                      "Print the screen columns FROM to TO (1-based, inclusive) of each input line. A\n"
                                      "wide character that lies only half inside is left out.\n"
                                      "\n"
                                      "  -c, --columns=RANGE  FROM-TO, FROM- (to the end), -TO (from column 1) or N\n";

struct Settings {
    Command command = Command::width;
    std::string name;  // of the command, for messages
    ByteEncoding mode = ENC_UTF8;
    bool only_max = false;
    bool at_blanks = false;
    Offset width = 0;  // 0: not given
    Offset first = 0, last = 0;
    std::vector<const char*> files;
};

[[noreturn]] void usage_error(const std::string& text, const std::string& command) {
    const std::string help = command.empty() ? "termcols --help" : "termcols " + command + " --help";
    say(text + "\nTry '" + help + "' for more information.");
    std::_Exit(exit_failure);
}

[[noreturn]] void show(std::string_view text) {
    out.write(text);
    exit_with(0);
}

// A plain decimal of ASCII digits, any size: no blanks, signs or other digits. Its
// value where it fits an Offset, else `unlimited`, which no line reaches.
bool parse_number(std::string_view text, Offset& value) {
    if (text.empty()) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        value = value > (unlimited - digit) / 10 ? unlimited : value * 10 + digit;
    }
    return true;
}

// Whether one decimal is below or equal another, exactly, whatever their size.
bool at_most(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

// FROM-TO, FROM-, -TO or N, with 1 <= FROM <= TO.
bool parse_range(std::string_view text, Offset& first, Offset& last) {
    if (text.empty()) return false;
    const std::size_t dash = text.find('-');
    std::string_view from = text.substr(0, dash), to = from;
    if (dash != std::string_view::npos) to = text.substr(dash + 1);
    if (dash != std::string_view::npos && from.empty() && to.empty()) return false;
    if (from.empty()) {
        first = 1;
        from = "1";
    } else if (!parse_number(from, first)) {
        return false;
    }
    if (to.empty()) {
        last = unlimited;
    } else if (!parse_number(to, last) || !at_most(from, to)) {
        return false;
    }
    return first >= 1;
}

void apply(Settings& s, int id, std::string_view value) {
    switch (id) {
    case help:
        if (s.name.empty()) show(top_help);
        show(s.command == Command::width  ? std::string(width_help).append("\n").append(input_help)
             : s.command == Command::fold ? std::string(fold_help).append("\n").append(input_help)
                                          : std::string(cut_help).append("\n").append(input_help));
    case version:
        show("termcols " TERMCOLS_VERSION "\n");
    case encoding:
        if (value == "utf8") {
            s.mode = ENC_UTF8;
        } else if (value == "wide") {
            s.mode = ENC_WIDE;
        } else if (value == "narrow") {
            s.mode = ENC_NARROW;
        } else {
            usage_error("invalid encoding: " + quoted(value, true) + " (utf8, wide or narrow)", s.name);
        }
        return;
    case max:
        s.only_max = true;
        return;
    case spaces:
        s.at_blanks = true;
        return;
    case width:
        if (!parse_number(value, s.width) || s.width < 1)
            usage_error("invalid number of columns: " + quoted(value, true), s.name);
        return;
    case columns:
        if (!parse_range(value, s.first, s.last))
            usage_error("invalid column range: " + quoted(value, true) + " (FROM-TO, FROM-, -TO or N, 1 <= FROM <= TO)",
                        s.name);
        return;
    }
}

// The option a long name or an unambiguous start of one names, or null.
template <std::size_t N>
const Option* find_long(const Option (&options)[N], std::string_view name, const Settings& s) {
    const Option* found = nullptr;
    for (const Option& o : options) {
        const std::string_view long_name = o.long_name;
        if (long_name == name) return &o;
        if (long_name.substr(0, name.size()) == name) {
            if (found) usage_error("option '--" + std::string(name) + "' is ambiguous", s.name);
            found = &o;
        }
    }
    return found;
}

// Options and files in any order, as getopt_long permutes them; `--` ends the options.
template <std::size_t N>
void parse(Settings& s, const Option (&options)[N], int argc, char** argv, int from) {
    bool options_done = false;
    for (int i = from; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            s.files.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
            const Option* o = find_long(options, name, s);
            if (!o) usage_error("unrecognized option " + quoted(arg.substr(0, equals), true), s.name);
            const std::string shown = std::string("'--") + o->long_name + "'";
            if (!o->takes_value) {
                if (equals != std::string_view::npos)
                    usage_error("option " + shown + " doesn't allow an argument", s.name);
                apply(s, o->id, {});
            } else if (equals != std::string_view::npos) {
                apply(s, o->id, arg.substr(equals + 1));
            } else if (i + 1 < argc) {
                apply(s, o->id, argv[++i]);
            } else {
                usage_error("option " + shown + " requires an argument", s.name);
            }
            continue;
        }
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const Option* o = nullptr;
            for (const Option& candidate : options) {
                if (candidate.short_name == arg[k]) o = &candidate;
            }
            if (!o) usage_error("invalid option -- " + quoted(arg.substr(k, 1), true), s.name);
            if (!o->takes_value) {
                apply(s, o->id, {});
            } else if (k + 1 < arg.size()) {
                apply(s, o->id, arg.substr(k + 1));
                break;
            } else if (i + 1 < argc) {
                apply(s, o->id, argv[++i]);
                break;
            } else {
                usage_error("option requires an argument -- " + quoted(arg.substr(k, 1), true), s.name);
            }
        }
    }
    if (s.files.empty()) s.files.push_back("-");
}

Settings parse_command_line(int argc, char** argv) {
    Settings s;
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc < 2) usage_error("missing command (width, fold or cut)", "");
    if (first.size() > 1 && first[0] == '-') {
        // Only --help and --version come before a command.
        parse(s, top_options, 2, argv, 1);
        usage_error("missing command (width, fold or cut)", "");
    }
    s.name = std::string(first);
    if (first == "width") {
        s.command = Command::width;
        parse(s, width_options, argc, argv, 2);
    } else if (first == "fold") {
        s.command = Command::fold;
        parse(s, fold_options, argc, argv, 2);
        if (s.width == 0) usage_error("fold needs -w WIDTH", s.name);
    } else if (first == "cut") {
        s.command = Command::cut;
        parse(s, cut_options, argc, argv, 2);
        if (s.first == 0) usage_error("cut needs -c FROM-TO", s.name);
    } else {
        s.name.clear();
        usage_error("unknown command " + quoted(first, true) + " (width, fold or cut)", "");
    }
    return s;
}

int run(int argc, char** argv) {
    const Settings s = parse_command_line(argc, argv);
    bool all_read = false;
    switch (s.command) {
    case Command::width: {
        WidthOfLines lines(s.mode, s.only_max);
        all_read = run_over(s.files, lines);
        break;
    }
    case Command::fold: {
        FoldLines lines(s.mode, s.width, s.at_blanks);
        all_read = run_over(s.files, lines);
        break;
    }
    case Command::cut: {
        CutLines lines(s.mode, s.first, s.last);
        all_read = run_over(s.files, lines);
        break;
    }
    }
    return all_read ? 0 : exit_failure;
}

}  // namespace
}  // namespace termcols::command

int main(int argc, char** argv) {
    using namespace termcols::command;
    prepare_process();
    if (const char* pin = termcols::kernels::pin_error(); *pin != '\0') {
        std::fprintf(stderr, "%s\n", pin);
        return 1;
    }
    try {
        exit_with(run(argc, argv));
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}
