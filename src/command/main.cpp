// The termcols command: width, fold and cut of lines by screen columns, with the
// command-line conventions of coreutils' wc -L, fold and cut. Each subcommand is a row
// of `subcommands`: its name, options, help and handler of lines (lines.hpp).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/lines.hpp"
#include "command/quoting.hpp"
#include "command/settings.hpp"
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
bool run_over(const Settings& s, Lines& lines) {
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

// A row's run: its handler over every input.
template <LineHandler Lines>
bool run_with(const Settings& s) {
    Lines lines(s);
    return run_over(s, lines);
}

// --- The command line -------------------------------------------------------------

enum class OptionId {
    help,
    version,
    encoding,
    zero_terminated,
    tabs,
    max,
    width,
    spaces,
    count_bytes,
    count_characters,
    byte_list,
    column_list,
    complement,
    output_delimiter,
    ignored,
    fields,
};

struct Option {
    char short_name;  // 0 for none
    const char* long_name;
    bool takes_value;
    OptionId id;
    const char* help;  // its lines in --help; null for none
    // An alias coreutils lacks, taken only where spelled out whole: no start of it
    // makes one of coreutils' options ambiguous.
    bool whole_only = false;
};

struct Subcommand {
    std::string_view name;
    std::span<const Option> options;
    std::string_view usage;  // --help before the options
    // What the settings lack or contradict once every option is read, as a usage
    // error's message (empty for none); null where nothing can be.
    std::string (*settle)(Settings&);
    bool (*run)(const Settings&);  // gives whether every input was read
};

std::string settle_cut(Settings& s);

// cut's handler is the one its list asks for.
bool run_cut(const Settings& s) { return s.list == ListOf::bytes ? run_with<CutBytes>(s) : run_with<CutColumns>(s); }

constexpr Option help_option{0, "help", false, OptionId::help, "      --help           display this help and exit\n"};
constexpr Option version_option{0, "version", false, OptionId::version,
                                "      --version        output version information and exit\n"};
constexpr Option encoding_option{0, "encoding", true, OptionId::encoding,
                                 "      --encoding=MODE  read the input as utf8 (the default: a byte that begins\n"
                                 "                       no valid sequence is a character of one column), wide\n"
                                 "                       (double-byte text) or narrow (one column a byte)\n"};
constexpr Option zero_option{'z', "zero-terminated", false, OptionId::zero_terminated,
                             "  -z, --zero-terminated  line delimiter is NUL, not newline\n"};
constexpr Option tabs_option{0, "tabs", true, OptionId::tabs,
                             "      --tabs=N         a tab moves to the next multiple of N columns (8)\n"};

constexpr Option width_options[] = {
    {'L', "max-line-length", false, OptionId::max, nullptr},
    {0, "max", false, OptionId::max, "  -L, --max            print only the largest width (wc -L's)\n"},
    tabs_option,
    encoding_option,
    zero_option,
    help_option,
    version_option,
};
constexpr Option fold_options[] = {
    {'w', "width", true, OptionId::width,
     "  -w, --width=WIDTH    columns per line (80); -WIDTH too, as coreutils takes it\n"},
    {'s', "spaces", false, OptionId::spaces, "  -s, --spaces         break after the last blank that fits, if any\n"},
    {'b', "bytes", false, OptionId::count_bytes, "  -b, --bytes          count bytes rather than columns\n"},
    {'c', "characters", false, OptionId::count_characters,
     "  -c, --characters     count characters rather than columns\n"},
    tabs_option,
    encoding_option,
    zero_option,
    help_option,
    version_option,
};
constexpr Option cut_options[] = {
    {'c', "characters", true, OptionId::column_list, "  -c, --characters=LIST  select only these screen columns\n"},
    {0, "columns", true, OptionId::column_list, nullptr, true},
    {'b', "bytes", true, OptionId::byte_list,
     "  -b, --bytes=LIST     select only these bytes, whatever the encoding\n"},
    {0, "complement", false, OptionId::complement,
     "      --complement     select the columns or bytes the LIST does not name\n"},
    {0, "output-delimiter", true, OptionId::output_delimiter,
     "      --output-delimiter=STRING  write STRING between the pieces of ranges\n"
     "                       that are not adjacent (by default nothing)\n"},
    {'n', nullptr, false, OptionId::ignored, "  -n                   (ignored, as coreutils ignores it)\n"},
    {'f', "fields", true, OptionId::fields, nullptr},
    {'d', "delimiter", true, OptionId::fields, nullptr},
    {'s', "only-delimited", false, OptionId::fields, nullptr},
    encoding_option,
    zero_option,
    help_option,
    version_option,
};
constexpr Option top_options[] = {help_option, version_option};

constexpr Subcommand subcommands[] = {
    {"width", width_options,
     "Usage: termcols width [OPTION]... [FILE]...\n"
     "Print the screen width of each input line, in columns: the furthest column its\n"
     "cursor reaches, where a tab moves to the next tab stop, a backspace one column back\n"
     "and a carriage return to column 0. With several FILEs each figure is followed by\n"
     "its FILE's name, and with --max the largest of all is printed as 'total', as wc -L\n"
     "prints them.\n",
     nullptr, run_with<WidthOfLines>},
    {"fold", fold_options,
     "Usage: termcols fold [OPTION]... [FILE]...\n"
     "Wrap each input line so that no output line is wider than WIDTH columns. A\n"
     "character is never split and stays with its zero-width marks; a character or tab\n"
     "wider than WIDTH goes alone on its line. A break repeats the line's ending (LF or\n"
     "CRLF). A tab moves to the next tab stop, a backspace one column back, a carriage\n"
     "return to column 0, with -c too; with -b each byte is one column.\n",
     nullptr, run_with<FoldLines>},
    {"cut", cut_options,
     "Usage: termcols cut -c LIST [OPTION]... [FILE]...\n"
     "  or:  termcols cut -b LIST [OPTION]... [FILE]...\n"
     "Print the selected screen columns (or bytes) of each input line, in the line's\n"
     "order. LIST is one or more ranges separated by commas or blanks: N, N-M, N- (to\n"
     "the end) or -M (from 1), numbered from 1, in any order, overlapping ones merged.\n"
     "The input's last line gets an ending where it has none. A wide\n"
     "character that lies only half inside a range is left out; every character, a tab\n"
     "too, takes the columns the width table gives it. Fields (-f, -d, -s) are not\n"
     "screen columns and are not offered.\n",
     settle_cut, run_cut},
};

constexpr std::string_view command_names = "(width, fold or cut)";

constexpr std::string_view top_help =
    "Usage: termcols COMMAND [OPTION]... [FILE]...\n"
    "Measure, fold and cut lines by terminal screen columns (0, 1 or 2 per character,\n"
    "as the termcols module counts them).\n"
    "\n"
    "Commands:\n"
    "  width   print the screen width of each line (wc -L)\n"
    "  fold    wrap lines at a screen width\n"
    "  cut     print selected screen columns of each line\n"
    "\n"
    "Each command reads the FILEs in turn; with no FILE, or where FILE is -, it reads\n"
    "standard input. 'termcols COMMAND --help' describes a command.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n";

constexpr std::string_view input_help =
    "\n"
    "With no FILE, or where FILE is -, read standard input. Options and FILEs may come\n"
    "in any order; -- ends the options.\n"
    "\n"
    "Exit status: 0 if every input was read and all output written; 1 after a usage\n"
    "error, an input that could not be opened or read (the others are still done), or\n"
    "a write error. SIGINT, SIGTERM, SIGHUP and a closed pipe end it by the signal,\n"
    "unless inherited as ignored (a closed pipe is then a write error).\n";

struct Parsed {
    const Subcommand* sub = nullptr;
    Settings settings;
};

[[noreturn]] void usage_error(const std::string& text, const Subcommand* sub) {
    const std::string help = sub ? "termcols " + std::string(sub->name) + " --help" : "termcols --help";
    say(text + "\nTry '" + help + "' for more information.");
    std::_Exit(exit_failure);
}

[[noreturn]] void show(std::string_view text) {
    out.write(text);
    exit_with(0);
}

[[noreturn]] void show_help(const Subcommand& sub) {
    std::string text(sub.usage);
    text += '\n';
    for (const Option& o : sub.options) {
        if (o.help) text += o.help;
    }
    text += input_help;
    show(text);
}

// A count of 1 or more: a plain decimal of ASCII digits (no blanks, signs or other
// digits). What is no such decimal is refused as `what`, and so is 0 or one too large
// for an Offset, with the reason, as coreutils' fold refuses a width out of its range.
Offset parse_count(std::string_view text, const char* what, const Subcommand* sub) {
    const auto refuse = [&](std::string_view reason) {
        usage_error(std::string(what) + ": " + quoted(text, true) + std::string(reason), sub);
    };
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) refuse("");
    Offset value = 0;
    bool in_range = true;
    for (const char c : text) {
        const int digit = c - '0';
        if (value > (std::numeric_limits<Offset>::max() - digit) / 10) {
            in_range = false;
            break;
        }
        value = value * 10 + digit;
    }
    if (!in_range || value < 1) refuse(": " + error_text(ERANGE));
    return value;
}

