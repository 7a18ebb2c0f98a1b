// The system calls behind streams.hpp, for POSIX systems and Windows.
#include "command/streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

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
    // EPIPE too: a parent that ignores SIGPIPE asks for the error, as coreutils gives it.
    const std::string text = "termcols: write error: " + error_text(error) + "\n";
    write_all(2, text.data(), static_cast<Offset>(text.size()));
    std::_Exit(exit_failure);
}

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

void Output::number(Offset n, int width) {
    char digits[24];
    int i = sizeof digits;
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int k = static_cast<int>(sizeof digits) - i; k < width; ++k) put(' ');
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
    // Some file systems report a failed write only when the file is closed.
#ifdef _WIN32
    if (_close(1) != 0) write_failed(errno);
#else
    if (close(1) != 0 && errno != EINTR) write_failed(errno);
#endif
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

void prepare_process() {
#ifdef _WIN32
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
#else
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

Offset regular_file_size(const char* name) {
#ifdef _WIN32
    struct _stat64 st;
    const bool found = std::strcmp(name, "-") == 0 ? _fstat64(0, &st) == 0 : _stat64(name, &st) == 0;
    if (!found) return no_status;
    return (st.st_mode & _S_IFMT) == _S_IFREG ? static_cast<Offset>(st.st_size) : not_regular;
#else
    struct stat st;
    const bool found = std::strcmp(name, "-") == 0 ? fstat(0, &st) == 0 : stat(name, &st) == 0;
    if (!found) return no_status;
    return S_ISREG(st.st_mode) ? static_cast<Offset>(st.st_size) : not_regular;
#endif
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
