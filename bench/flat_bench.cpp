// Every kernel this machine runs against the plain scalar loop it must beat: one read of
// a flat table indexed by the ordinal (64 Ki entries for the BMP, the rule above U+FFFF),
// and for UTF-8 the plain decode of each character and the same read. The width of each
// of the bench's real lines (bench/lines.py writes them) and the search for its first 10
// columns, in every storage kind that holds the line (1, 2 and 4-byte units) and as UTF-8,
// and the width of the mixed megabyte, timed side by side: interleaved
// rounds, each running every candidate in turn on the same text, the order turned by one
// a round; the median of the rounds, the median of the per-round ratios flat/kernel, and
// a verdict per kernel and text. Every answer is compared with the flat loop's first.
//
//   c++ -std=c++20 -O2 -DNDEBUG -I src bench/flat_bench.cpp src/kernels/*.cpp -o flat_bench
//   flat_bench LINES [--rounds N] [--instructions STEPS]     the table; with STEPS, the
//                                   instructions a call beside the times
//   stepcount -o STEPS flat_bench LINES --steps              each call marked for stepcount,
//                                   which counts it on the processor (AVX-512 too); the
//                                   megabyte is left out (half an hour with five kernels,
//                                   single-stepped) unless --steps-long
//   bash bench/flat_bench.sh [PYTHON]                        all three steps
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/dispatch.hpp"
#include "stepmark.h"