// coreutils' LIST of positions: ranges N, N-M, N- and -M, separated by commas or
// blanks, with its messages. The ranges come out sorted, and those that overlap
// merged; adjacent ones stay apart, as the output delimiter goes between them. Gives the message of what is wrong, or
// an empty one.
std::string parse_list(std::string_view text, std::vector<Range>& ranges) {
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
std::vector<Range> complement_of(const std::vector<Range>& ranges) {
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

void apply(Parsed& p, OptionId id, std::string_view value) {
    Settings& s = p.settings;
    switch (id) {
    case OptionId::help:
        if (!p.sub) show(top_help);
        show_help(*p.sub);
    case OptionId::version:
        show("termcols " TERMCOLS_VERSION "\n");
    case OptionId::encoding:
        if (const auto mode = api::parse_byte_encoding(value)) {
            s.mode = *mode;
        } else {
            usage_error("invalid encoding: " + quoted(value, true) + " (utf8, wide or narrow)", p.sub);
        }
        return;
    case OptionId::zero_terminated:
        s.line_end = '\0';
        return;
    case OptionId::tabs:
        s.tab_stop = parse_count(value, "invalid tab size", p.sub);
        return;
    case OptionId::max:
        s.only_max = true;
        return;
    case OptionId::spaces:
        s.at_blanks = true;
        return;
    case OptionId::width:
        s.width = parse_count(value, "invalid number of columns", p.sub);
        return;
    case OptionId::count_bytes:
        s.count = Count::bytes;
        return;
    case OptionId::count_characters:
        s.count = Count::characters;
        return;
    case OptionId::byte_list:
    case OptionId::column_list: {
        if (s.list != ListOf::nothing) usage_error("only one list may be specified", p.sub);
        s.list = id == OptionId::byte_list ? ListOf::bytes : ListOf::columns;
        const std::string wrong = parse_list(value, s.ranges);
        if (!wrong.empty()) usage_error(wrong, p.sub);
        return;
    }
    case OptionId::complement:
        s.complement = true;
        return;
    case OptionId::output_delimiter:
        s.delimited = true;
        // An empty one is a NUL, as coreutils' cut takes it.
        s.delimiter = value.empty() ? std::string(1, '\0') : std::string(value);
        return;
    case OptionId::ignored:
        return;
    case OptionId::fields:
        usage_error("fields are not screen columns: -f, -d and -s are not offered (coreutils' cut has them)", p.sub);
    }
}

// The option a long name or an unambiguous start of one names, or null.
const Option* find_long(std::span<const Option> options, std::string_view name, const Parsed& p) {
    const Option* found = nullptr;
    for (const Option& o : options) {
        if (!o.long_name) continue;
        const std::string_view long_name = o.long_name;
        if (long_name == name) return &o;
        if (!o.whole_only && long_name.substr(0, name.size()) == name) {
            if (found && found->id != o.id) usage_error("option '--" + std::string(name) + "' is ambiguous", p.sub);
            if (!found) found = &o;
        }
    }
    return found;
}

// Options and files in any order, as getopt_long permutes them; `--` ends the options.
void parse(Parsed& p, std::span<const Option> options, int argc, char** argv, int from) {
    bool options_done = false;
    for (int i = from; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            p.settings.files.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
            const Option* o = find_long(options, name, p);
            if (!o) usage_error("unrecognized option " + quoted(arg.substr(0, equals), true), p.sub);
            const std::string shown = std::string("'--") + o->long_name + "'";
            if (!o->takes_value) {
                if (equals != std::string_view::npos)
                    usage_error("option " + shown + " doesn't allow an argument", p.sub);
                apply(p, o->id, {});
            } else if (equals != std::string_view::npos) {
                apply(p, o->id, arg.substr(equals + 1));
            } else if (i + 1 < argc) {
                apply(p, o->id, argv[++i]);
            } else {
                usage_error("option " + shown + " requires an argument", p.sub);
            }
            continue;
        }
        for (std::size_t k = 1; k < arg.size(); ++k) {
            // fold's obsolete -WIDTH, in a cluster too (-s20): the rest of the word.
            const auto width = std::find_if(options.begin(), options.end(),
                                            [](const Option& candidate) { return candidate.id == OptionId::width; });
            if (arg[k] >= '0' && arg[k] <= '9' && width != options.end()) {
                apply(p, OptionId::width, arg.substr(k));
                break;
            }
            const auto o = std::find_if(options.begin(), options.end(),
                                        [&](const Option& candidate) { return candidate.short_name == arg[k]; });
            if (o == options.end()) usage_error("invalid option -- " + quoted(arg.substr(k, 1), true), p.sub);
            if (!o->takes_value) {
                apply(p, o->id, {});
            } else if (k + 1 < arg.size()) {
                apply(p, o->id, arg.substr(k + 1));
                break;
            } else if (i + 1 < argc) {
                apply(p, o->id, argv[++i]);
                break;
            } else {
                usage_error("option requires an argument -- " + quoted(arg.substr(k, 1), true), p.sub);
            }
        }
    }
    if (p.settings.files.empty()) p.settings.files.push_back("-");
}

std::string settle_cut(Settings& s) {
    if (s.list == ListOf::nothing) return "you must specify a list of bytes, characters, or fields";
    if (s.complement) s.ranges = complement_of(s.ranges);
    return {};
}

Parsed parse_command_line(int argc, char** argv) {
    Parsed p;
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc < 2) usage_error("missing command " + std::string(command_names), nullptr);
    if (first.size() > 1 && first[0] == '-') {
        // Only --help and --version come before a command.
        parse(p, top_options, 2, argv, 1);
        usage_error("missing command " + std::string(command_names), nullptr);
    }
    for (const Subcommand& sub : subcommands) {
        if (sub.name == first) p.sub = &sub;
    }
    if (!p.sub) usage_error("unknown command " + quoted(first, true) + " " + std::string(command_names), nullptr);
    parse(p, p.sub->options, argc, argv, 2);
    if (p.sub->settle) {
        const std::string wrong = p.sub->settle(p.settings);
        if (!wrong.empty()) usage_error(wrong, p.sub);
    }
    return p;
}

int run(int argc, char** argv) {
    const Parsed p = parse_command_line(argc, argv);
    return p.sub->run(p.settings) ? 0 : exit_failure;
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
