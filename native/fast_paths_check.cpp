// Randomized differential check: every fast walk against the plain walk beside it, on
// texts that mix ASCII, the zero-width bytes, combining marks, wide and astral
// characters and every row bound of the width table, in each storage kind, over ranges
// that start and end at every alignment 0..31; UTF-8 texts also malformed. Each text
// sits at the very end of a readable page with an unreadable page after it, so a read
// past the text faults. Built twice: as the target compiles it (SSE2 on x86-64) and
// with __SSE2__ undefined, for the 64-bit word and plain paths.
//
//   fast_paths_check [ROUNDS [SEED]]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#define CHECK_GUARD_PAGE 1
#endif

#include "chars/width.hpp"
#include "text/column.hpp"
#include "text/fast_scan.hpp"
#include "text/units.hpp"
#include "text/width.hpp"

namespace {

using namespace termcols;

long long checks = 0, failures = 0;

void fail(const char* what, const char* kind, Offset start, Offset end, long long got, long long want) {
    if (++failures <= 20)
        std::printf("MISMATCH %s [%s] range %td..%td: fast %lld, plain %lld\n", what, kind, start, end, got, want);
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

// Code points that sit where the fast paths decide something: every row bound and its
// neighbours, the zero-width bytes, the low plane's edge, surrogates, past the table.
std::vector<std::uint32_t> interesting_points() {
    std::vector<std::uint32_t> v = {0, 9, 13, 14, 15, 16, 27, 32, 65, 126, 127, 128, 159, 160, 255,
                                    0x300, 0x301, 0x308, 0x4E00, 0x65E5, 0xAC00, 0xD800, 0xDBFF, 0xDC00,
                                    0xDFFF, 0xFE0F, 0xFF01, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x20000,
                                    0x3FFFD, 0x10FFFD, 0x10FFFF,
                                    static_cast<std::uint32_t>(fast::low_plane_bound),
                                    static_cast<std::uint32_t>(fast::low_plane_bound) + 1};
    for (const WidthRow& row : width_table)
        for (std::int64_t d = -1; d <= 1; ++d) {
            const std::int64_t ord = std::int64_t{row.bound} + d;
            if (ord >= 0 && ord <= 0x10FFFF) v.push_back(static_cast<std::uint32_t>(ord));
        }
    return v;
}

struct Gen {
    std::mt19937_64 rng;
    std::vector<std::uint32_t> points = interesting_points();

    std::uint64_t below(std::uint64_t n) { return rng() % n; }

    // One code point no greater than top, drawn from a few families.
    std::uint32_t point(std::uint32_t top) {
        for (;;) {
            std::uint32_t c;
            switch (below(8)) {
            case 0: case 1: c = 32 + static_cast<std::uint32_t>(below(95)); break;  // printable ASCII
            case 2: c = points[below(points.size())]; break;
            case 3: c = static_cast<std::uint32_t>(below(256)); break;
            case 4: c = 0x300 + static_cast<std::uint32_t>(below(0x70)); break;  // combining marks
            case 5: c = 0x4E00 + static_cast<std::uint32_t>(below(0x5000)); break;  // ideographs
            case 6: c = static_cast<std::uint32_t>(below(0x3000)); break;  // the low plane and a little past
            default: c = static_cast<std::uint32_t>(below(0x110000)); break;
            }
            if (c <= top) return c;
        }
    }

    // Runs of one family, so that whole chunks of one row occur, broken by stray points;
    // some runs hug a row bound from below and step over it now and then.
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
                else if (seed > 0xFF && seed < 0xD000 && seed + 8 <= top) c = seed + static_cast<std::uint32_t>(below(8));
                v.push_back(c);
            }
        }
        return v;
    }
};

