// The command line as coreutils' tools read it, getopt_long's way: options among the
// operands in any order, `--` ends them, short ones in clusters, long ones shortened
// to any start that names one option. A subcommand gives a table of Option over its
// own settings; the options that several share are made here for any settings.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "api/byte_encoding.hpp"
#include "base/types.hpp"
#include "command/lines.hpp"
#include "command/quoting.hpp"
#include "command/streams.hpp"

namespace termcols::command {

// Who reads the command line: the subcommand ("" before one), named in "Try 'termcols
// NAME --help'", and its --help.
struct Usage {
    std::string_view name;
    void (*show_help)();
};

[[noreturn]] inline void usage_error(const std::string& text, const Usage& usage) {
    const std::string help = usage.name.empty() ? "termcols --help" : "termcols " + std::string(usage.name) + " --help";
    say(text + "\nTry '" + help + "' for more information.");
    exit_with(exit_failure);
}

[[noreturn]] inline void show(std::string_view text) {
    out.write(text);
    exit_with(0);
}

[[noreturn]] void show_version();  // main.cpp, which the build gives the version

template <class S>
struct Option {
    // What the option does to the settings, given its value ("" for none).
    using Set = void (*)(S& settings, std::string_view value, const Usage& usage);
    char short_name = 0;  // 0 for none
    const char* long_name = nullptr;
    bool takes_value = false;
    Set set = nullptr;
    const char* help = nullptr;  // its lines in --help; null for none
    // An alias coreutils lacks, taken only where spelled out whole: no start of it
    // makes one of coreutils' options ambiguous.
    bool whole_only = false;
};

// A count of 1 or more: a plain decimal of ASCII digits (no blanks, signs or other
// digits). What is no such decimal is refused as `what`, and so is 0 or one too large
// for an Offset, with the reason, as coreutils' fold refuses a width out of its range:
// one line, no usage hint.
inline Offset parse_count(std::string_view text, const char* what) {
    const auto refuse = [&](const std::string& reason) {
        say(std::string(what) + ": " + quoted(text, true) + reason);
        exit_with(exit_failure);
    };
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) refuse("");
    Offset value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        if (value > (std::numeric_limits<Offset>::max() - digit) / 10) refuse(": " + error_text(ERANGE));
        value = value * 10 + digit;
    }
    if (value < 1) refuse(": " + error_text(ERANGE));
    return value;
}

// What each byte-encoding mode reads, in --help; the names are the checked layer's.
struct ModeMeaning {
    ByteEncoding mode;
    const char* meaning;
};
inline constexpr ModeMeaning mode_meanings[] = {
    {ByteEncoding::utf8, "(the default) reads UTF-8, where a byte that begins no valid sequence is a character of one "
                         "column"},
    {ByteEncoding::double_byte, "reads double-byte text"},
    {ByteEncoding::narrow, "takes one column a byte"},
};

// The names of what `items` holds, as prose lists them: "a, b or c".
template <class Items, class NameOf>
std::string listed(const Items& items, NameOf name_of) {
    std::string list;
    const std::size_t count = std::size(items);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) list += i + 1 < count ? ", " : " or ";
        list += name_of(items[i]);
    }
    return list;
}

inline std::string mode_names() {
    return listed(api::byte_encoding_names, [](const api::ByteEncodingName& e) { return e.name; });
}

// The paragraph of --help that says what each MODE reads, in lines of at most 80.
inline std::string modes_help() {
    std::string text = "MODE";
    for (const ModeMeaning& m : mode_meanings) {
        text += std::string(m.mode == mode_meanings[0].mode ? " " : "; ") + api::byte_encoding_name(m.mode) + " " +
                m.meaning;
    }
    text += '.';
    std::string lines;
    std::size_t line_start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t word_end = std::min(text.find(' ', pos), text.size());
        if (word_end - line_start > 80 && pos > line_start) {
            lines.back() = '\n';  // the blank before this word
            line_start = pos;
        }
        lines.append(text, pos, word_end - pos);
        lines += word_end < text.size() ? ' ' : '\n';
        pos = word_end + 1;
    }
    return lines;
}

