// The kernel tables and the choice among them: on x86-64 the processor is asked once
// whether it has AVX2 (and the system saves its registers); SSE2 is the baseline
// there, NEON on aarch64, the word kernel elsewhere.
#include "kernels/dispatch.hpp"

#include <array>
#include <cstdlib>

#include "kernels/avx2.hpp"
#include "kernels/neon.hpp"
#include "kernels/scalar.hpp"
#include "kernels/sse2.hpp"
#include "kernels/targets.hpp"
#include "kernels/words.hpp"

#if defined(_MSC_VER) && !defined(__clang__) && TERMCOLS_X86_64
#include <immintrin.h>
#include <intrin.h>
#endif

namespace termcols::kernels {
namespace {

// Every kernel namespace, the scalar one too, gives the same entries, overloaded on the
// unit type; this picks each by its type.
#define TERMCOLS_KERNEL_TABLE(ns)                                                                 \
    Kernel {                                                                                      \
#ns, static_cast < Offset (*)(const std::uint8_t*, Offset) noexcept>(ns::text_width_str), \
            static_cast < Offset (*)(const std::uint16_t*, Offset) noexcept>(ns::text_width_str), \
            static_cast < Offset (*)(const std::uint32_t*, Offset) noexcept>(ns::text_width_str), \
            static_cast < ColumnPos (*)(const std::uint8_t*, Offset, std::int32_t) noexcept>      \
                (ns::text_pos_for_col_str),                                                       \
            static_cast < ColumnPos (*)(const std::uint16_t*, Offset, std::int32_t) noexcept>     \
                (ns::text_pos_for_col_str),                                                       \
            static_cast < ColumnPos (*)(const std::uint32_t*, Offset, std::int32_t) noexcept>     \
                (ns::text_pos_for_col_str),                                                       \
            ns::text_width_utf8, ns::text_pos_for_col_utf8, ns::pairs_str4, ns::text_width_utf16  \
    }

constexpr Kernel scalar_kernel = TERMCOLS_KERNEL_TABLE(scalar);
constexpr Kernel words_kernel = TERMCOLS_KERNEL_TABLE(words);
#if TERMCOLS_HAVE_SSE2
constexpr Kernel sse2_kernel = TERMCOLS_KERNEL_TABLE(sse2);
#endif
#if TERMCOLS_HAVE_AVX2
constexpr Kernel avx2_kernel = TERMCOLS_KERNEL_TABLE(avx2);
#endif
#if TERMCOLS_HAVE_NEON
constexpr Kernel neon_kernel = TERMCOLS_KERNEL_TABLE(neon);
#endif

#if TERMCOLS_HAVE_AVX2
bool has_avx2() noexcept {
#if defined(__GNUC__) || defined(__clang__)
    // The runtime's test also asks whether the system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) return false;
    __cpuid(info, 1);
    const bool osxsave = (info[2] >> 27 & 1) != 0, avx = (info[2] >> 28 & 1) != 0;
    if (!osxsave || !avx || (_xgetbv(0) & 6) != 6) return false;
    __cpuidex(info, 7, 0);
    return (info[1] >> 5 & 1) != 0;
#endif
}
#endif

struct Available {
    std::array<const Kernel*, 5> list{};
    std::size_t count = 0;
};

Available find_available() noexcept {
    Available a;
    a.list[a.count++] = &scalar_kernel;
    a.list[a.count++] = &words_kernel;
#if TERMCOLS_HAVE_SSE2
    a.list[a.count++] = &sse2_kernel;
#endif
#if TERMCOLS_HAVE_AVX2
    if (has_avx2()) a.list[a.count++] = &avx2_kernel;
#endif
#if TERMCOLS_HAVE_NEON
    a.list[a.count++] = &neon_kernel;
#endif
    return a;
}

const Available& available() noexcept {
    static const Available a = find_available();
    return a;
}

#define TERMCOLS_STRINGIFY2(x) #x
#define TERMCOLS_STRINGIFY(x) TERMCOLS_STRINGIFY2(x)

const Kernel& choose() noexcept {
    const Available& a = available();
    // The tests run every kernel the processor has through the module: the variable
    // is read once, here, and a name the processor lacks gets the default choice.
    if (const char* name = std::getenv("TERMCOLS_KERNEL"))
        if (const Kernel* k = find_kernel(name)) return *k;
#if defined(TERMCOLS_KERNEL)
    // A build pinned to one kernel, for tests and measurements; a processor without
    // it gets the best it has.
    if (const Kernel* k = find_kernel(TERMCOLS_STRINGIFY(TERMCOLS_KERNEL))) return *k;
#endif
    return *a.list[a.count - 1];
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

const Kernel& active_kernel() noexcept {
    static const Kernel& chosen = choose();
    return chosen;
}

}  // namespace termcols::kernels
