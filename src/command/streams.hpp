// The command's side of the operating system: standard output written in large
// blocks, files and standard input read in large blocks, one-line messages on standard
// error after the output before them, names quoted in messages as coreutils quotes
// them. Standard headers only; the system calls are in streams.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/types.hpp"

namespace termcols::command {

// Exit statuses, as coreutils' fold and cut give them.
inline constexpr int exit_failure = 1;
inline constexpr int exit_interrupted = 130;

// Standard output. A failed write ends the command with one message; a closed pipe
// ends it as the signal does, quietly.
class Output {
public:
    void write(const void* data, Offset n);
    void put(char c) {
        if (size_ == capacity) flush();
        buffer_[size_++] = c;
    }
    void write(std::string_view text) { write(text.data(), static_cast<Offset>(text.size())); }
    void number(Offset n);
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
[[noreturn]] void exit_with(int status);  // output flushed first
[[noreturn]] void out_of_memory();
[[noreturn]] void internal_fault(const char* function, const char* argument);
std::string error_text(int error);

// A name or value as coreutils quotes it in a message (its shell-escape style): as it
// is where a shell would read it as it is, else in single quotes with each control
// character, and each byte of no printable UTF-8 character, as $'\n' or $'\377'.
// `always` quotes every name, as coreutils quotes option values.
std::string quoted(std::string_view name, bool always = false);

// Standard streams made ready: SIGINT ends the command quietly with 130 whatever it is
// doing, a closed pipe ends it as other filters end, and a closed standard stream gets
// a stand-in that fails every read or write, so no file takes its number.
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
void close_input(int fd);
Offset read_input(int fd, std::uint8_t* into, Offset n, int* error);

}  // namespace termcols::command
