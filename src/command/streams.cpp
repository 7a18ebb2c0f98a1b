// The system calls behind streams.hpp, for POSIX systems and Windows.
#include "command/streams.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "api/functions.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define TERMCOLS_O_BINARY _O_BINARY
#else
#include <fcntl.h>
#include <unistd.h>
#define TERMCOLS_O_BINARY 0
#endif

namespace termcols::command {

Output out;

namespace {

// One call reads or writes at most this much: Windows takes an int count, and no
// gain comes from more.
constexpr Offset largest_transfer = Offset{1} << 30;

Offset write_some(int fd, const void* data, Offset n) {
#ifdef _WIN32
    return _write(fd, data, static_cast<unsigned>(std::min(n, largest_transfer)));
#else
    return ::write(fd, data, static_cast<std::size_t>(std::min(n, largest_transfer)));
#endif
}

// The whole of data, or false with errno set.
bool write_all(int fd, const char* data, Offset n) {
    while (n > 0) {
        const Offset done = write_some(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        n -= done;
    }
    return true;
}

[[noreturn]] void write_failed(int error) {
    // Where SIGPIPE cannot end the command (Windows, or a parent that ignores it and
    // so gets EPIPE), a reader that went away ends it quietly all the same.
    if (error != EPIPE) {
        const std::string text = "termcols: write error: " + error_text(error) + "\n";
        write_all(2, text.data(), static_cast<Offset>(text.size()));
    }
    std::_Exit(exit_failure);
}

extern "C" void interrupted(int) { std::_Exit(exit_interrupted); }

}  // namespace

void Output::write(const void* data, Offset n) {
    if (n <= capacity - size_) {
        std::memcpy(buffer_ + size_, data, static_cast<std::size_t>(n));
        size_ += n;
        return;
    }
    flush();
    if (n < capacity) {
        std::memcpy(buffer_, data, static_cast<std::size_t>(n));
        size_ = n;
    } else if (!write_all(1, static_cast<const char*>(data), n)) {
        write_failed(errno);
    }
}

void Output::number(Offset n) {
    char digits[24];
    int i = sizeof digits;
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    write(digits + i, static_cast<Offset>(sizeof digits) - i);
}

void Output::flush() {
    if (size_ == 0) return;
    const Offset n = size_;
    size_ = 0;
    if (!write_all(1, buffer_, n)) write_failed(errno);
}

void say(std::string_view text) {
    out.flush();
    std::string line = "termcols: ";
    line.append(text);
    line += '\n';
    write_all(2, line.data(), static_cast<Offset>(line.size()));
}

void exit_with(int status) {
    out.flush();
    std::_Exit(status);
}

void out_of_memory() {
    say("memory exhausted");
    std::_Exit(exit_failure);
}

void internal_fault(const char* function, const char* argument) {
    say(std::string("internal error: ") + function + " refused " + argument);
    std::_Exit(exit_failure);
}

std::string error_text(int error) { return std::strerror(error); }

std::string quoted(std::string_view name, bool always) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto count = static_cast<Offset>(name.size());
    const api::BytesView text{bytes, count};
    // The length of the printable character at i, or 0 for a byte to escape.
    auto printable = [&](Offset i) -> Offset {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) return b >= 0x20 && b != 0x7F ? 1 : 0;
        const Decoded d = api::decode_one(text, i).value;
        const bool malformed = d.ord == replacement_ordinal;
        const bool surrogate = d.ord >= 0xD800 && d.ord <= 0xDFFF;
        const bool control = d.ord >= 0x80 && d.ord <= 0x9F;
        return malformed || surrogate || control || d.ord > 0x10FFFF ? 0 : d.next - i;
    };
    constexpr std::string_view shell_special = " !\"$&'()*:;<=>?[\\^`|";
    constexpr std::string_view double_quote_unsafe = "!\"$&()*;<=>?[\\^`|";
    bool needs_quotes = always || name.empty() || name[0] == '#' || name[0] == '~';
    bool escapes = false, single_quote = false, double_quotes_do = true;
    for (Offset i = 0; i < count;) {
        const Offset n = printable(i);
        if (n == 0) {
            escapes = needs_quotes = true;
            i += 1;
            continue;
        }
        if (n == 1) {
            const char c = name[static_cast<std::size_t>(i)];
            if (shell_special.find(c) != std::string_view::npos) needs_quotes = true;
            if (double_quote_unsafe.find(c) != std::string_view::npos) double_quotes_do = false;
            if (c == '\'') single_quote = true;
        }
        i += n;
    }
    if (!needs_quotes) return std::string(name);
    // A single quote among characters that mean nothing inside double quotes: "it's".
    if (single_quote && !escapes && double_quotes_do) return "\"" + std::string(name) + "\"";

    std::string q = "'";
    bool in_escape = false;
    for (Offset i = 0; i < count;) {
        const Offset n = printable(i);
        if (n == 0) {
            if (!in_escape) q += "'$'";
            in_escape = true;
            const std::uint8_t b = bytes[i];
            constexpr std::string_view letters = "abtnvfr";  // \a (7) to \r (13)
            if (b >= 7 && b <= 13) {
                q += '\\';
                q += letters[b - 7];
            } else {
                const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                                      static_cast<char>('0' + (b & 7))};
                q.append(octal, 4);
            }
            i += 1;
            continue;
        }
        if (in_escape) q += "''";
        in_escape = false;
        if (name[static_cast<std::size_t>(i)] == '\'') {
            q += "'\\''";
        } else {
            q.append(name.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n)));
        }
        i += n;
    }
    q += '\'';
    return q;
}

void prepare_process() {
#ifdef _WIN32
    std::signal(SIGINT, interrupted);
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
#else
    struct sigaction action {};
    action.sa_handler = interrupted;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    // The stand-in is /dev/null opened the wrong way round; opened in order, each
    // takes the number it stands in for.
    const int flags[] = {O_WRONLY, O_RDONLY, O_RDONLY};
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", flags[fd]);
    }
#endif
}

void Block::reserve(Offset n) {
    if (n <= capacity) return;
    // Doubled where it can be, so that a long line is read in few steps; where
    // doubling finds no memory, by less, down to one more read.
    for (const Offset more : {capacity, capacity / 4, Offset{1} << 17}) {
        const Offset wanted = std::max(n, capacity + more);
        if (auto* grown = static_cast<std::uint8_t*>(std::realloc(data, static_cast<std::size_t>(wanted)))) {
            data = grown;
            capacity = wanted;
            return;
        }
    }
    out_of_memory();
}

int open_input(const char* name, int* error) {
#ifdef _WIN32
    const int fd = _open(name, _O_RDONLY | TERMCOLS_O_BINARY);
#else
    int fd;
    do fd = open(name, O_RDONLY | TERMCOLS_O_BINARY);
    while (fd < 0 && errno == EINTR);
#endif
    if (fd < 0) *error = errno;
    return fd;
}

void close_input(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

Offset read_input(int fd, std::uint8_t* into, Offset n, int* error) {
    for (;;) {
#ifdef _WIN32
        const Offset got = _read(fd, into, static_cast<unsigned>(std::min(n, largest_transfer)));
#else
        const Offset got = ::read(fd, into, static_cast<std::size_t>(std::min(n, largest_transfer)));
#endif
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        *error = errno;
        return -1;
    }
}

}  // namespace termcols::command