// The options that several subcommands have, for settings S.
template <class S>
struct Shared {
    static constexpr Option<S> help{
        .long_name = "help",
        .set = [](S&, std::string_view, const Usage& usage) { usage.show_help(); },
        .help = "      --help           display this help and exit\n",
    };
    static constexpr Option<S> version{
        .long_name = "version",
        .set = [](S&, std::string_view, const Usage&) { show_version(); },
        .help = "      --version        output version information and exit\n",
    };
    static constexpr Option<S> encoding{
        .long_name = "encoding",
        .takes_value = true,
        .set =
            [](S& s, std::string_view value, const Usage& usage) {
                const auto mode = api::parse_byte_encoding(value);
                if (!mode) usage_error("invalid encoding: " + quoted(value, true) + " (" + mode_names() + ")", usage);
                s.mode = *mode;
            },
        .help = "      --encoding=MODE  read the input in MODE (below)\n",
    };
    static constexpr Option<S> zero_terminated{
        .short_name = 'z',
        .long_name = "zero-terminated",
        .set = [](S& s, std::string_view, const Usage&) { s.line_end = '\0'; },
        .help = "  -z, --zero-terminated  line delimiter is NUL, not newline\n",
    };
    static constexpr Option<S> tabs{
        .long_name = "tabs",
        .takes_value = true,
        .set = [](S& s, std::string_view value, const Usage&) { s.tab_stop = parse_count(value, "invalid tab size"); },
        .help = "      --tabs=N         a tab moves to the next multiple of N columns (8)\n",
    };
};

// A subcommand's own options, then those of its input, which every subcommand has.
template <class S, std::size_t N>
constexpr std::array<Option<S>, N + 4> with_input_options(const Option<S> (&own)[N]) {
    const Option<S> input[] = {Shared<S>::encoding, Shared<S>::zero_terminated, Shared<S>::help, Shared<S>::version};
    std::array<Option<S>, N + 4> all{};
    std::copy(std::begin(own), std::end(own), all.begin());
    std::copy(std::begin(input), std::end(input), all.begin() + N);
    return all;
}

namespace detail {

// The option a long name or an unambiguous start of one names, or null. Two
// spellings of one option (the same `set`) are no ambiguity. An ambiguous start is
// refused as getopt_long refuses it: the argument as given, its value included, then
// the first match and each later one that is another option, as its possibilities.
template <class S>
const Option<S>* find_long(std::span<const Option<S>> options, std::string_view name, std::string_view arg,
                           const Usage& usage) {
    const Option<S>* found = nullptr;
    std::string possibilities;
    for (const Option<S>& o : options) {
        if (!o.long_name) continue;
        const std::string_view long_name = o.long_name;
        if (long_name == name) return &o;
        if (o.whole_only || long_name.substr(0, name.size()) != name) continue;
        if (!found) {
            found = &o;
        } else if (found->set != o.set) {
            if (possibilities.empty()) possibilities = " '--" + std::string(found->long_name) + "'";
            possibilities += " '--" + std::string(long_name) + "'";
        }
    }
    if (!possibilities.empty())
        usage_error("option '" + std::string(arg) + "' is ambiguous; possibilities:" + possibilities, usage);
    return found;
}

}  // namespace detail

// Reads argv[from..] into s. Operands go to s.files, where S has them; else the first
// one ends the reading. `digits`, where given, takes the rest of a cluster from a
// digit on (fold's obsolete -WIDTH). Gives where the reading ended.
template <class S>
int parse_options(std::type_identity_t<std::span<const Option<S>>> options, S& s, int argc, char** argv, int from,
                  const Usage& usage, typename Option<S>::Set digits = nullptr) {
    bool options_done = false;
    int i = from;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            if constexpr (requires { s.files; }) {
                s.files.push_back(argv[i]);
                continue;
            } else {
                break;
            }
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos : equals - 2);
            const Option<S>* o = detail::find_long(options, name, arg, usage);
            // getopt_long names the argument as given, its value included.
            if (!o) usage_error("unrecognized option " + quoted(arg, true), usage);
            const std::string shown = std::string("'--") + o->long_name + "'";
            if (!o->takes_value) {
                if (equals != std::string_view::npos)
                    usage_error("option " + shown + " doesn't allow an argument", usage);
                o->set(s, {}, usage);
            } else if (equals != std::string_view::npos) {
                o->set(s, arg.substr(equals + 1), usage);
            } else if (i + 1 < argc) {
                o->set(s, argv[++i], usage);
            } else {
                usage_error("option " + shown + " requires an argument", usage);
            }
            continue;
        }
        for (std::size_t k = 1; k < arg.size(); ++k) {
            if (digits && arg[k] >= '0' && arg[k] <= '9') {
                digits(s, arg.substr(k), usage);
                break;
            }
            const auto o = std::find_if(options.begin(), options.end(),
                                        [&](const Option<S>& candidate) { return candidate.short_name == arg[k]; });
            if (o == options.end()) usage_error("invalid option -- " + quoted(arg.substr(k, 1), true), usage);
            if (!o->takes_value) {
                o->set(s, {}, usage);
            } else if (k + 1 < arg.size()) {
                o->set(s, arg.substr(k + 1), usage);
                break;
            } else if (i + 1 < argc) {
                o->set(s, argv[++i], usage);
                break;
            } else {
                usage_error("option requires an argument -- " + quoted(arg.substr(k, 1), true), usage);
            }
        }
    }
    return i;
}

}  // namespace termcols::command
