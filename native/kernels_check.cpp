// Differential check of every kernel this processor can run against the scalar
// reference: every ordinal in every lane position, random texts that mix ASCII, the
// zero-width bytes, combining marks, wide and astral characters and every row bound of
// the width table, in each storage kind and as UTF-8 (also malformed), over ranges
// that start and end at every alignment 0..63 with the text's last byte just before an
// unreadable page, so a read past the text faults. Then texts of more than 2^31 units
// in each storage kind: one shared memory region of a few MiB mapped many times in a
// row, so that gigabytes of text cost a few MiB. Built twice on x86-64: as the target
// compiles it, and with __SSE2__ undefined, where the word kernel is the fast one.
//
//   kernels_check [ROUNDS [SEED]]      (TERMCOLS_SKIP_HUGE=1 leaves out the 2^31 texts;
//                                      TERMCOLS_CHECK_KERNELS=a,b checks those kernels only)
//   kernels_check --list               the kernels this machine runs, one a line, the
//                                      default last: the one list the scripts read
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#define CHECK_GUARD_PAGE 1
// A text past 2^31 units needs more than a 32-bit address space holds.
#if SIZE_MAX > UINT32_MAX
#define CHECK_HUGE 1
#endif
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define CHECK_GUARD_PAGE 1
#endif

#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/dispatch.hpp"
#include "kernels/primitives.hpp"
#include "kernels/scalar.hpp"

namespace {

using namespace termcols;
using kernels::Kernel;

long long checks = 0, failures = 0;

void fail(const Kernel& k, const char* what, const char* kind, Offset start, Offset end, long long got,
          long long want) {
    if (++failures <= 30)
        std::printf("MISMATCH %s %s [%s] range %td..%td: kernel %lld, scalar %lld\n", k.name, what, kind, start, end,
                    got, want);
}

// The kernels each check runs: all that run here, or those TERMCOLS_CHECK_KERNELS names.
// Under an emulator every check takes many times as long: a job there names the
// kernels that only it runs, and leaves the portable ones to a native run.
const std::vector<const Kernel*>& checked_kernels() {
    static const std::vector<const Kernel*> chosen = [] {
        const auto& all = kernels::available_kernels();
        const char* names = std::getenv("TERMCOLS_CHECK_KERNELS");
        if (!names) return std::vector<const Kernel*>(all.begin(), all.end());
        std::vector<const Kernel*> named;
        const std::string list = names;
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t end = std::min(list.find(',', start), list.size());
            const std::string name = list.substr(start, end - start);
            const auto k = std::find_if(all.begin(), all.end(), [&](const Kernel* c) { return name == c->name; });
            if (k == all.end()) {
                std::fprintf(stderr, "kernels_check: TERMCOLS_CHECK_KERNELS names '%s', which does not run here\n",
                             name.c_str());
                std::exit(2);
            }
            named.push_back(*k);
            start = end + 1;
        }
        return named;
    }();
    return chosen;
}

// A copy of the text whose last byte is the last readable byte before a guard page.
template <class T>
class Guarded {
public:
    explicit Guarded(const std::vector<T>& v) : n_(v.size()) {
#ifdef CHECK_GUARD_PAGE
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = n_ * sizeof(T);
        size_ = (bytes + page - 1) / page * page + page;
        void* mem = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) std::abort();
        base_ = static_cast<unsigned char*>(mem);
        mprotect(base_ + size_ - page, page, PROT_NONE);
        data_ = reinterpret_cast<T*>(base_ + size_ - page - bytes);
        if (n_) std::memcpy(data_, v.data(), bytes);
#else
        copy_ = v;
        data_ = copy_.data();
#endif
    }
    ~Guarded() {
#ifdef CHECK_GUARD_PAGE
        munmap(base_, size_);
#endif
    }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;
    const T* data() const { return data_; }
    Offset size() const { return static_cast<Offset>(n_); }

private:
    std::size_t n_;
    T* data_ = nullptr;
#ifdef CHECK_GUARD_PAGE
    unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
#else
    std::vector<T> copy_;
#endif
};

// Code points where the kernels decide something: every row bound and its neighbours,
// the zero-width bytes, the low plane's edge, surrogates, U+FFFF, past the table.
std::vector<std::uint32_t> interesting_points() {
    std::vector<std::uint32_t> v = {0,
                                    9,
                                    13,
                                    14,
                                    15,
                                    16,
                                    27,
                                    32,
                                    65,
                                    126,
                                    127,
                                    128,
                                    159,
                                    160,
                                    255,
                                    0x300,
                                    0x301,
                                    0x308,
                                    0x4E00,
                                    0x65E5,
                                    0xAC00,
                                    0xD7FF,
                                    0xD800,
                                    0xDBFF,
                                    0xDC00,
                                    0xDFFF,
                                    0xE000,
                                    0xFE0F,
                                    0xFF01,
                                    0xFFFD,
                                    0xFFFF,
                                    0x10000,
                                    0x1F600,
                                    0x20000,
                                    0x3FFFD,
                                    0x10FFFD,
                                    0x10FFFE,
                                    0x10FFFF,
                                    0xFFFE,
                                    0x10001,
                                    static_cast<std::uint32_t>(last_before_wide),
                                    static_cast<std::uint32_t>(last_before_wide) + 1};
    for (const WidthRow& row : width_table)
        for (std::int64_t d = -1; d <= 1; ++d) {
            const std::int64_t ord = std::int64_t{row.bound} + d;
            if (ord >= 0 && ord <= 0x10FFFF) v.push_back(static_cast<std::uint32_t>(ord));
        }
    // The edges of the runs a lookup by cells corrects (cut where the cells' groups part),
    // so that random blocks mix units of several groups.
    for (std::size_t i = 0; i < unit_groups.group_start[unit_groups.groups]; ++i) {
        const UnitGroups::Run& r = unit_groups.runs[i];
        for (const std::int64_t ord :
             {std::int64_t{r.first} - 1, std::int64_t{r.first}, std::int64_t{r.last}, std::int64_t{r.last} + 1})
            if (ord >= 0) v.push_back(static_cast<std::uint32_t>(ord));
    }
    return v;
}

