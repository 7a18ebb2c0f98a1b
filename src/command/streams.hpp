// The command's side of the operating system: standard output written in large
// blocks, files and standard input read in large blocks, one-line messages on standard
// error after the output before them, the signals left as the program found them. The
// system calls are in streams.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/types.hpp"

namespace termcols::command {

// Exit status of a usage error, an unreadable input or a failed write, as coreutils'
// fold and cut give it.
inline constexpr int exit_failure = 1;

// Standard output, the one the subcommands write to. A failed write ends the command
// with one message; a closed pipe ends it by SIGPIPE, quietly, unless SIGPIPE was
// inherited as ignored: then it is a write error like any other.
class Output {
public:
    void write(const void* data, Offset n);
    void put(char c) {
        if (size_ == capacity) flush();
        buffer_[size_++] = c;
    }
    void write(std::string_view text) { write(text.data(), static_cast<Offset>(text.size())); }
    // A count in decimal, after the blanks that make it `width` characters wide.
    void number(Offset n, int width = 0);
    void flush();

    // Bytes kept before a write: what a pipe holds; a larger piece is written straight
    // from where it lies.
    static constexpr Offset capacity = Offset{1} << 16;

private:
    char buffer_[capacity];
    Offset size_ = 0;
};

extern Output out;

// One line "termcols: TEXT" on standard error after all output so far; nothing where
// standard error cannot be written.
void say(std::string_view text);
// Ends the command: standard output flushed and closed first, as coreutils' close_stdout
// closes it, so that an error then is reported and makes the status 1.
[[noreturn]] void exit_with(int status);
[[noreturn]] void out_of_memory();
[[noreturn]] void internal_fault(const char* function, const char* argument);
std::string error_text(int error);

// Standard streams made ready: a closed standard stream gets a stand-in that fails
// every read or write, so no file takes its number. Signals are left as inherited,
// as coreutils' filters leave them: nothing is to be undone before the program ends,
// so SIGINT, SIGTERM, SIGHUP and SIGPIPE end it by their default action, and one
// inherited as ignored stays ignored.
void prepare_process();

// The growing block that input is read into: large reads, and room for a line that
// has to be held whole.
struct Block {
    std::uint8_t* data = nullptr;
    Offset capacity = 0;
    void reserve(Offset n);  // at least n bytes, kept; out_of_memory() where none are left
};

// Files: open gives a descriptor or -1 with the error in *error; read gives the bytes
// read, 0 at the end, or -1 with the error in *error.
int open_input(const char* name, int* error);
// The size of a regular file (by name, or open as standard input for "-"), else
// not_regular or no_status; wc sizes its column of figures by it.
inline constexpr Offset not_regular = -1;
inline constexpr Offset no_status = -2;
Offset regular_file_size(const char* name);
void close_input(int fd);
Offset read_input(int fd, std::uint8_t* into, Offset n, int* error);

}  // namespace termcols::command