// Columns to ask for: none, each column reached at every position (and one less), a
// few beyond the total.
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
void check_units(const std::vector<std::uint32_t>& cps, const char* kind, Gen& gen) {
    std::vector<Unit> units(cps.begin(), cps.end());
    const Guarded<Unit> g(units);
    const UnitSpan<Unit> span{g.data(), g.size()};
    const Offset n = g.size();
    auto check_range = [&](Offset start, Offset end) {
        const Offset want = start < end ? text_width_scalar(span, start, end) : 0;
        const Offset got = start < end ? text_width(span, start, end) : 0;
        ++checks;
        if (got != want) fail("text_width", kind, start, end, got, want);
        if (start >= end) return;
        std::vector<std::int32_t> reached;
        std::int32_t col = 0;
        for (Offset i = start; i < end && reached.size() < 48; ++i) {
            col += lookup_width(static_cast<std::int32_t>(span.data[i]));
            if (gen.below(3) == 0 || i + 1 == end) reached.push_back(col);
        }
        for_each_pref(want, reached, [&](std::int32_t pref) {
            const ColumnPos plain = text_pos_for_col_scalar(span, start, end, pref);
            const ColumnPos fast = pref < 0 ? ColumnPos{start, 0} : text_pos_for_col(span, start, end, pref);
            ++checks;
            if (!(fast == plain)) {
                fail("text_pos_for_col pos", kind, start, end, fast.pos, plain.pos);
                fail("text_pos_for_col col", kind, start, end, fast.col, plain.col);
            }
        });
    };
    // Every start and end alignment 0..31 at both ends of the text, then random ranges.
    for (Offset a = 0; a < 32 && a <= n; ++a)
        for (Offset b = 0; b < 32 && b <= n; ++b) {
            check_range(a, n - b);
            if (a + b <= n && (a + b) % 3 == 0) check_range(a, a + b);
        }
    for (int k = 0; k < 32; ++k) {
        const Offset s = static_cast<Offset>(gen.below(static_cast<std::uint64_t>(n) + 1));
        check_range(s, s + static_cast<Offset>(gen.below(static_cast<std::uint64_t>(n - s) + 1)));
    }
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

// Encoded characters, with malformed pieces mixed in: stray continuation and high
// bytes, sequences cut short, overlong forms, encoded surrogates, bytes F8..FF.
std::vector<std::uint8_t> utf8_text(Gen& gen, std::size_t n_points) {
    static const std::vector<std::vector<std::uint8_t>> malformed = {
        {0x80}, {0xBF}, {0xC0, 0x80}, {0xC1, 0xBF}, {0xC3}, {0xE4, 0xB8}, {0xE0, 0x80, 0x80},
        {0xED, 0xA0, 0x80}, {0xF0, 0x8F, 0xBF, 0xBF}, {0xF4, 0x90, 0x80, 0x80}, {0xF0, 0x9F, 0x98}, {0xF8},
        {0xFF}, {0xFE, 0x80}, {0xE4, 0x41}, {0xC3, 0xC3, 0xA9}};
    std::vector<std::uint8_t> out;
    const std::vector<std::uint32_t> cps = gen.text(0x10FFFF, n_points);
    for (const std::uint32_t c : cps) {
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

void check_utf8(const std::vector<std::uint8_t>& bytes, Gen& gen) {
    const Guarded<std::uint8_t> g(bytes);
    const std::uint8_t* text = g.data();
    const Offset count = g.size();
    auto check_range = [&](Offset start, Offset end) {
        const Offset want = start < end ? utf8_width_scalar(text, count, start, end) : 0;
        const Offset got = start < end ? utf8_width(text, count, start, end) : 0;
        ++checks;
        if (got != want) fail("text_width", "utf8", start, end, got, want);
        if (start >= end) return;
        std::vector<std::int32_t> reached;
        std::int32_t col = 0;
        for (Offset pos = start; pos < end && reached.size() < 48;) {
            const Decoded d = decode_utf8(text, count, pos);
            col += lookup_width(static_cast<std::int32_t>(d.ord));
            pos = d.next;
            if (gen.below(3) == 0 || pos >= end) reached.push_back(col);
        }
        for_each_pref(want, reached, [&](std::int32_t pref) {
            const ColumnPos plain = utf8_pos_for_col_scalar(text, count, start, end, pref);
            const ColumnPos fast = pref < 0 ? ColumnPos{start, 0} : utf8_pos_for_col(text, count, start, end, pref);
            ++checks;
            if (!(fast == plain)) {
                fail("text_pos_for_col pos", "utf8", start, end, fast.pos, plain.pos);
                fail("text_pos_for_col col", "utf8", start, end, fast.col, plain.col);
            }
        });
    };
    for (Offset a = 0; a < 32 && a <= count; ++a)
        for (Offset b = 0; b < 32 && b <= count; ++b) {
            check_range(a, count - b);
            if (a + b <= count && (a + b) % 3 == 0) check_range(a, a + b);
        }
    for (int k = 0; k < 32; ++k) {
        const Offset s = static_cast<Offset>(gen.below(static_cast<std::uint64_t>(count) + 1));
        check_range(s, s + static_cast<Offset>(gen.below(static_cast<std::uint64_t>(count - s) + 1)));
    }
}

// Low-plane runs longer than the 16-bit lane counters hold before they are summed
// (32767 chunks), marks and controls throughout, over a few ranges; one character past
// the low plane near the end ends the run.
template <class Unit>
void check_long_low_plane(Gen& gen) {
    std::vector<Unit> units(32767 * 8 * 2 + 8 * 3 + gen.below(16));
    for (std::size_t i = 0; i < units.size(); ++i) {
        static const std::uint32_t mix[] = {'a', 0x301, 'e', 0x308, 14, 0x7F, 0xE9, 0x483, 0x10FB, 0x2C6};
        units[i] = static_cast<Unit>(gen.below(3) == 0 ? mix[gen.below(10)] : 'x');
    }
    units[units.size() - 1 - gen.below(20)] = 0x4E00;
    const Guarded<Unit> g(units);
    const UnitSpan<Unit> span{g.data(), g.size()};
    const Offset n = g.size();
    for (const auto& [start, end] : {std::pair<Offset, Offset>{0, n}, {1, n}, {3, n - 2}, {7, 32767 * 8 + 9}}) {
        const Offset want = text_width_scalar(span, start, end);
        const Offset got = start < end ? text_width(span, start, end) : 0;
        ++checks;
        if (got != want) fail("text_width long low plane", sizeof(Unit) == 2 ? "ucs2" : "ucs4", start, end, got, want);
    }
}

// The run rows behind the 8-unit chunks must give every ordinal its own width.
void check_rows() {
    for (std::uint32_t ord = 0; ord <= 0x110010; ++ord) {
        const fast::OrdRange row = fast::row_of(ord);
        ++checks;
        const bool inside = static_cast<std::int64_t>(ord) >= row.lo && static_cast<std::int64_t>(ord) <= row.hi;
        if (!inside || row.width != lookup_width(static_cast<std::int32_t>(ord))) {
            if (++failures <= 20)
                std::printf("MISMATCH row_of(%u): %d..%d width %d, lookup_width %d\n", ord, row.lo, row.hi,
                            row.width, lookup_width(static_cast<std::int32_t>(ord)));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 40;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240511;
    Gen gen{std::mt19937_64{seed}};

    check_rows();
    check_long_low_plane<std::uint16_t>(gen);
    check_long_low_plane<std::uint32_t>(gen);
    for (long r = 0; r < rounds; ++r) {
        // Lengths from empty to a few chunks past the alignments.
        const std::size_t n = r % 5 == 0 ? gen.below(20) : 40 + gen.below(200);
        check_units<std::uint8_t>(gen.text(0xFF, n), "ucs1", gen);
        check_units<std::uint16_t>(gen.text(0xFFFF, n), "ucs2", gen);
        const auto wide = gen.text(0x10FFFF, n);
        check_units<std::uint32_t>(wide, "ucs4", gen);
        check_utf8(utf8_text(gen, n), gen);
        // One kind's text in another's storage: a latin-1 text in 2- and 4-byte units.
        const auto narrow = gen.text(0xFF, n);
        check_units<std::uint16_t>(narrow, "ucs2 of latin-1", gen);
        check_units<std::uint32_t>(narrow, "ucs4 of latin-1", gen);
        if (r % 8 == 0) {
            // ASCII runs longer than 255 chunks, where the vector counters are summed,
            // with a few zero-width bytes and one character of 0x80 or above near the end.
            std::vector<std::uint32_t> run(4096 + 16 * 255 + gen.below(64), r % 16 == 0 ? 0x7F : 'x');  // all zero-width: every lane counts past 255
            for (int k = 0; k < 40; ++k) run[gen.below(run.size())] = "\x0e\x0f\x7f"[gen.below(3)];
            run[run.size() - 1 - gen.below(40)] = 0xE9;
            check_units<std::uint8_t>(run, "ucs1 long run", gen);
            std::vector<std::uint8_t> bytes;
            for (const std::uint32_t c : run) encode(bytes, c);
            check_utf8(bytes, gen);
        }
    }

    std::printf("fast_paths_check: %lld checks, %lld mismatches (seed %llu, %ld rounds)\n", checks, failures, seed,
                rounds);
    std::printf("%d passed, %d failed\n", failures == 0 ? 1 : 0, failures == 0 ? 0 : 1);
    return failures == 0 ? 0 : 1;
}