struct Gen {
    std::mt19937_64 rng;
    std::vector<std::uint32_t> points = interesting_points();

    std::uint64_t below(std::uint64_t n) { return rng() % n; }

    std::uint32_t point(std::uint32_t top) {
        for (;;) {
            std::uint32_t c;
            switch (below(9)) {
            case 0:
            case 1:
                c = 32 + static_cast<std::uint32_t>(below(95));
                break;  // printable ASCII
            case 2:
                c = points[below(points.size())];
                break;
            case 3:
                c = static_cast<std::uint32_t>(below(256));
                break;
            case 4:
                c = 0x300 + static_cast<std::uint32_t>(below(0x70));
                break;  // combining marks
            case 5:
                c = 0x3000 + static_cast<std::uint32_t>(below(0x100));
                break;  // kana, CJK punctuation
            case 6:
                c = 0x4E00 + static_cast<std::uint32_t>(below(0x5000));
                break;  // ideographs
            case 7:
                c = static_cast<std::uint32_t>(below(0x3000));
                break;
            default:
                c = static_cast<std::uint32_t>(below(0x110000));
                break;
            }
            if (c <= top) return c;
        }
    }

    // Runs of one family broken by stray points; some hug a row bound from below and
    // step over it now and then.
    std::vector<std::uint32_t> text(std::uint32_t top, std::size_t n) {
        std::vector<std::uint32_t> v;
        while (v.size() < n) {
            const std::size_t run = below(4) == 0 ? 1 : 1 + below(40);
            if (below(3) == 0) {
                const std::uint32_t bound = static_cast<std::uint32_t>(width_table[below(width_table.size())].bound);
                if (bound + 1 > top || bound < 8) continue;
                for (std::size_t i = 0; i < run && v.size() < n; ++i)
                    v.push_back(below(10) == 0 ? bound + 1 : bound - static_cast<std::uint32_t>(below(8)));
                continue;
            }
            const std::uint32_t seed = point(top);
            for (std::size_t i = 0; i < run && v.size() < n; ++i) {
                std::uint32_t c = seed;
                if (below(6) == 0) c = point(top);
                else if (seed > 0xFF && seed < 0xD000 && seed + 8 <= top)
                    c = seed + static_cast<std::uint32_t>(below(8));
                v.push_back(c);
            }
        }
        // The points where the kernels decide something, on purpose and not only by
        // chance: one a 16 units (at least one a text) at random places, taken in turn
        // from the whole list, so that over the rounds each lands in every storage kind.
        for (std::size_t k = 0; k < n / 16 + 1 && !v.empty(); ++k) {
            std::uint32_t c;
            do c = points[next_point++ % points.size()];
            while (c > top);
            v[below(v.size())] = c;
        }
        return v;
    }
    std::size_t next_point = 0;
};

const char* kind_name(std::size_t unit) { return unit == 1 ? "ucs1" : unit == 2 ? "ucs2" : "ucs4"; }

// Columns to ask for: none, each column reached at a few positions (and one less), a
// few beyond the total, the largest.
template <class F>
void for_each_pref(Offset total, const std::vector<std::int32_t>& reached, F&& f) {
    f(0);
    for (const std::int32_t c : reached) {
        f(c);
        if (c > 0) f(c - 1);
    }
    f(static_cast<std::int32_t>(total) + 1);
    f(0x7FFFFFFF);
}

template <class Unit>
void check_units(const Kernel& k, const Unit* p, Offset n, Offset start, Offset end, Gen& gen) {
    const char* kind = kind_name(sizeof(Unit));
    const Offset want = kernels::scalar::text_width_str(p + start, end - start);
    const Offset got = kernels::text_width_str(k, p + start, end - start);
    ++checks;
    if (got != want) fail(k, "width", kind, start, end, got, want);
    std::vector<std::int32_t> reached;
    std::int32_t col = 0;
    for (Offset i = start; i < end && reached.size() < 8; ++i) {
        col += lookup_width(static_cast<std::int32_t>(p[i]));
        if (gen.below(4) == 0 || i + 1 == end) reached.push_back(col);
    }
    for_each_pref(want, reached, [&](std::int32_t pref) {
        const ColumnPos plain = kernels::scalar::text_pos_for_col_str(p + start, end - start, pref);
        const ColumnPos fast = kernels::text_pos_for_col_str(k, p + start, end - start, pref);
        ++checks;
        if (!(fast == plain)) {
            fail(k, "search pos", kind, start, end, fast.pos, plain.pos);
            fail(k, "search col", kind, start, end, fast.col, plain.col);
        }
    });
    if constexpr (sizeof(Unit) == 4) {
        const Offset pairs =
            kernels::scalar::count_supplementary_ucs4(reinterpret_cast<const std::uint32_t*>(p) + start, end - start);
        const Offset got_pairs =
            k.count_supplementary_ucs4(reinterpret_cast<const std::uint32_t*>(p) + start, end - start);
        ++checks;
        if (got_pairs != pairs) fail(k, "supplementary", kind, start, end, got_pairs, pairs);
        const Offset as_utf16 =
            kernels::scalar::text_width_utf16(reinterpret_cast<const std::uint32_t*>(p) + start, end - start);
        const Offset got_utf16 = k.text_width_utf16(reinterpret_cast<const std::uint32_t*>(p) + start, end - start);
        ++checks;
        if (got_utf16 != as_utf16) fail(k, "utf16_width", kind, start, end, got_utf16, as_utf16);
        // The UTF-16 search over every unit of the range, and over one unit less (which
        // may cut a pair).
        const auto* cp = reinterpret_cast<const std::uint32_t*>(p) + start;
        const Offset units = end - start + pairs;
        for (const Offset u : {units, units - 1})
            for_each_pref(as_utf16, reached, [&](Offset pref) {
                const ColumnPos plain = kernels::scalar::text_pos_for_col_utf16(cp, u, pref);
                const ColumnPos fast = k.text_pos_for_col_utf16(cp, u, pref);
                ++checks;
                if (!(fast == plain)) {
                    fail(k, "utf16 search pos", kind, start, end, fast.pos, plain.pos);
                    fail(k, "utf16 search col", kind, start, end, fast.col, plain.col);
                }
            });
    }
    (void)n;
}