namespace {

using termcols::ColumnPos;
using termcols::Offset;
using termcols::kernels::Kernel;

// --- the flat loop -------------------------------------------------------------------

constexpr std::int32_t bmp_size = 0x10000;

// Each row's stretch filled in, then the zero-width controls: one step an ordinal, inside
// every compiler's limit on constant evaluation (65,536 calls of lookup_width are not,
// in clang's). flat_agrees_with_lookup holds it to lookup_width at every ordinal.
constexpr std::array<std::uint8_t, bmp_size> flat_bmp = [] {
    std::array<std::uint8_t, bmp_size> t{};
    std::int32_t ord = 0;
    for (const termcols::WidthRow& row : termcols::width_table)
        for (; ord <= row.bound && ord < bmp_size; ++ord) t[ord] = static_cast<std::uint8_t>(row.width);
    for (ord = termcols::zero_width_controls_first; ord <= termcols::zero_width_controls_last; ++ord) t[ord] = 0;
    return t;
}();

inline int flat_width(std::uint32_t ord) noexcept {
    return ord < bmp_size ? flat_bmp[ord] : termcols::supplementary_width(ord);
}

// The loops must stay calls, neither inlined into the timing loop nor found pure and
// hoisted out of it, as a kernel reached through its table cannot be (the timing loop's
// memory clobber also keeps every call there). Each starts a 64-byte line, so that its
// time does not hang on where the linker put it: the same code of the 4-byte loop took
// 1.75 times as long on the mixed megabyte with its loop across two lines (Zen 5).
#if defined(__clang__)
#define FLAT_LOOP [[gnu::noinline, gnu::aligned(64)]]
#else
#define FLAT_LOOP [[gnu::noipa, gnu::aligned(64)]]
#endif
template <class Unit>
FLAT_LOOP Offset flat_str(const Unit* p, Offset n) noexcept {
    Offset w = 0;
    for (Offset i = 0; i < n; ++i) w += flat_width(p[i]);
    return w;
}

FLAT_LOOP Offset flat_utf8(const std::uint8_t* p, Offset length, Offset end) noexcept {
    Offset w = 0;
    for (Offset pos = 0; pos < end;) {
        const termcols::Decoded d = termcols::decode_utf8(p, length, pos);
        w += flat_width(static_cast<std::uint32_t>(d.ord));
        pos = d.next;
    }
    return w;
}

// The column search: the units whose widths fit in pref_col columns, stopping before the
// first that would pass it.
template <class Unit>
FLAT_LOOP ColumnPos flat_search_str(const Unit* p, Offset n, Offset pref_col) noexcept {
    Offset col = 0, i = 0;
    for (; i < n; ++i) {
        const int w = flat_width(p[i]);
        if (w > pref_col - col) break;
        col += w;
    }
    return {i, col};
}

FLAT_LOOP ColumnPos flat_search_utf8(const std::uint8_t* p, Offset length, Offset end, Offset pref_col) noexcept {
    Offset col = 0, pos = 0;
    while (pos < end) {
        const termcols::Decoded d = termcols::decode_utf8(p, length, pos);
        const int w = flat_width(static_cast<std::uint32_t>(d.ord));
        if (w > pref_col - col) break;
        col += w;
        pos = d.next;
    }
    return {pos, col};
}

// Every ordinal a str can hold or the decoder give (its 4-byte form reaches 0x1FFFFF).
bool flat_agrees_with_lookup() {
    for (std::int32_t ord = 0; ord < 0x200000; ++ord)
        if (flat_width(static_cast<std::uint32_t>(ord)) != termcols::lookup_width(ord)) {
            std::fprintf(stderr, "flat_bench: the flat table gives %d for U+%04X, lookup_width %d\n",
                         flat_width(static_cast<std::uint32_t>(ord)), static_cast<unsigned>(ord),
                         termcols::lookup_width(ord));
            return false;
        }
    return true;
}

// --- candidates and texts ------------------------------------------------------------

struct Candidate {
    std::string name;
    Offset (*ucs1)(const std::uint8_t*, Offset) noexcept;
    Offset (*ucs2)(const std::uint16_t*, Offset) noexcept;
    Offset (*ucs4)(const std::uint32_t*, Offset) noexcept;
    Offset (*utf8)(const std::uint8_t*, Offset, Offset) noexcept;
    ColumnPos (*search_ucs1)(const std::uint8_t*, Offset, Offset) noexcept;
    ColumnPos (*search_ucs2)(const std::uint16_t*, Offset, Offset) noexcept;
    ColumnPos (*search_ucs4)(const std::uint32_t*, Offset, Offset) noexcept;
    ColumnPos (*search_utf8)(const std::uint8_t*, Offset, Offset, Offset) noexcept;
};

constexpr const char* flat_name = "flat";

std::vector<Candidate> candidates() {
    std::vector<Candidate> c = {{flat_name, flat_str<std::uint8_t>, flat_str<std::uint16_t>, flat_str<std::uint32_t>,
                                 flat_utf8, flat_search_str<std::uint8_t>, flat_search_str<std::uint16_t>,
                                 flat_search_str<std::uint32_t>, flat_search_utf8}};
    for (const Kernel* k : termcols::kernels::available_kernels())
        c.push_back({k->name, k->text_width_ucs1, k->text_width_ucs2, k->text_width_ucs4, k->text_width_utf8,
                     k->text_pos_for_col_ucs1, k->text_pos_for_col_ucs2, k->text_pos_for_col_ucs4,
                     k->text_pos_for_col_utf8});
    return c;
}

enum class Kind { ucs1, ucs2, ucs4, utf8 };
constexpr std::array kind_names = {"ucs1", "ucs2", "ucs4", "utf8"};

// A text longer than any line (the mixed megabyte): its width alone is measured, and it
// is single-stepped only when asked.
constexpr std::size_t line_bytes_max = 4096;

// The search that greedy wrapping makes for the rest of a line: a budget of 10 columns.
constexpr Offset short_search = 10;

struct Workload {
    std::string line;
    Kind kind;
    Offset pref_col;  // the search's budget, or -1: the width
    bool long_text;
    Offset chars;                  // code points, which a UTF-8 call also measures
    std::vector<std::uint8_t> u8;  // the 1-byte units, or the UTF-8
    std::vector<std::uint16_t> u16;
    std::vector<std::uint32_t> u32;

