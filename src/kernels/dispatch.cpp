// The list of the kernels compiled in, each with the processor features it needs; the
// processor is asked once for its features (and whether the system saves the vector
// registers they use), and the kernel is chosen once. A pin the process cannot honour
// is an error, never a fallback.
#include "kernels/dispatch.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "kernels/avx2.hpp"
#include "kernels/avx512.hpp"
#include "kernels/neon.hpp"
#include "kernels/scalar.hpp"
#include "kernels/sse2.hpp"
#include "kernels/targets.hpp"
#include "kernels/words.hpp"

#if TERMCOLS_X86_64 && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#elif TERMCOLS_X86_64 && defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace termcols::kernels {
namespace {

// Every kernel compiled in, the scalar reference first and the one chosen by default
// (the fastest where its features are) last: the AVX-512 kernel needs VBMI and VBMI2
// (and BMI2, which every such processor has), which mark the processors that run 512-bit code at full speed (Ice Lake
// and later, Zen 4 and later); one with AVX-512 but not those (Skylake's class) runs the AVX2 kernel.
constexpr auto compiled_in = std::to_array<const Kernel*>({
    &scalar::kernel, &words::kernel,
#if TERMCOLS_HAVE_SSE2
        &sse2::kernel,
#endif
#if TERMCOLS_HAVE_AVX2
        &avx2::kernel,
#endif
#if TERMCOLS_HAVE_AVX512
        &avx512::kernel,
#endif
#if TERMCOLS_HAVE_NEON
        &neon::kernel,
#endif
});

#if TERMCOLS_X86_64
void cpuid(std::uint32_t leaf, std::uint32_t (&r)[4]) noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuidex(info, static_cast<int>(leaf), 0);
    for (int i = 0; i < 4; ++i) r[i] = static_cast<std::uint32_t>(info[i]);
#else
    __cpuid_count(leaf, 0, r[0], r[1], r[2], r[3]);
#endif
}

std::uint64_t xcr0() noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
    return _xgetbv(0);
#else
    std::uint32_t lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return std::uint64_t{hi} << 32 | lo;
#endif
}
#endif

// The features of this processor that the system also enables.
std::uint32_t probe_features() noexcept {
    std::uint32_t mask = 0;
#if TERMCOLS_X86_64
    std::uint32_t r[4];
    cpuid(0, r);
    if (r[0] < 7) return 0;
    cpuid(1, r);
    const bool osxsave = (r[2] >> 27 & 1) != 0, avx = (r[2] >> 28 & 1) != 0, popcnt = (r[2] >> 23 & 1) != 0;
    if (!osxsave || !avx) return 0;
    const std::uint64_t state = xcr0();
    cpuid(7, r);
    const std::uint32_t ebx = r[1];
    // XMM and YMM state (bits 1, 2) for AVX2; also the opmask and both halves of the
    // ZMM state (bits 5-7) for AVX-512.
    if ((state & 0x6) == 0x6 && (ebx >> 5 & 1) != 0) mask |= avx2_feature;
    const bool f = (ebx >> 16 & 1) != 0, bw = (ebx >> 30 & 1) != 0, vl = (ebx >> 31 & 1) != 0;
    if ((mask & avx2_feature) != 0 && (state & 0xE6) == 0xE6 && f && bw && vl && popcnt) mask |= avx512_feature;
    if ((mask & avx512_feature) != 0 && (r[2] >> 1 & 1) != 0) mask |= vbmi_feature;
    if ((mask & avx512_feature) != 0 && (r[2] >> 6 & 1) != 0) mask |= vbmi2_feature;
    if ((ebx >> 8 & 1) != 0) mask |= bmi2_feature;
#endif
    return mask;
}

struct Available {
    std::array<const Kernel*, compiled_in.size()> list{};
    std::size_t count = 0;
};

Available find_available() noexcept {
    const std::uint32_t features = probe_features();
    Available a;
    for (const Kernel* k : compiled_in)
        if ((k->needs & ~features) == 0) a.list[a.count++] = k;
    return a;
}

const Available& available() noexcept {
    static const Available a = find_available();
    return a;
}

#if defined(TERMCOLS_KERNEL)
constexpr std::string_view build_pin = TERMCOLS_KERNEL_STRING(TERMCOLS_KERNEL);
constexpr bool is_compiled_in(std::string_view name) {
    for (const Kernel* k : compiled_in)
        if (name == k->name) return true;
    return false;
}
static_assert(is_compiled_in(build_pin), "the build's TERMCOLS_KERNEL names a kernel this target does not compile");
#endif