void check_utf8(const Kernel& k, const std::uint8_t* text, Offset count, Offset start, Offset end, Gen& gen) {
    const Offset want = kernels::scalar::text_width_utf8(text + start, count - start, end - start);
    const Offset got = k.text_width_utf8(text + start, count - start, end - start);
    ++checks;
    if (got != want) fail(k, "width", "utf8", start, end, got, want);
    std::vector<std::int32_t> reached;
    std::int32_t col = 0;
    for (Offset pos = start; pos < end && reached.size() < 8;) {
        const Decoded d = decode_utf8(text, count, pos);
        col += lookup_width(static_cast<std::int32_t>(d.ord));
        pos = d.next;
        if (gen.below(4) == 0 || pos >= end) reached.push_back(col);
    }
    for_each_pref(want, reached, [&](std::int32_t pref) {
        const ColumnPos plain = kernels::scalar::text_pos_for_col_utf8(text + start, count - start, end - start, pref);
        const ColumnPos fast = k.text_pos_for_col_utf8(text + start, count - start, end - start, pref);
        ++checks;
        if (!(fast == plain)) {
            fail(k, "search pos", "utf8", start, end, fast.pos, plain.pos);
            fail(k, "search col", "utf8", start, end, fast.col, plain.col);
        }
    });
}

// Every start and end alignment 0..63 at both ends of the text, then random ranges.
template <class F>
void for_each_range(Offset n, Gen& gen, F&& f) {
    for (Offset a = 0; a < 64 && a <= n; ++a)
        for (Offset b = 0; b < 64 && b <= n; b += (a % 4 == 0 ? 1 : 5)) {
            if (a < n - b) f(a, n - b);
            if (a + b < n && b > 0) f(a, a + b);
        }
    for (int r = 0; r < 32 && n > 0; ++r) {
        const Offset s = static_cast<Offset>(gen.below(static_cast<std::uint64_t>(n)));
        f(s, s + 1 + static_cast<Offset>(gen.below(static_cast<std::uint64_t>(n - s))));
    }
}

template <class Unit>
void check_unit_text(const std::vector<std::uint32_t>& cps, Gen& gen) {
    const std::vector<Unit> units(cps.begin(), cps.end());
    const Guarded<Unit> g(units);
    for (const Kernel* k : checked_kernels())
        for_each_range(g.size(), gen, [&](Offset s, Offset e) { check_units(*k, g.data(), g.size(), s, e, gen); });
}

void encode(std::vector<std::uint8_t>& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xF0 | c >> 18));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

// Encoded characters with malformed pieces mixed in: stray continuation and high
// bytes, sequences cut short, overlong forms, encoded surrogates, bytes F8..FF.
std::vector<std::uint8_t> utf8_text(Gen& gen, std::size_t n_points) {
    static const std::vector<std::vector<std::uint8_t>> malformed = {{0x80},
                                                                     {0xBF},
                                                                     {0xC0, 0x80},
                                                                     {0xC1, 0xBF},
                                                                     {0xC3},
                                                                     {0xE4, 0xB8},
                                                                     {0xE0, 0x80, 0x80},
                                                                     {0xED, 0xA0, 0x80},
                                                                     {0xF0, 0x8F, 0xBF, 0xBF},
                                                                     {0xF4, 0x90, 0x80, 0x80},
                                                                     {0xF0, 0x9F, 0x98},
                                                                     {0xF8},
                                                                     {0xFF},
                                                                     {0xFE, 0x80},
                                                                     {0xE4, 0x41},
                                                                     {0xC3, 0xC3, 0xA9}};
    std::vector<std::uint8_t> out;
    for (const std::uint32_t c : gen.text(0x10FFFF, n_points)) {
        if (gen.below(12) == 0) {
            const auto& m = malformed[gen.below(malformed.size())];
            out.insert(out.end(), m.begin(), m.end());
        }
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // an encoded surrogate is in the malformed list
        encode(out, c);
    }
    if (gen.below(3) == 0) {  // end inside a sequence
        const auto& m = malformed[5 + gen.below(2)];
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

// Long runs of 3-byte characters (ideographs, kana, the width ranges' bounds, encoded
// surrogates), now and then broken by another character or a malformed piece: the
// kernels measure such runs a block of characters at a time.
std::vector<std::uint8_t> utf8_three_byte_text(Gen& gen, std::size_t n_points) {
    static const std::vector<std::vector<std::uint8_t>> breaks = {{0x20},
                                                                  {0x7F},
                                                                  {0xCC, 0x81},
                                                                  {0xF0, 0x9F, 0x98, 0x80},
                                                                  {0xE0, 0x9F, 0xBF},
                                                                  {0xE0, 0xA0, 0x80},
                                                                  {0xE4, 0xB8},
                                                                  {0xE4, 0x41, 0x41},
                                                                  {0x80},
                                                                  {0xEF, 0xBF, 0xC0},
                                                                  {0xF0},
                                                                  {0xED, 0xBF, 0xBF}};
    std::vector<std::uint32_t> threes;
    for (const std::uint32_t c : gen.points)
        if (c >= 0x800 && c <= 0xFFFF) threes.push_back(c);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n_points; ++i) {
        if (gen.below(40) == 0) {
            const auto& b = breaks[gen.below(breaks.size())];
            out.insert(out.end(), b.begin(), b.end());
            continue;
        }
        std::uint32_t c;
        switch (gen.below(4)) {
        case 0:
            c = threes[gen.below(threes.size())];
            break;
        case 1:
            c = 0x800 + static_cast<std::uint32_t>(gen.below(0x10000 - 0x800));
            break;
        case 2:
            c = 0x3000 + static_cast<std::uint32_t>(gen.below(0x100));
            break;
        default:
            c = 0x4E00 + static_cast<std::uint32_t>(gen.below(0x5000));
            break;
        }
        out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));  // surrogates too, as the decoder takes them
        out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
    if (gen.below(3) == 0) out.push_back(0xE4);  // end inside a sequence
    return out;
}