    std::string label(const Candidate& c) const {
        return line + "|" + kind_names[static_cast<int>(kind)] + "|" + call_name() + "|" + c.name;
    }
    std::string call_name() const { return pref_col < 0 ? "width" : "col " + std::to_string(pref_col); }
};

// Hands run the call of c on w as a function of no arguments giving a ColumnPos (a
// width as its pos), so that one switch serves the check and the timing loops.
template <class Run>
auto with_call(const Candidate& c, const Workload& w, Run&& run) {
    const auto n8 = static_cast<Offset>(w.u8.size()), n16 = static_cast<Offset>(w.u16.size()),
               n32 = static_cast<Offset>(w.u32.size());
    const Offset col = w.pref_col;
    if (col < 0) {
        switch (w.kind) {
        case Kind::ucs1:
            return run([&] { return ColumnPos{c.ucs1(w.u8.data(), n8), 0}; });
        case Kind::ucs2:
            return run([&] { return ColumnPos{c.ucs2(w.u16.data(), n16), 0}; });
        case Kind::ucs4:
            return run([&] { return ColumnPos{c.ucs4(w.u32.data(), n32), 0}; });
        case Kind::utf8:
            break;
        }
        return run([&] { return ColumnPos{c.utf8(w.u8.data(), n8, n8), 0}; });
    }
    switch (w.kind) {
    case Kind::ucs1:
        return run([&] { return c.search_ucs1(w.u8.data(), n8, col); });
    case Kind::ucs2:
        return run([&] { return c.search_ucs2(w.u16.data(), n16, col); });
    case Kind::ucs4:
        return run([&] { return c.search_ucs4(w.u32.data(), n32, col); });
    case Kind::utf8:
        break;
    }
    return run([&] { return c.search_utf8(w.u8.data(), n8, n8, col); });
}

ColumnPos call(const Candidate& c, const Workload& w) {
    return with_call(c, w, [](auto f) { return f(); });
}

// The bench's texts are valid UTF-8 (Python wrote them), so a plain decode gives the str.
std::vector<std::uint32_t> code_points(const std::string& s) {
    std::vector<std::uint32_t> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto n = static_cast<Offset>(s.size());
    for (Offset pos = 0; pos < n;) {
        const termcols::Decoded d = termcols::decode_utf8(p, n, pos);
        out.push_back(static_cast<std::uint32_t>(d.ord));
        pos = d.next;
    }
    return out;
}

// Records "NAME\tBYTES\n", the bytes, "\n": each text in every storage kind that holds
// it, then as UTF-8.
std::vector<Workload> read_workloads(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "flat_bench: cannot read %s (python bench/lines.py %s writes it)\n", path, path);
        std::exit(2);
    }
    std::vector<Workload> out;
    for (std::string head; std::getline(in, head);) {
        const auto tab = head.rfind('\t');
        if (tab == std::string::npos) break;
        std::string text(std::stoul(head.substr(tab + 1)), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        in.ignore(1);
        const std::string name = head.substr(0, tab);
        const bool long_text = text.size() > line_bytes_max;
        const std::vector<std::uint32_t> cps = code_points(text);
        const std::uint32_t top = cps.empty() ? 0 : *std::max_element(cps.begin(), cps.end());
        const auto chars = static_cast<Offset>(cps.size());
        // The width, then (on a line) the short search, in each kind.
        for (const Offset col : {Offset{-1}, short_search}) {
            if (long_text && col >= 0) continue;
            if (top <= 0xFF) out.push_back({name, Kind::ucs1, col, long_text, chars, {cps.begin(), cps.end()}, {}, {}});
            if (top <= 0xFFFF)
                out.push_back({name, Kind::ucs2, col, long_text, chars, {}, {cps.begin(), cps.end()}, {}});
            out.push_back({name, Kind::ucs4, col, long_text, chars, {}, {}, cps});
            out.push_back({name, Kind::utf8, col, long_text, chars, {text.begin(), text.end()}, {}, {}});
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "flat_bench: no texts in %s\n", path);
        std::exit(2);
    }
    return out;
}

// The kernels compiled in that this processor cannot run: the refusal of a pin names
// them, so a child run with a pin of no kernel prints it.
std::string kernels_not_run() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "?";
    self[n] = 0;
    std::FILE* child = popen(("TERMCOLS_KERNEL=flat-bench-none '" + std::string(self) + "' --refusal").c_str(), "r");
    if (child == nullptr) return "?";
    std::string refusal;
    for (int ch; (ch = std::fgetc(child)) != EOF;) refusal += static_cast<char>(ch);
    pclose(child);
    const std::string lead = "this processor cannot run: ";
    const auto at = refusal.find(lead);
    if (at == std::string::npos) return "none";
    std::string names = refusal.substr(at + lead.size());
    while (!names.empty() && (names.back() == '\n' || names.back() == ' ')) names.pop_back();
    return names;
}

// --- timing --------------------------------------------------------------------------

volatile Offset sink;

