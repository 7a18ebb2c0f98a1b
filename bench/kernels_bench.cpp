// Instructions per unit of each kernel's own work, on real-language lines and a mixed
// multilingual megabyte, in every storage kind that holds the text and as UTF-8.
// Meant to run under callgrind (bench/kernels_callgrind.py does, and prints the table):
// each measured region is collected alone and dumped under its own label, so the
// count is the kernel call and nothing else. Outside valgrind it just runs.
//
//   valgrind --tool=callgrind --collect-atstart=no kernels_bench
//   kernels_bench --write-mixed PATH     writes the mixed megabyte as UTF-8 and stops
//   kernels_bench --results              prints each call's answer under its label instead:
//                                        the same table checked for correctness on other
//                                        architectures (under emulation, where counts mean nothing)
//   stepcount kernels_bench --steps      marks each region for stepcount instead, which counts it
//                                        on the processor (AVX-512 too); the megabyte is left out
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The chroots of other architectures have no valgrind: its macros are no-ops there, and
// only --results is meant to run.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label) static_cast<void>(label)
#endif

#include "kernels/dispatch.hpp"
#include "stepmark.h"

namespace {

using termcols::Offset;
using termcols::kernels::Kernel;

std::vector<std::uint32_t> decode(const std::string& s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

struct Workload {
    const char* name;
    std::string text;
};

// Written as people write them: mixed scripts, punctuation, spaces.
std::vector<Workload> workloads() {
    std::vector<Workload> w = {
        {"ascii-80", "The quick brown fox jumps over the lazy dog; then it naps in the warm sun, done."},
        {"japanese", "日本語のテキストを端末で折り返す。漢字とかな、カタカナ（全角記号）が混ざります。"},
        {"chinese", "中文文本，在终端中换行。“引号”与标点……都要按宽度计算：例如２０２６年！"},
        {"korean", "한국어 텍스트를 터미널에서 줄 바꿈합니다. 띄어쓰기와 문장 부호도 있습니다."},
        {"latin-combining", "Cafe\xcc\x81 de\xcc\x81ja\xcc\x80 vu, nai\xcc\x88ve fac\xcc\xa7"
                            "ade; A\xcc\x8a"
                            "ngstro\xcc\x88m, re\xcc\x81sume\xcc\x81 e\xcc\x82tre."},
        {"greek", "Η γρήγορη καφέ αλεπού πηδά πάνω από τον τεμπέλη σκύλο, είπε."},
        {"cyrillic", "Съешь же ещё этих мягких французских булок, да выпей чаю."},
        {"emoji",
         "👩‍👩‍👧‍👦 👍🏽 🏳️‍🌈 😀😃😄 🇯🇵 ❤️ 🧑🏿‍💻 ✨🎉 👨🏻‍🍳 🙌🏾"},
    };
    // The mixed megabyte: paragraphs of each, ASCII prose between them.
    std::string mixed;
    const std::string prose =
        "Terminal layout measures every line before it is drawn, so the common case must be cheap.\n";
    while (mixed.size() < (std::size_t{1} << 20)) {
        mixed += prose;
        for (std::size_t i = 1; i < w.size(); ++i) {
            mixed += w[i].text;
            mixed += "\n";
            if (i % 2 == 0) mixed += prose;
        }
    }
    w.push_back({"mixed-1MiB", mixed});
    return w;
}

volatile Offset sink;
bool print_results = false;
bool step_marks = false;

template <class F>
void measure(const std::string& label, F&& f) {
    f();  // warm: the first call chooses the kernel
    if (print_results) {
        std::printf("%s = %lld\n", label.c_str(), static_cast<long long>(sink));
        return;
    }
#ifdef STEP_MARK_AVAILABLE
    if (step_marks) {
        step_mark(label.c_str());
        f();
        step_mark(nullptr);
        return;
    }
#endif
    CALLGRIND_TOGGLE_COLLECT;
    f();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(label.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-mixed") == 0) {
        const std::string mixed = workloads().back().text;
        std::FILE* f = std::fopen(argv[2], "wb");
        if (!f || std::fwrite(mixed.data(), 1, mixed.size(), f) != mixed.size()) return 1;
        return std::fclose(f) == 0 ? 0 : 1;
    }
    print_results = argc == 2 && std::strcmp(argv[1], "--results") == 0;
    step_marks = argc == 2 && std::strcmp(argv[1], "--steps") == 0;
    // What the measuring itself costs: subtracted from every count.
    measure("harness - floor 1 1", [] { sink = 0; });
    for (const Workload& w : workloads()) {
        // Single-stepped, the megabyte would take an hour a kernel.
        if (step_marks && w.name == std::string("mixed-1MiB")) continue;
        const std::vector<std::uint32_t> cps = decode(w.text);
        std::uint32_t top = 0;
        for (const auto c : cps) top = c > top ? c : top;
        const std::vector<std::uint8_t> u8(cps.begin(), cps.end());
        const std::vector<std::uint16_t> u16(cps.begin(), cps.end());
        const std::vector<std::uint8_t> utf8(w.text.begin(), w.text.end());
        const auto n = static_cast<Offset>(cps.size());
        const auto bytes = static_cast<Offset>(utf8.size());
        for (const Kernel* k : termcols::kernels::available_kernels()) {
            const std::string at = std::string(w.name) + " " + k->name + " ";
            const std::string counts = " " + std::to_string(n) + " " + std::to_string(bytes);
            if (top <= 0xFF) measure(at + "ucs1" + counts, [&] { sink = k->text_width_ucs1(u8.data(), n); });
            if (top <= 0xFFFF) measure(at + "ucs2" + counts, [&] { sink = k->text_width_ucs2(u16.data(), n); });
            measure(at + "ucs4" + counts, [&] { sink = k->text_width_ucs4(cps.data(), n); });
            measure(at + "utf8" + counts, [&] { sink = k->text_width_utf8(utf8.data(), bytes, bytes); });
            measure(at + "search-ucs4" + counts,
                    [&] { sink = k->text_pos_for_col_ucs4(cps.data(), n, 0x7FFFFFFF).pos; });
            if (top <= 0xFFFF)
                measure(at + "search-ucs2" + counts,
                        [&] { sink = k->text_pos_for_col_ucs2(u16.data(), n, 0x7FFFFFFF).pos; });
            measure(at + "search-utf8" + counts,
                    [&] { sink = k->text_pos_for_col_utf8(utf8.data(), bytes, bytes, 0x7FFFFFFF).pos; });
            // A short search (a budget of 10 columns, as greedy wrapping asks for the rest of
            // a line), counted a call: the cost of stopping in the first block.
            if (w.name != std::string("mixed-1MiB")) {
                if (top <= 0xFFFF)
                    measure(at + "col10-ucs2 1 1", [&] { sink = k->text_pos_for_col_ucs2(u16.data(), n, 10).pos; });
                measure(at + "col10-utf8 1 1",
                        [&] { sink = k->text_pos_for_col_utf8(utf8.data(), bytes, bytes, 10).pos; });
            }
        }
    }
    std::puts("kernels_bench: done");
    return 0;
}