// Text as scripts are written: short runs of 1-, 2-, 3- and 4-byte characters (words
// between spaces, marks after letters), malformed pieces among them, so that the walk
// between blocks switches length at every character and meets each piece at every
// offset of its word; the text may end inside a sequence.
std::vector<std::uint8_t> utf8_short_runs(Gen& gen, std::size_t n_runs) {
    static const std::vector<std::vector<std::uint8_t>> malformed = {{0x80},
                                                                     {0xBF, 0x80},
                                                                     {0xC1, 0xBF},
                                                                     {0xC2},
                                                                     {0xDF, 0xC0},
                                                                     {0xE0, 0x9F, 0xBF},
                                                                     {0xED, 0xA0, 0x80},
                                                                     {0xEF, 0xBF},
                                                                     {0xF0, 0x8F, 0xBF, 0xBF},
                                                                     {0xF4, 0x90, 0x80, 0x80},
                                                                     {0xF7, 0xBF, 0xBF, 0xBF},
                                                                     {0xF0, 0x9F, 0x98},
                                                                     {0xF8, 0x80},
                                                                     {0xFF}};
    static const std::uint32_t lows[] = {0x80, 0x300, 0x36F, 0x370, 0x3B1, 0x430, 0x483, 0x489, 0x7FF};
    static const std::uint32_t threes[] = {0x800,  0x1100, 0x115F, 0x1160, 0x3000, 0x3099, 0x4E00,
                                           0xAC00, 0xD7A3, 0xD800, 0xDFFF, 0xFE00, 0xFF01, 0xFFFF};
    static const std::uint32_t fours[] = {0x10000, 0x1D7FF, 0x1D800, 0x1F600, 0x3FFFD, 0x3FFFE, 0x10FFFF};
    std::vector<std::uint8_t> out;
    for (std::size_t r = 0; r < n_runs; ++r) {
        const std::size_t len = 1 + gen.below(6);
        const auto kind = gen.below(5);
        for (std::size_t i = 0; i < len; ++i) {
            std::uint32_t c;
            switch (kind) {
            case 0:
                c = gen.below(4) == 0 ? static_cast<std::uint32_t>(gen.below(0x80)) : 0x61;
                break;
            case 1:
                c = gen.below(2) ? lows[gen.below(std::size(lows))]
                                 : 0x80 + static_cast<std::uint32_t>(gen.below(0x780));
                break;
            case 2:
                c = gen.below(2) ? threes[gen.below(std::size(threes))]
                                 : 0x800 + static_cast<std::uint32_t>(gen.below(0xF800));
                break;
            case 3:
                c = fours[gen.below(std::size(fours))];
                break;
            default:
                c = gen.below(2) ? 0x20 : lows[gen.below(std::size(lows))];
                break;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {  // as the decoder takes an encoded surrogate
                out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
                out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
                out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
            } else {
                encode(out, c);
            }
            if (gen.below(10) == 0) {
                const auto& m = malformed[gen.below(malformed.size())];
                out.insert(out.end(), m.begin(), m.end());
            }
        }
        if (gen.below(3) == 0) out.push_back(0x20);
    }
    if (gen.below(3) == 0) {  // end inside a sequence
        const auto& m = malformed[3 + gen.below(5)];
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

void check_utf8_text(const std::vector<std::uint8_t>& bytes, Gen& gen) {
    const Guarded<std::uint8_t> g(bytes);
    for (const Kernel* k : checked_kernels())
        for_each_range(g.size(), gen, [&](Offset s, Offset e) { check_utf8(*k, g.data(), g.size(), s, e, gen); });
}

// Every ordinal in every lane position: windows of 40 units slid one unit at a time
// over all code points in order (and over the 16-bit units), each kernel's width
// against the sum of plain-search widths.
// The UTF-8 forms the kernels test a word at a time (kernels/primitives.hpp), against
// decode_utf8 over every 2- and 3-byte word: a form holds exactly where the decoder
// takes that many bytes whole, and its ordinal is the decoder's. Then each kernel's
// block path over every 3-byte word with a lead of 0xE0..0xEF (the only ones a block of
// 3-byte characters may hold), in a lane that moves with the word, among valid
// characters: the kernels' own vector form of the test, against the scalar walk.
void check_utf8_forms() {
    long long bad = 0;
    const auto form_agrees = [&](auto length, std::uint32_t w) {
        std::uint8_t b[4] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                             static_cast<std::uint8_t>(w >> 16), 0};
        const Decoded d = decode_utf8(b, length(), 0);
        const bool whole = d.next == length();
        const bool form = kernels::is_utf8_form<length()>(w);
        ++checks;
        if (form != whole || (form && kernels::Utf8Form<length()>::ordinal(w) != static_cast<std::uint32_t>(d.ord)))
            if (++bad <= 10)
                std::printf("MISMATCH utf8 form of %d bytes %06x: form %d, decoder takes %td bytes of U+%04tX\n",
                            static_cast<int>(length()), w, form, d.next, d.ord);
    };
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) form_agrees(std::integral_constant<int, 2>{}, w);
    for (std::uint32_t w = 0; w <= 0xFFFFFF; ++w) form_agrees(std::integral_constant<int, 3>{}, w);
    failures += bad;

    constexpr std::size_t chars = 64;
    std::vector<std::uint8_t> text;
    for (std::size_t i = 0; i < chars; ++i) encode(text, i % 3 == 0 ? 0x65E5 : i % 3 == 1 ? 0x3099 : 0xFF01);
    const auto n = static_cast<Offset>(text.size());
    for (std::uint32_t w = 0xE00000; w <= 0xEFFFFF; ++w) {
        std::vector<std::uint8_t> t = text;
        const std::size_t at = 3 * (w % (chars - 1));
        t[at] = static_cast<std::uint8_t>(w >> 16), t[at + 1] = static_cast<std::uint8_t>(w >> 8),
        t[at + 2] = static_cast<std::uint8_t>(w);
        const Offset want = kernels::scalar::text_width_utf8(t.data(), n, n);
        for (const Kernel* k : checked_kernels()) {
            const Offset got = k->text_width_utf8(t.data(), n, n);
            ++checks;
            if (got != want) fail(*k, "3-byte word in a block", "utf8", static_cast<Offset>(at), w, got, want);
        }
    }
}

void check_every_ordinal() {
    for (std::uint32_t ord = 0; ord <= 0x110010; ++ord) {
        ++checks;
        if (width_by_ranges(ord) != lookup_width_linear(static_cast<std::int32_t>(ord)) && ++failures <= 30)
            std::printf("MISMATCH width_by_ranges(%u)\n", ord);
    }
    std::vector<std::uint32_t> all(0x110000 + 64);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
    all[all.size() - 1] = 0xFFFFFFFFu;  // beyond 2^31 too
    all[all.size() - 2] = 0x80000000u;
    std::vector<int> plain(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) plain[i] = lookup_width_linear(static_cast<std::int32_t>(all[i]));
    std::vector<std::uint16_t> bmp(all.begin(), all.begin() + 0x10000 + 64);
    for (std::size_t i = 0x10000; i < bmp.size(); ++i) bmp[i] = static_cast<std::uint16_t>(i);
    constexpr Offset window = 40;
    // Above U+FFFF, and the width as UTF-16 units, of each code point.
    std::vector<int> supplementary(all.size()), as_utf16(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        supplementary[i] = all[i] > 0xFFFF;
        as_utf16[i] = all[i] > 0xFFFF ? 2 : plain[i];
    }
    for (const Kernel* k : checked_kernels()) {
        Offset want = 0, want_supplementary = 0, want_utf16 = 0;
        for (Offset i = 0; i < window; ++i) {
            want += plain[static_cast<std::size_t>(i)];
            want_supplementary += supplementary[static_cast<std::size_t>(i)];
            want_utf16 += as_utf16[static_cast<std::size_t>(i)];
        }
        for (Offset i = 0; i + window <= static_cast<Offset>(all.size()); ++i) {
            const Offset got = k->text_width_ucs4(all.data() + i, window);
            const Offset got_supplementary = k->count_supplementary_ucs4(all.data() + i, window);
            const Offset got_utf16 = k->text_width_utf16(all.data() + i, window);
            checks += 3;
            if (got != want) fail(*k, "every ordinal", "ucs4", i, i + window, got, want);
            if (got_supplementary != want_supplementary)
                fail(*k, "every ordinal, above U+FFFF", "ucs4", i, i + window, got_supplementary, want_supplementary);
            if (got_utf16 != want_utf16)
                fail(*k, "every ordinal, UTF-16", "ucs4", i, i + window, got_utf16, want_utf16);
            if (i + window < static_cast<Offset>(all.size())) {
                const auto in = static_cast<std::size_t>(i + window), out = static_cast<std::size_t>(i);
                want += plain[in] - plain[out];
                want_supplementary += supplementary[in] - supplementary[out];
                want_utf16 += as_utf16[in] - as_utf16[out];
            }
        }
        for (Offset i = 0; i + window <= static_cast<Offset>(bmp.size()); ++i) {
            const Offset got = k->text_width_ucs2(bmp.data() + i, window);
            const Offset expect = kernels::scalar::text_width_str(bmp.data() + i, window);
            ++checks;
            if (got != expect) fail(*k, "every ordinal", "ucs2", i, i + window, got, expect);
        }
        // Every 3-byte ordinal (surrogates included) as UTF-8, in windows of 40 characters.
        std::vector<std::uint8_t> threes;
        for (std::uint32_t c = 0x800; c <= 0xFFFF; ++c) {
            threes.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
            threes.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
            threes.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
        }
        const auto n3 = static_cast<Offset>(threes.size());
        for (Offset i = 0; i + 3 * window <= n3; i += 3) {
            const Offset got = k->text_width_utf8(threes.data() + i, n3 - i, 3 * window);
            const Offset expect = kernels::scalar::text_width_utf8(threes.data() + i, n3 - i, 3 * window);
            ++checks;
            if (got != expect) fail(*k, "every ordinal", "utf8", i, i + 3 * window, got, expect);
        }
        std::vector<std::uint8_t> bytes(256 + 64);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        for (Offset i = 0; i + window <= static_cast<Offset>(bytes.size()); ++i) {
            const Offset got = k->text_width_ucs1(bytes.data() + i, window);
            const Offset expect = kernels::scalar::text_width_str(bytes.data() + i, window);
            ++checks;
            if (got != expect) fail(*k, "every ordinal", "ucs1", i, i + window, got, expect);
        }
    }
}

// Every ordinal as UTF-8, of every length (surrogates, and the 4-byte forms above
// U+10FFFF that the decoder takes, now and then), in windows of 40 characters against a
// plain search of the rows; a letter after every seventh character moves the leads
// through every offset of a block. The column search over the same windows, against
// the first character whose column passes pref_col found in the sums of the rows'
// widths: a column one before, at and one after the start of a character that moves
// through the window, and the window's width and one less, with the window's end at
// its last character's end and one byte before it (inside that character).
void check_every_ordinal_utf8() {
    std::vector<std::uint8_t> bytes;
    std::vector<Offset> starts;
    std::vector<Offset> widths{0};  // widths[i]: the width of the characters before i
    const auto add = [&](std::uint32_t c) {
        starts.push_back(static_cast<Offset>(bytes.size()));
        encode(bytes, c);
        widths.push_back(widths.back() + lookup_width_linear(static_cast<std::int32_t>(c)));
    };
    for (std::uint32_t c = 0; c <= 0x1FFFFF; c += c <= 0x10FFFF ? 1 : 61) {
        add(c);
        if (c % 7 == 6) add('a');
    }
    starts.push_back(static_cast<Offset>(bytes.size()));
    const Guarded<std::uint8_t> g(bytes);
    constexpr std::size_t window = 40;
    for (const Kernel* k : checked_kernels())
        for (std::size_t i = 0; i + window < starts.size(); ++i) {
            const Offset s = starts[i], e = starts[i + window];
            const Offset got = k->text_width_utf8(g.data() + s, g.size() - s, e - s);
            const Offset want = widths[i + window] - widths[i];
            ++checks;
            if (got != want) fail(*k, "every ordinal", "utf8", s, e, got, want);
            // The characters from i taken while the column stays at or below pref.
            const auto taken = [&](Offset pref) {
                std::size_t m = i;
                while (m < i + window && widths[m + 1] - widths[i] <= pref) ++m;
                return ColumnPos{starts[m] - s, widths[m] - widths[i]};
            };
            const Offset at = widths[i + i % window] - widths[i];
            for (const Offset pref : {at - 1, at, at + 1, want - 1, want}) {
                if (pref < 0) continue;
                const ColumnPos expect = taken(pref);
                for (const Offset stop : {e, e - 1}) {
                    if (stop == e - 1 && (stop <= starts[i + window - 1] || stop <= s)) continue;
                    const ColumnPos found = k->text_pos_for_col_utf8(g.data() + s, g.size() - s, stop - s, pref);
                    ++checks;
                    if (!(found == expect)) {
                        fail(*k, "every ordinal, search pos", "utf8", s, stop, found.pos, expect.pos);
                        fail(*k, "every ordinal, search col", "utf8", s, stop, found.col, expect.col);
                    }
                }
            }
        }
}

// Every byte of 0x80 and above followed by every byte, between 3-byte characters (so
// that a block of them is compressed into units) and at either end of the text, against
// the scalar walk: the bytes no sequence starts with, leads cut short, overlong forms.
void check_byte_pairs() {
    for (std::uint32_t b = 0x80; b <= 0xFF; ++b)
        for (std::uint32_t f = 0; f <= 0xFF; ++f)
            for (const int place : {0, 1, 2}) {
                std::vector<std::uint8_t> text;
                if (place != 0) encode(text, 0x65E5);
                text.push_back(static_cast<std::uint8_t>(b));
                text.push_back(static_cast<std::uint8_t>(f));
                if (place != 2) {
                    encode(text, 0x672C);
                    while (text.size() < 70) text.push_back('a');
                }
                const Guarded<std::uint8_t> g(text);
                const Offset n = g.size();
                const Offset want = kernels::scalar::text_width_utf8(g.data(), n, n);
                for (const Kernel* k : checked_kernels()) {
                    const Offset got = k->text_width_utf8(g.data(), n, n);
                    ++checks;
                    if (got != want) fail(*k, "byte pair", "utf8", b, f, got, want);
                    for (const Offset pref : {Offset{0}, Offset{1}, Offset{2}, Offset{3}, want - 1}) {
                        if (pref < 0) continue;
                        const ColumnPos found = k->text_pos_for_col_utf8(g.data(), n, n, pref);
                        const ColumnPos plain = kernels::scalar::text_pos_for_col_utf8(g.data(), n, n, pref);
                        ++checks;
                        if (!(found == plain)) {
                            fail(*k, "byte pair, search pos", "utf8", b, f, found.pos, plain.pos);
                            fail(*k, "byte pair, search col", "utf8", b, f, found.col, plain.col);
                        }
                    }
                }
            }
}

// Runs longer than the lanes count before they are summed (255 blocks of bytes, 32767
// of 16-bit lanes), all of one width-changing kind, so that every lane moves each block.
void check_long_runs(Gen& gen) {
    for (const std::uint32_t c : {0x7Fu, 0x301u, 0x4E00u, 0x1F600u, 0x3099u}) {
        std::vector<std::uint32_t> cps(32767 * 16 * 2 + 40 + gen.below(16), c);
        cps[cps.size() - 1 - gen.below(20)] = 'a';
        const Offset n = static_cast<Offset>(cps.size());
        const std::pair<Offset, Offset> ranges[] = {{0, n}, {1, n}, {3, n - 2}, {7, 32767 * 16 + 9}, {5, 255 * 32 + 3}};
        const std::vector<std::uint8_t> narrow(cps.begin(), cps.end());
        const std::vector<std::uint16_t> bmp(cps.begin(), cps.end());
        std::vector<std::uint8_t> bytes;
        for (const std::uint32_t cp : cps) encode(bytes, cp);
        const Guarded<std::uint8_t> g1(narrow);
        const Guarded<std::uint16_t> g2(bmp);
        const Guarded<std::uint32_t> g4(cps);
        const Guarded<std::uint8_t> g8(bytes);
        for (const Kernel* k : checked_kernels())
            for (const auto& [s, e] : ranges) {
                if (c <= 0xFF) check_units(*k, g1.data(), n, s, e, gen);
                if (c <= 0xFFFF) check_units(*k, g2.data(), n, s, e, gen);
                check_units(*k, g4.data(), n, s, e, gen);
                check_utf8(*k, g8.data(), g8.size(), s, e, gen);
            }
    }
}

#ifdef CHECK_HUGE
// Many maps of one shared region in a row: a text of region_bytes * copies bytes.
class Repeated {
public:
    Repeated(const std::vector<std::uint8_t>& region, std::size_t copies) : size_(region.size() * copies) {
        const int fd = memfd_create("kernels_check", 0);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(region.size())) != 0) std::abort();
        if (write(fd, region.data(), region.size()) != static_cast<ssize_t>(region.size())) std::abort();
        void* base = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) std::abort();
        base_ = static_cast<unsigned char*>(base);
        for (std::size_t i = 0; i < copies; ++i)
            if (mmap(base_ + i * region.size(), region.size(), PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED)
                std::abort();
        close(fd);
    }
    ~Repeated() { munmap(base_, size_); }
    Repeated(const Repeated&) = delete;
    Repeated& operator=(const Repeated&) = delete;
    const unsigned char* data() const { return base_; }