template <class F>
double seconds_of(long calls, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        const ColumnPos r = f();
        sink = r.pos + r.col;
        __asm__ volatile("" ::: "memory");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double seconds_of(const Candidate& c, const Workload& w, long calls) {
    return with_call(c, w, [&](auto f) { return seconds_of(calls, f); });
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Timing {
    std::vector<double> ns;     // median ns a call, by candidate
    std::vector<double> ratio;  // median over the rounds of flat's time / the candidate's
};

Timing time_workload(const std::vector<Candidate>& cands, const Workload& w, int rounds, double target) {
    // As many calls a turn as make the flat loop's turn last about target seconds.
    long calls = 1;
    while (seconds_of(cands[0], w, calls) < target / 8 && calls < (1L << 28)) calls *= 2;
    calls = std::max(1L, static_cast<long>(static_cast<double>(calls) * target / seconds_of(cands[0], w, calls)));
    const std::size_t m = cands.size();
    std::vector<std::vector<double>> t(m);
    for (int r = 0; r < rounds; ++r)
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t k = (i + static_cast<std::size_t>(r)) % m;
            t[k].push_back(seconds_of(cands[k], w, calls) / static_cast<double>(calls) * 1e9);
        }
    Timing out;
    for (std::size_t k = 0; k < m; ++k) {
        out.ns.push_back(median(t[k]));
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) ratios.push_back(t[0][r] / t[k][r]);
        out.ratio.push_back(median(ratios));
    }
    return out;
}

// --- instructions --------------------------------------------------------------------

constexpr const char* floor_label = "harness floor";

// Each candidate's call once on every line (and on the megabyte, with_long), between
// marks; the first region is the marks' own cost, taken off every count.
int mark_regions(const std::vector<Candidate>& cands, const std::vector<Workload>& loads, bool with_long) {
#ifdef STEP_MARK_AVAILABLE
    step_mark(floor_label);
    sink = 0;
    step_mark(nullptr);
    for (const Workload& w : loads) {
        if (w.long_text && !with_long) continue;
        for (const Candidate& c : cands) {
            const std::string label = w.label(c);
            sink = call(c, w).pos;  // warm
            with_call(c, w, [&](auto f) {
                step_mark(label.c_str());
                const ColumnPos r = f();
                sink = r.pos + r.col;
                step_mark(nullptr);
                return 0;
            });
        }
    }
    return 0;
#else
    static_cast<void>(cands);
    static_cast<void>(loads);
    static_cast<void>(with_long);
    std::fputs("flat_bench: --steps needs x86-64 (bench/stepmark.h)\n", stderr);
    return 2;
#endif
}

std::map<std::string, double> read_steps(const char* path) {
    std::map<std::string, double> counts;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "flat_bench: cannot read %s\n", path);
        std::exit(2);
    }
    for (std::string line; std::getline(in, line);)
        if (const auto tab = line.find('\t'); tab != std::string::npos)
            counts[line.substr(0, tab)] = std::stod(line.substr(tab + 1));
    const auto floor = counts.find(floor_label);
    if (floor == counts.end()) {
        std::fprintf(stderr, "flat_bench: %s has no \"%s\" region: not made by --steps?\n", path, floor_label);
        std::exit(2);
    }
    const double f = floor->second;
    for (auto& [label, n] : counts) n -= f;
    return counts;
}

// --- the table -----------------------------------------------------------------------

std::string processor() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "?";
}

std::string fixed(double x, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, x);
    return buf;
}

// Markdown, every cell ASCII so that its bytes are its columns.
struct Table {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;

    void print() const {
        std::vector<std::size_t> width(head.size());
        for (std::size_t i = 0; i < head.size(); ++i) {
            width[i] = head[i].size();
            for (const auto& r : rows) width[i] = std::max(width[i], r[i].size());
        }
        const auto line = [&](const std::vector<std::string>& cells) {
            for (std::size_t i = 0; i < cells.size(); ++i) std::printf("| %-*s ", int(width[i]), cells[i].c_str());
            std::puts("|");
        };
        line(head);
        for (const std::size_t w : width) std::printf("|%s", std::string(w + 2, '-').c_str());
        std::puts("|");
        for (const auto& r : rows) line(r);
    }
};

