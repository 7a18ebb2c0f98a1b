// The termcols command: width, fold and cut of lines by screen columns, with the
// command-line conventions of coreutils' wc -L, fold and cut. Each subcommand is a row
// of `subcommands`, made from the one type that holds its name, summary, usage,
// options, settings and run (width.hpp, fold.hpp, cut.hpp).
#include <cstdio>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "command/cut.hpp"
#include "command/fold.hpp"
#include "command/options.hpp"
#include "command/quoting.hpp"
#include "command/streams.hpp"
#include "command/width.hpp"
#include "kernels/dispatch.hpp"

#ifndef TERMCOLS_VERSION
#error "the build gives TERMCOLS_VERSION, the version of the project"
#endif

namespace termcols::command {

void show_version() { show("termcols " TERMCOLS_VERSION "\n"); }

namespace {

constexpr std::string_view input_help =
    "\n"
    "With no FILE, or where FILE is -, read standard input. Options and FILEs may\n"
    "come in any order; -- ends the options.\n"
    "\n"
    "Exit status: 0 if every input was read and all output written; 1 after a usage\n"
    "error, an input that could not be opened or read (the others are still done), or\n"
    "a write error. SIGINT, SIGTERM, SIGHUP and a closed pipe end it by the signal,\n"
    "unless inherited as ignored (a closed pipe is then a write error).\n";

template <class C>
[[noreturn]] void show_help() {
    std::string text(C::usage);
    text += '\n';
    for (const auto& o : C::options) {
        if (o.help) text += o.help;
    }
    text += '\n';
    text += modes_help();
    text += input_help;
    show(text);
}

// The kernels are chosen as the program loads; one that the environment pins and this
// processor cannot run is refused once a subcommand is about to measure, so that
// --help, --version and usage errors never depend on it.
void require_kernel() {
    if (const char* pin = kernels::pin_error(); *pin != '\0') {
        std::fprintf(stderr, "%s\n", pin);  // a whole message, "termcols: ..."
        exit_with(exit_failure);
    }
}

// A subcommand's whole run from its options, which start at argv[from].
template <class C>
int run_subcommand(int argc, char** argv, int from) {
    typename C::Settings s;
    const Usage usage{C::name, show_help<C>};
    if constexpr (requires { C::digits; }) {
        parse_options(C::options, s, argc, argv, from, usage, C::digits);
    } else {
        parse_options(C::options, s, argc, argv, from, usage);
    }
    if (s.files.empty()) s.files.push_back("-");
    if constexpr (requires { C::settle(s); }) {
        const std::string wrong = C::settle(s);
        if (!wrong.empty()) usage_error(wrong, usage);
    }
    require_kernel();
    return C::run(s) ? 0 : exit_failure;
}

struct Subcommand {
    std::string_view name;
    std::string_view summary;  // its line in the top --help
    int (*run)(int argc, char** argv, int from);
};

template <class C>
constexpr Subcommand row{C::name, C::summary, run_subcommand<C>};

constexpr Subcommand subcommands[] = {row<Width>, row<Fold>, row<Cut>};

std::string command_names() {
    return "(" + listed(subcommands, [](const Subcommand& sub) { return sub.name; }) + ")";
}

struct TopSettings {};

constexpr Option<TopSettings> top_options[] = {Shared<TopSettings>::help, Shared<TopSettings>::version};

void show_top_help() {
    std::string text = "Usage: termcols COMMAND [OPTION]... [FILE]...\n"
                       "Measure, fold and cut lines by terminal screen columns (0, 1 or 2 per character,\n"
                       "as the termcols module counts them).\n"
                       "\n"
                       "Commands:\n";
    for (const Subcommand& sub : subcommands) {
        const std::size_t pad = sub.name.size() < 8 ? 8 - sub.name.size() : 1;
        text += "  " + std::string(sub.name) + std::string(pad, ' ') + std::string(sub.summary) + "\n";
    }
    text += "\n"
            "Each command reads the FILEs in turn; with no FILE, or where FILE is -, it reads\n"
            "standard input. 'termcols COMMAND --help' describes a command.\n"
            "\n";
    for (const auto& o : top_options) text += o.help;
    show(text);
}

int run(int argc, char** argv) {
    // Only --help and --version come before a command.
    const Usage usage{"", show_top_help};
    TopSettings none;
    const int command = parse_options(top_options, none, argc, argv, 1, usage);
    if (command >= argc) usage_error("missing command " + command_names(), usage);
    const std::string_view name = argv[command];
    for (const Subcommand& sub : subcommands) {
        if (sub.name == name) return sub.run(argc, argv, command + 1);
    }
    usage_error("unknown command " + quoted(name, true) + " " + command_names(), usage);
}

}  // namespace
}  // namespace termcols::command

int main(int argc, char** argv) {
    using namespace termcols::command;
    prepare_process();
    try {
        exit_with(run(argc, argv));
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}