private:
    std::size_t size_;
    unsigned char* base_ = nullptr;
};

constexpr std::size_t region_bytes = std::size_t{4} << 20;
constexpr std::int64_t huge_units = (std::int64_t{1} << 31) + 64 * 1024 * 1024;  // past 2^31 by a margin

// A region of mostly 'a' with wide, zero-width and astral characters strewn in, in one
// storage kind; its width is known from one region, the whole text's from that.
template <class Unit>
void check_huge_units(Gen& gen) {
    const std::size_t per_region = region_bytes / sizeof(Unit);
    std::vector<Unit> units(per_region, static_cast<Unit>('a'));
    const std::uint32_t strewn[] = {0x301, 0x4E00, 0x7F, 0x1F600, 0xFF01, 0x3099, 14};
    for (std::size_t i = 0; i < per_region / 64; ++i) {
        const std::uint32_t c = strewn[gen.below(7)];
        if (c <= std::uint32_t{static_cast<Unit>(~Unit{0})}) units[gen.below(per_region)] = static_cast<Unit>(c);
    }
    units[0] = sizeof(Unit) == 4 ? static_cast<Unit>(0x1F600) : static_cast<Unit>(0xE9);
    std::vector<std::uint8_t> raw(region_bytes);
    std::memcpy(raw.data(), units.data(), region_bytes);
    const std::size_t copies = static_cast<std::size_t>(huge_units / static_cast<std::int64_t>(per_region)) + 1;
    const Repeated text(raw, copies);
    const Unit* p = reinterpret_cast<const Unit*>(text.data());
    const Offset n = static_cast<Offset>(per_region * copies);
    const Offset region_width = kernels::scalar::text_width_str(units.data(), static_cast<Offset>(per_region));
    const Offset want = region_width * static_cast<Offset>(copies);
    // The largest column: whole regions, then the plain search inside the next one.
    const std::int32_t pref = 0x7FFFFFFF;
    const Offset whole = pref / region_width;
    const ColumnPos inner = kernels::scalar::text_pos_for_col_str(
        units.data(), static_cast<Offset>(per_region), static_cast<std::int32_t>(pref - whole * region_width));
    const ColumnPos want_found{whole * static_cast<Offset>(per_region) + inner.pos, whole * region_width + inner.col};
    for (const Kernel* k : checked_kernels()) {
        const Offset got = kernels::text_width_str(*k, p, n);
        ++checks;
        if (got != want) fail(*k, "width past 2^31", kind_name(sizeof(Unit)), 0, n, got, want);
        if constexpr (sizeof(Unit) == 4) {
            const Offset pairs =
                kernels::scalar::count_supplementary_ucs4(units.data(), static_cast<Offset>(per_region)) *
                static_cast<Offset>(copies);
            const Offset got_pairs = k->count_supplementary_ucs4(p, n);
            ++checks;
            if (got_pairs != pairs) fail(*k, "supplementary past 2^31", "ucs4", 0, n, got_pairs, pairs);
        }
        const ColumnPos found = kernels::text_pos_for_col_str(*k, p, n, pref);
        ++checks;
        if (!(found == want_found)) {
            fail(*k, "search past 2^31 pos", kind_name(sizeof(Unit)), 0, n, found.pos, want_found.pos);
            fail(*k, "search past 2^31 col", kind_name(sizeof(Unit)), 0, n, found.col, want_found.col);
        }
    }
    std::printf("  %s: %td units, width %td\n", kind_name(sizeof(Unit)), n, want);
}

