// Compiler and processor specifics every layer may use: the processor family, inlining
// and cold-path hints, little-endian loads and bit counts, for GCC, Clang and MSVC
// (which vector units the target has is the kernels' own: kernels/targets.hpp). The
// bottom of the tree: it may include standard headers alone.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

#if defined(__GNUC__) || defined(__clang__)
#define TERMCOLS_FORCE_INLINE inline __attribute__((always_inline))
#define TERMCOLS_FORCE_INLINE_LAMBDA __attribute__((always_inline))
#define TERMCOLS_FLATTEN __attribute__((flatten))
#elif defined(_MSC_VER)
#define TERMCOLS_FORCE_INLINE __forceinline
#define TERMCOLS_FORCE_INLINE_LAMBDA [[msvc::forceinline]]
#define TERMCOLS_FLATTEN
#else
#define TERMCOLS_FORCE_INLINE inline
#define TERMCOLS_FORCE_INLINE_LAMBDA
#define TERMCOLS_FLATTEN
#endif

// An entry point a short call runs through: it starts a 64-byte line, so that where its
// code and its loops fall against the lines and fetch blocks is its own, the same
// whatever code the build places before it.
#if defined(__GNUC__) || defined(__clang__)
#define TERMCOLS_HOT_ENTRY __attribute__((aligned(64)))
#else
#define TERMCOLS_HOT_ENTRY
#endif

// Data of this library alone, never of another module: where the compiler knows that of
// a declaration, it reads the data at its address, with no load of that address first.
// Windows' objects have no visibility (a DLL exports only what it names).
#if (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define TERMCOLS_HIDDEN __attribute__((visibility("hidden")))
#else
#define TERMCOLS_HIDDEN
#endif

// Paths taken rarely (errors, the interpreter's parser), kept out of the hot code.
// A cold path that a hot one reaches by a tail call with its own arguments: no clone of
// it drops or reorders one, so that they stay in the registers they came in.
#if defined(__GNUC__) || defined(__clang__)
#define TERMCOLS_COLD __attribute__((noinline, cold))
#if defined(__clang__)
#define TERMCOLS_COLD_TAIL TERMCOLS_COLD
#else
#define TERMCOLS_COLD_TAIL __attribute__((noinline, cold, noipa))
#endif
#elif defined(_MSC_VER)
#define TERMCOLS_COLD __declspec(noinline)
#define TERMCOLS_COLD_TAIL TERMCOLS_COLD
#else
#define TERMCOLS_COLD
#define TERMCOLS_COLD_TAIL
#endif

// A hot path's longer part, kept out of line so that its short part, which tail-calls
// it, saves no registers and sets up no frame for it; no clone of it drops an argument,
// which would turn the tail call into a call. It starts a 64-byte line of its own, as
// an entry does (TERMCOLS_HOT_ENTRY).
#if defined(__clang__)
#define TERMCOLS_OUT_OF_LINE __attribute__((noinline, aligned(64)))
#elif defined(__GNUC__)
#define TERMCOLS_OUT_OF_LINE __attribute__((noinline, noipa, aligned(64)))
#elif defined(_MSC_VER)
#define TERMCOLS_OUT_OF_LINE __declspec(noinline)
#else
#define TERMCOLS_OUT_OF_LINE
#endif

namespace termcols::platform {

// Loads with byte i of the text in bits 8i..8i+7, whatever the byte order.
template <class Word>
inline Word load_le(const void* p) noexcept {
    static_assert(std::is_same_v<Word, std::uint32_t> || std::is_same_v<Word, std::uint64_t>);
    Word w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::little) return w;
#if defined(_MSC_VER) && !defined(__clang__)
    else if constexpr (sizeof w == 4) return _byteswap_ulong(w);
    else return _byteswap_uint64(w);
#else
    else if constexpr (sizeof w == 4) return __builtin_bswap32(w);
    else return __builtin_bswap64(w);
#endif
}

inline std::uint32_t load_le32(const void* p) noexcept { return load_le<std::uint32_t>(p); }
inline std::uint64_t load_le64(const void* p) noexcept { return load_le<std::uint64_t>(p); }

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
