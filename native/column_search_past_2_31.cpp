// A column search through the checked entries to columns past 2^31, where a 32-bit
// column anywhere between the caller and the kernel would wrap or stop short: each
// text is one character repeated, its width from the plain search of the width table,
// so the answer is a count. A text of gigabytes is one shared region mapped many
// times in a row, which costs the region's few MiB.
//
//   column_search_past_2_31     (exits 77, a skip, where TERMCOLS_SKIP_HUGE=1 or the
//                               address space is 32 bits; the native job runs it in
//                               its g++ build)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#if defined(__linux__) && SIZE_MAX > UINT32_MAX
#include <sys/mman.h>
#include <unistd.h>
#define SEARCH_PAST_2_31 1
#endif

#include "api/functions.hpp"
#include "chars/width.hpp"

namespace {

constexpr int skipped = 77;

#ifdef SEARCH_PAST_2_31

using namespace termcols;

constexpr Offset two_31 = Offset{1} << 31;
// Divisible by every unit size and by a three-byte character, and a whole number of pages.
constexpr std::size_t region_bytes = std::size_t{12} << 20;

long long checks = 0, failures = 0;

// region_bytes of `unit` repeated, mapped in a row until the text holds at least
// `bytes`; a failing map ends the check.
class Repeated {
public:
    Repeated(const void* unit, std::size_t unit_bytes, std::size_t bytes)
        : size_((bytes + region_bytes - 1) / region_bytes * region_bytes) {
        std::vector<unsigned char> region(region_bytes);
        for (std::size_t i = 0; i < region_bytes; i += unit_bytes) std::memcpy(&region[i], unit, unit_bytes);
        const int fd = memfd_create("column_search_past_2_31", 0);
        if (fd < 0 || write(fd, region.data(), region_bytes) != static_cast<ssize_t>(region_bytes)) std::abort();
        void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) std::abort();
        base_ = static_cast<unsigned char*>(base);
        for (std::size_t at = 0; at < size_; at += region_bytes)
            if (mmap(base_ + at, region_bytes, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED) std::abort();
        close(fd);
    }
    ~Repeated() { munmap(base_, size_); }
    Repeated(const Repeated&) = delete;
    Repeated& operator=(const Repeated&) = delete;
    const unsigned char* data() const { return base_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    unsigned char* base_ = nullptr;
};

// Where a search starts (the offset of a character) and the column it is to reach:
// just past 2^31 from the text's start and from a later start, past the text's width
// and the largest column there is.
struct Search {
    Offset start_char;
    Offset pref_col;
};

std::vector<Search> searches_past_2_31(Offset width) {
    return {{0, two_31 + 1}, {3, two_31 + 1}, {0, width + 5}, {3, std::numeric_limits<Offset>::max()}};
}

// An answer, or where `want` is empty the refusal of an overflow.
void expect(const char* text, Offset start, Offset pref_col, const Checked<ColumnPos>& got,
            std::optional<ColumnPos> want) {
    ++checks;
    if (want ? got && got.value == *want : !got && got.fault == Fault::overflow) return;
    if (++failures <= 20)
        std::printf("MISMATCH %s from %td to column %td: got (%td, %td)%s, want %s(%td, %td)\n", text, start, pref_col,
                    got.value.pos, got.value.col, got ? "" : " refused", want ? "" : "a refusal, not ",
                    want.value_or(got.value).pos, want.value_or(got.value).col);
}

// Characters of `width` columns, each `units` units long, from start: as many as fit
// in pref_col, and no more than the text holds.
ColumnPos characters_within(Offset count, int width, Offset units, Offset start_char, Offset pref_col) {
    const Offset taken = std::min(count - start_char, pref_col / width);
    return {(start_char + taken) * units, taken * width};
}

// A str of 1-, 2- or 4-byte storage, each unit the character `ord`.
template <class Unit>
void check_str(std::uint32_t ord, StrKind kind, const char* name) {
    const int width = lookup_width_linear(static_cast<std::int32_t>(ord));
    const Unit unit = static_cast<Unit>(ord);
    // Past 2^31 in units and in columns.
    const Offset wanted = two_31 / width + (Offset{1} << 26);
    const Repeated text(&unit, sizeof unit, static_cast<std::size_t>(wanted) * sizeof unit);
    const Offset count = static_cast<Offset>(text.size() / sizeof unit);
    const StrView view{text.data(), count, kind};
    for (const auto [start, pref_col] : searches_past_2_31(count * width))
        expect(name, start, pref_col, api::calc_text_pos(view, start, count, pref_col),
               characters_within(count, width, 1, start, pref_col));
    std::printf("  %s: %td units of width %d\n", name, count, width);
}

// UTF-8 of one character repeated, and the same bytes in the modes of a column a byte.
void check_bytes(std::uint32_t ord, const char* encoded, const char* name) {
    const int width = lookup_width_linear(static_cast<std::int32_t>(ord));
    const auto units = static_cast<Offset>(std::strlen(encoded));
    const Offset wanted = (two_31 / width + (Offset{1} << 26)) * units;
    const Repeated text(encoded, static_cast<std::size_t>(units), static_cast<std::size_t>(wanted));
    const auto length = static_cast<Offset>(text.size());
    const BytesView view{text.data(), length};
    const Offset count = length / units;
    for (const auto [start_char, pref_col] : searches_past_2_31(count * width)) {
        const Offset start = start_char * units;
        expect(name, start, pref_col, api::calc_text_pos(view, start, length, pref_col, ByteEncoding::utf8),
               characters_within(count, width, units, start_char, pref_col));
        // One column a byte, no ASCII byte a double-byte half; a position past the
        // largest offset is refused.
        if (ord >= 0x80) continue;
        std::optional<ColumnPos> bytes;
        if (pref_col <= std::numeric_limits<Offset>::max() - start)
            bytes =
                pref_col < length - start ? ColumnPos{start + pref_col, pref_col} : ColumnPos{length, length - start};
        for (const ByteEncoding mode : {ByteEncoding::narrow, ByteEncoding::double_byte})
            expect(name, start, pref_col, api::calc_text_pos(view, start, length, pref_col, mode), bytes);
    }
    std::printf("  %s: %td bytes, %td characters of width %d\n", name, length, count, width);
}

#endif

}  // namespace

int main() {
#ifdef SEARCH_PAST_2_31
    const char* skip = std::getenv("TERMCOLS_SKIP_HUGE");
    if (skip && std::strcmp(skip, "1") == 0) {
        std::printf("column_search_past_2_31: skipped (TERMCOLS_SKIP_HUGE=1); the native job's g++ build runs it\n");
        return skipped;
    }
    std::printf("column searches past 2^31 columns through the checked entries, kernel %s:\n",
                kernels::active_kernel().name);
    check_str<std::uint8_t>('a', StrKind::ucs1, "ucs1 'a'");
    check_str<std::uint16_t>(0x65E5, StrKind::ucs2, "ucs2 U+65E5");
    check_str<std::uint32_t>(0x65E5, StrKind::ucs4, "ucs4 U+65E5");
    check_str<std::uint32_t>('a', StrKind::ucs4, "ucs4 'a'");
    check_bytes('a', "a", "bytes 'a'");
    check_bytes(0x65E5, "\xe6\x97\xa5", "utf8 U+65E5");
    std::printf("column_search_past_2_31: %lld checks, %lld mismatches\n", checks, failures);
    return failures == 0 ? 0 : 1;
#else
    std::printf("column_search_past_2_31: skipped (needs Linux and a 64-bit address space); the native job runs it\n");
    return skipped;
#endif
}