const char* verdict(double ratio) { return ratio > 1 ? "beats the flat loop" : "LOSES"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--refusal") == 0) {
        std::puts(termcols::kernels::pin_error());
        return 0;
    }
    const char* lines_path = nullptr;
    const char* steps_path = nullptr;
    bool steps = false, steps_long = false;
    int rounds = 31;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--steps") steps = true;
        else if (a == "--steps-long") steps = steps_long = true;
        else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--instructions" && i + 1 < argc) steps_path = argv[++i];
        else if (a[0] != '-' && lines_path == nullptr) lines_path = argv[i];
        else lines_path = nullptr, i = argc;
    }
    if (lines_path == nullptr) {
        std::fputs("usage: flat_bench LINES [--rounds N] [--instructions STEPS] | LINES --steps[-long]\n", stderr);
        return 2;
    }
    if (!flat_agrees_with_lookup()) return 1;
    const std::vector<Candidate> cands = candidates();
    const std::vector<Workload> loads = read_workloads(lines_path);

    // Exactness first: a fast wrong answer measures nothing.
    bool exact = true;
    for (const Workload& w : loads) {
        const ColumnPos want = call(cands[0], w);
        for (const Candidate& c : cands)
            if (const ColumnPos got = call(c, w); got != want) {
                std::fprintf(stderr, "flat_bench: %s gives (%lld, %lld), the flat loop (%lld, %lld)\n",
                             w.label(c).c_str(), static_cast<long long>(got.pos), static_cast<long long>(got.col),
                             static_cast<long long>(want.pos), static_cast<long long>(want.col));
                exact = false;
            }
    }
    if (!exact) return 1;
    if (steps) return mark_regions(cands, loads, steps_long);

    const std::map<std::string, double> instr = steps_path ? read_steps(steps_path) : std::map<std::string, double>{};
    std::printf("flat_bench: each kernel's width and column search against the flat-table loop, %d rounds\n", rounds);
    std::printf("processor: %s\n", processor().c_str());
    std::printf("kernels run:");
    for (std::size_t k = 1; k < cands.size(); ++k) std::printf(" %s", cands[k].name.c_str());
    std::printf(" (scalar is the reference, words the 8-byte word kernel)\n");
    std::printf("compiled in, not run by this processor: %s\n", kernels_not_run().c_str());
    std::printf("ns: the median ns a call; flat/k: the flat loop's time (median of the per-round ratios) or\n"
                "instructions over the kernel's, above 1 where the kernel wins; instr: instructions a call counted\n"
                "by stepcount%s\n\n",
                steps_path ? "" : " (none here: give --instructions STEPS)");

    std::vector<std::string> kernel_names;
    for (std::size_t k = 1; k < cands.size(); ++k) kernel_names.push_back(cands[k].name);
    Table detail{{"text", "kind", "call", "chars", "kernel", "ns", "flat/k", "time", "instr", "flat/k", "instructions"},
                 {}};
    std::vector<std::string> head = {"text", "kind", "call"};
    head.insert(head.end(), kernel_names.begin(), kernel_names.end());
    Table summary{head, {}};
    std::map<std::string, int> time_losses, instr_losses;
    for (const Workload& w : loads) {
        const char* kind = kind_names[static_cast<int>(w.kind)];
        const Timing t = time_workload(cands, w, rounds, w.long_text ? 4e-3 : 1e-3);
        const auto flat_instr = instr.find(w.label(cands[0]));
        std::vector<std::string> cells = {w.line, kind, w.call_name()};
        for (std::size_t k = 0; k < cands.size(); ++k) {
            const Candidate& c = cands[k];
            const auto it = instr.find(w.label(c));
            const bool counted = it != instr.end() && flat_instr != instr.end();
            const double r = counted ? flat_instr->second / it->second : 0;
            std::vector<std::string> row = {k == 0 ? w.line : "",
                                            k == 0 ? kind : "",
                                            k == 0 ? w.call_name() : "",
                                            k == 0 ? std::to_string(w.chars) : "",
                                            c.name,
                                            fixed(t.ns[k], t.ns[k] < 1000 ? 1 : 0)};
            if (k == 0) {
                row.insert(row.end(), {"", "", counted ? fixed(it->second, 0) : "-", "", ""});
            } else {
                row.insert(row.end(), {fixed(t.ratio[k], 2), verdict(t.ratio[k]), counted ? fixed(it->second, 0) : "-",
                                       counted ? fixed(r, 2) : "", counted ? verdict(r) : ""});
                time_losses[c.name] += t.ratio[k] <= 1;
                instr_losses[c.name] += counted && r <= 1;
                std::string cell = fixed(t.ratio[k], 2) + (counted ? " (" + fixed(r, 2) + ")" : "");
                if (t.ratio[k] <= 1 || (counted && r <= 1)) cell += " LOSES";
                cells.push_back(cell);
            }
            detail.rows.push_back(row);
        }
        summary.rows.push_back(cells);
    }
    detail.print();
    std::printf("\nflat/kernel, time (instructions); LOSES where either is 1 or below:\n\n");
    summary.print();
    std::printf("\nlosses in time (instructions), of %zu calls:", loads.size());
    for (const std::string& k : kernel_names)
        std::printf(" %s %d (%d)%s", k.c_str(), time_losses[k], instr_losses[k], k == kernel_names.back() ? "\n" : ",");
    return 0;
}
