// Compiler and processor specifics of the kernels, in one place: which vector units
// the target has, how to switch one on for a stretch of code, byte swaps, bit counts
// and inlining hints, for GCC, Clang and MSVC. Standard headers only.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#include <stdlib.h>
#endif

// Processors. MSVC says x86-64 with _M_X64 and gives it SSE2 always.
#if defined(__x86_64__) || defined(_M_X64)
#define TERMCOLS_X86_64 1
#else
#define TERMCOLS_X86_64 0
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
#define TERMCOLS_AARCH64 1
#else
#define TERMCOLS_AARCH64 0
#endif

// SSE2 is the x86-64 baseline, but a build may leave it out (the native check does,
// to test the word kernels as the only ones).
#if defined(__SSE2__) || (defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64))
#define TERMCOLS_HAVE_SSE2 1
#else
#define TERMCOLS_HAVE_SSE2 0
#endif

// AVX2 is compiled in beside the baseline and used only where the processor has it,
// so its code is switched on region by region, never for a whole file. MSVC compiles
// every intrinsic without a switch.
#if TERMCOLS_HAVE_SSE2 && (defined(__GNUC__) || defined(__clang__) || defined(_MSC_VER))
#define TERMCOLS_HAVE_AVX2 1
#else
#define TERMCOLS_HAVE_AVX2 0
#endif

#if defined(__clang__)
#define TERMCOLS_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define TERMCOLS_AVX2_END _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#define TERMCOLS_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define TERMCOLS_AVX2_END _Pragma("GCC pop_options")
#else
#define TERMCOLS_AVX2_BEGIN
#define TERMCOLS_AVX2_END
#endif

// NEON is the aarch64 baseline.
#if TERMCOLS_AARCH64 && (defined(__ARM_NEON) || defined(_M_ARM64))
#define TERMCOLS_HAVE_NEON 1
#else
#define TERMCOLS_HAVE_NEON 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TERMCOLS_FORCE_INLINE inline __attribute__((always_inline))
#define TERMCOLS_FLATTEN __attribute__((flatten))
#elif defined(_MSC_VER)
#define TERMCOLS_FORCE_INLINE __forceinline
#define TERMCOLS_FLATTEN
#else
#define TERMCOLS_FORCE_INLINE inline
#define TERMCOLS_FLATTEN
#endif

// Paths taken rarely (errors, the interpreter's parser), kept out of the hot code.
#if defined(__GNUC__) || defined(__clang__)
#define TERMCOLS_COLD __attribute__((noinline, cold))
#elif defined(_MSC_VER)
#define TERMCOLS_COLD __declspec(noinline)
#else
#define TERMCOLS_COLD
#endif

namespace termcols::platform {

inline std::uint32_t byte_swap(std::uint32_t v) noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
    return _byteswap_ulong(v);
#else
    return __builtin_bswap32(v);
#endif
}

inline std::uint64_t byte_swap(std::uint64_t v) noexcept {
#if defined(_MSC_VER) && !defined(__clang__)
    return _byteswap_uint64(v);
#else
    return __builtin_bswap64(v);
#endif
}

// Loads with byte i of the text in bits 8i..8i+7, whatever the byte order.
inline std::uint32_t load_le32(const void* p) noexcept {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (std::endian::native == std::endian::big) w = byte_swap(w);
    return w;
}

inline std::uint64_t load_le64(const void* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = byte_swap(w);
    return w;
}

// Bits set. Baseline x86-64 has no popcount instruction, and the library call costs
// more than these few operations; zero-width units are rare, so the common mask
// costs one test.
inline int count_bits(std::uint64_t m) noexcept {
#if TERMCOLS_X86_64 && !defined(__POPCNT__)
    if (m == 0) return 0;
    m = m - ((m >> 1) & 0x5555555555555555u);
    m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((m * 0x0101010101010101u) >> 56);
#else
    return std::popcount(m);
#endif
}

// Index of the lowest set bit; m != 0.
inline int lowest_bit(std::uint64_t m) noexcept { return std::countr_zero(m); }

}  // namespace termcols::platform