// The name pinned (the environment's before the build's), or null.
const char* pinned_name() noexcept {
    if (const char* name = std::getenv("TERMCOLS_KERNEL")) return name;
#if defined(TERMCOLS_KERNEL)
    return build_pin.data();
#else
    return nullptr;
#endif
}

// A message in a fixed buffer: the module then needs nothing of the C++ runtime
// library beyond what it needed before (its wheel's tag stays as old as it was).
struct Message {
    char text[512] = {};
    std::size_t length = 0;
    void add(std::string_view part) noexcept {
        for (const char c : part)
            if (length + 1 < sizeof text) text[length++] = c;
    }
};

struct Choice {
    const Kernel* kernel = nullptr;
    Message error;
};

Choice choose() noexcept {
    const Available& a = available();
    Choice c;
    const char* name = pinned_name();
    if (name == nullptr) {
        c.kernel = a.list[a.count - 1];
        return c;
    }
    if ((c.kernel = find_kernel(name)) != nullptr) return c;
    bool compiled = false;
    for (const Kernel* k : compiled_in) compiled = compiled || std::string_view(name) == k->name;
    c.error.add("termcols: TERMCOLS_KERNEL=");
    c.error.add(name);
    c.error.add(compiled ? ": this processor cannot run that kernel" : ": no such kernel in this build");
    c.error.add("; this machine runs:");
    for (std::size_t i = a.count; i-- > 0;) {
        c.error.add(" ");
        c.error.add(a.list[i]->name);
        if (i > 0) c.error.add(",");
    }
    // Those compiled in that the processor lacks, so that a test can say why it skips them.
    const char* lead = "; this processor cannot run: ";
    for (const Kernel* k : compiled_in)
        if (find_kernel(k->name) == nullptr) {
            c.error.add(lead);
            c.error.add(k->name);
            lead = ", ";
        }
    return c;
}

const Choice& choice() noexcept {
    static const Choice c = choose();
    return c;
}

}  // namespace

std::span<const Kernel* const> available_kernels() noexcept {
    const Available& a = available();
    return {a.list.data(), a.count};
}

const Kernel* find_kernel(std::string_view name) noexcept {
    for (const Kernel* k : available_kernels())
        if (name == k->name) return k;
    return nullptr;
}

const char* pin_error() noexcept { return choice().error.text; }

namespace detail {

namespace {

// An entry of `choosing`: the same entry of the kernel chosen now.
template <auto entry>
struct Choose;
template <class R, class... A, R (*Kernel::*entry)(A...) noexcept>
struct Choose<entry> {
    static R call(A... a) noexcept { return (choose_kernel().*entry)(a...); }
};

}  // namespace

constexpr Kernel choosing{
    .name = "(none chosen)",
    .needs = 0,
    .text_width_ucs1 = Choose<&Kernel::text_width_ucs1>::call,
    .text_width_ucs2 = Choose<&Kernel::text_width_ucs2>::call,
    .text_width_ucs4 = Choose<&Kernel::text_width_ucs4>::call,
    .text_pos_for_col_ucs1 = Choose<&Kernel::text_pos_for_col_ucs1>::call,
    .text_pos_for_col_ucs2 = Choose<&Kernel::text_pos_for_col_ucs2>::call,
    .text_pos_for_col_ucs4 = Choose<&Kernel::text_pos_for_col_ucs4>::call,
    .text_width_utf8 = Choose<&Kernel::text_width_utf8>::call,
    .text_pos_for_col_utf8 = Choose<&Kernel::text_pos_for_col_utf8>::call,
    .text_width_utf16 = Choose<&Kernel::text_width_utf16>::call,
    .text_pos_for_col_utf16 = Choose<&Kernel::text_pos_for_col_utf16>::call,
    .count_supplementary_ucs4 = Choose<&Kernel::count_supplementary_ucs4>::call,
};

constinit std::atomic<const Kernel*> chosen{&choosing};

const Kernel& choose_kernel() noexcept {
    const Choice& c = choice();
    if (c.kernel == nullptr) {
        // Callers that start with pin_error() never come here; any other program
        // stops rather than measure with a kernel it did not ask for.
        std::fprintf(stderr, "%s\n", c.error.text);
        std::abort();
    }
    chosen.store(c.kernel, std::memory_order_release);
    return *c.kernel;
}

namespace {

// Made while the program or the module is loaded, before any of its calls: a pin that
// cannot be honoured leaves it to pin_error() to refuse, and to choose_kernel() to stop
// a program that never asked.
[[maybe_unused]] const bool chosen_at_load = [] {
    if (const Kernel* k = choice().kernel) chosen.store(k, std::memory_order_release);
    return true;
}();

}  // namespace
}  // namespace detail

}  // namespace termcols::kernels