// UTF-8 of the same kind of text; no character crosses a region's end.
void check_huge_utf8(Gen& gen) {
    std::vector<std::uint8_t> raw;
    raw.reserve(region_bytes);
    encode(raw, 0x1F600);
    const std::uint32_t strewn[] = {0x301, 0x4E00, 0x7F, 0x1F600, 0xFF01, 0x3099, 14, 0xE9};
    while (raw.size() + 4 < region_bytes) encode(raw, gen.below(40) == 0 ? strewn[gen.below(8)] : 'a');
    raw.resize(region_bytes, 'a');
    const Offset region_width =
        kernels::scalar::text_width_utf8(raw.data(), static_cast<Offset>(raw.size()), static_cast<Offset>(raw.size()));
    // Past 2^31 in bytes and in columns, so the search stops inside the text.
    const std::size_t copies = static_cast<std::size_t>(huge_units / std::min<Offset>(region_width, region_bytes)) + 1;
    const Repeated text(raw, copies);
    const Offset n = static_cast<Offset>(region_bytes * copies);
    const Offset want = region_width * static_cast<Offset>(copies);
    const std::int32_t pref = 0x7FFFFFFF;
    const Offset whole = pref / region_width;
    const ColumnPos inner = kernels::scalar::text_pos_for_col_utf8(
        raw.data(), static_cast<Offset>(raw.size()), static_cast<Offset>(raw.size()),
        static_cast<std::int32_t>(pref - whole * region_width));
    const ColumnPos want_found{whole * static_cast<Offset>(region_bytes) + inner.pos, whole * region_width + inner.col};
    for (const Kernel* k : checked_kernels()) {
        const Offset got = k->text_width_utf8(text.data(), n, n);
        ++checks;
        if (got != want) fail(*k, "width past 2^31", "utf8", 0, n, got, want);
        const ColumnPos found = k->text_pos_for_col_utf8(text.data(), n, n, pref);
        ++checks;
        if (!(found == want_found)) {
            fail(*k, "search past 2^31 pos", "utf8", 0, n, found.pos, want_found.pos);
            fail(*k, "search past 2^31 col", "utf8", 0, n, found.col, want_found.col);
        }
    }
    std::printf("  utf8: %td bytes, width %td\n", n, want);
}
#endif

// Every budget up to a few blocks' lanes over texts whose first blocks hold zero-width
// units (which such a budget takes whole, block after block) before wide and narrow
// ones: the searches that answer from their first units by the flat walk, and those
// that must hand on to the blocks after them (at 32 units, a block of 64, or 128 bytes
// of UTF-8).
void check_small_budgets(Gen& gen) {
    for (const std::size_t zeros :
         {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 70, 127, 128, 129, 136})
        for (const std::uint32_t top : {0xFFu, 0xFFFFu, 0x10FFFFu}) {
            const std::uint32_t zero = top == 0xFF ? 0x7F : 0x301;
            std::vector<std::uint32_t> cps(zeros, zero);
            for (int i = 0; i < 60; ++i) {
                const std::uint64_t pick = gen.below(4);
                cps.push_back(pick == 0 || top == 0xFF    ? 'a' + static_cast<std::uint32_t>(gen.below(26))
                              : pick == 1                 ? zero
                              : pick == 2 && top > 0xFFFF ? 0x1F600
                                                          : 0x4E00 + static_cast<std::uint32_t>(gen.below(100)));
            }
            const auto n = static_cast<Offset>(cps.size());
            const std::vector<std::uint8_t> narrow(cps.begin(), cps.end());
            const std::vector<std::uint16_t> bmp(cps.begin(), cps.end());
            std::vector<std::uint8_t> bytes;
            for (const std::uint32_t cp : cps) encode(bytes, cp);
            const auto nb = static_cast<Offset>(bytes.size());
            for (const Kernel* k : checked_kernels())
                for (std::int32_t pref = 0; pref <= 80; ++pref) {
                    const auto same = [&](const char* kind, ColumnPos fast, ColumnPos plain) {
                        ++checks;
                        if (!(fast == plain)) {
                            fail(*k, "small budget pos", kind, 0, pref, fast.pos, plain.pos);
                            fail(*k, "small budget col", kind, 0, pref, fast.col, plain.col);
                        }
                    };
                    if (top == 0xFF)
                        same("ucs1", k->text_pos_for_col_ucs1(narrow.data(), n, pref),
                             kernels::scalar::text_pos_for_col_str(narrow.data(), n, pref));
                    if (top <= 0xFFFF)
                        same("ucs2", k->text_pos_for_col_ucs2(bmp.data(), n, pref),
                             kernels::scalar::text_pos_for_col_str(bmp.data(), n, pref));
                    same("ucs4", k->text_pos_for_col_ucs4(cps.data(), n, pref),
                         kernels::scalar::text_pos_for_col_str(cps.data(), n, pref));
                    same("utf8", k->text_pos_for_col_utf8(bytes.data(), nb, nb, pref),
                         kernels::scalar::text_pos_for_col_utf8(bytes.data(), nb, nb, pref));
                }
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const Kernel* k : kernels::available_kernels()) std::printf("%s\n", k->name);
        return 0;
    }
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 30;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261221;
    Gen gen{std::mt19937_64{seed}};

    std::printf("kernels:");
    for (const Kernel* k : kernels::available_kernels()) std::printf(" %s", k->name);
    std::printf(" (active: %s), checked:", kernels::active_kernel().name);
    for (const Kernel* k : checked_kernels()) std::printf(" %s", k->name);
    std::printf("\n");

    check_every_ordinal();
    check_every_ordinal_utf8();
    check_utf8_forms();
    check_byte_pairs();
    check_long_runs(gen);
    check_small_budgets(gen);
    for (long r = 0; r < rounds; ++r) {
        const std::size_t n = r % 5 == 0 ? gen.below(40) : 40 + gen.below(300);
        check_unit_text<std::uint8_t>(gen.text(0xFF, n), gen);
        check_unit_text<std::uint16_t>(gen.text(0xFFFF, n), gen);
        check_unit_text<std::uint32_t>(gen.text(0x10FFFF, n), gen);
        // One kind's text in another's storage, as a str that holds one wider character has.
        check_unit_text<std::uint16_t>(gen.text(0xFF, n), gen);
        check_unit_text<std::uint32_t>(gen.text(0xFFFF, n), gen);
        check_utf8_text(utf8_text(gen, n), gen);
        check_utf8_text(utf8_three_byte_text(gen, n), gen);
        check_utf8_text(utf8_short_runs(gen, n / 3 + 1), gen);
    }
#ifdef CHECK_HUGE
    const char* skip = std::getenv("TERMCOLS_SKIP_HUGE");
    if (!skip || std::string(skip) != "1") {
        std::printf("texts past 2^31 units, kernels");
        for (const Kernel* k : checked_kernels()) std::printf(" %s", k->name);
        std::printf(":\n");
        check_huge_units<std::uint8_t>(gen);
        check_huge_units<std::uint16_t>(gen);
        check_huge_units<std::uint32_t>(gen);
        check_huge_utf8(gen);
    }
#endif

    std::printf("kernels_check: %lld checks, %lld mismatches (seed %llu, %ld rounds)\n", checks, failures, seed,
                rounds);
    return failures == 0 ? 0 : 1;
}
