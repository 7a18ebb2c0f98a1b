// One table of walks per kernel, and the one the processor runs best, chosen once.
// Includes kernels/facts.hpp and standard headers; the choice is made in dispatch.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/facts.hpp"

namespace termcols::kernels {

// The walks every kernel gives, over a block of units (pos counts the units taken)
// and over UTF-8 (0 <= start < end <= count; pos is an offset). Searches require
// pref_col >= 0.
struct Kernel {
    const char* name;
    Offset (*width1)(const std::uint8_t*, Offset) noexcept;
    Offset (*width2)(const std::uint16_t*, Offset) noexcept;
    Offset (*width4)(const std::uint32_t*, Offset) noexcept;
    ColumnPos (*search1)(const std::uint8_t*, Offset, std::int32_t) noexcept;
    ColumnPos (*search2)(const std::uint16_t*, Offset, std::int32_t) noexcept;
    ColumnPos (*search4)(const std::uint32_t*, Offset, std::int32_t) noexcept;
    Offset (*utf8_width)(const std::uint8_t*, Offset, Offset, Offset) noexcept;
    ColumnPos (*utf8_search)(const std::uint8_t*, Offset, Offset, Offset, std::int32_t) noexcept;
    Offset (*beyond_bmp4)(const std::uint32_t*, Offset) noexcept;   // code points above U+FFFF
    Offset (*utf16_width4)(const std::uint32_t*, Offset) noexcept;  // as UTF-16 units, a pair 2 columns
};

// The kernels this processor can run, the scalar reference first and the best last.
std::span<const Kernel* const> available_kernels() noexcept;

// The kernel every walk uses: the best available, or the one the build pins
// (TERMCOLS_KERNEL) when the processor has it. Chosen on the first call.
const Kernel& active_kernel() noexcept;

// A kernel by name among the available ones, or null.
const Kernel* find_kernel(std::string_view name) noexcept;

inline Offset width_of(const Kernel& k, const std::uint8_t* p, Offset n) noexcept { return k.width1(p, n); }
inline Offset width_of(const Kernel& k, const std::uint16_t* p, Offset n) noexcept { return k.width2(p, n); }
inline Offset width_of(const Kernel& k, const std::uint32_t* p, Offset n) noexcept { return k.width4(p, n); }
inline ColumnPos search_in(const Kernel& k, const std::uint8_t* p, Offset n, std::int32_t pref_col) noexcept {
    return k.search1(p, n, pref_col);
}
inline ColumnPos search_in(const Kernel& k, const std::uint16_t* p, Offset n, std::int32_t pref_col) noexcept {
    return k.search2(p, n, pref_col);
}
inline ColumnPos search_in(const Kernel& k, const std::uint32_t* p, Offset n, std::int32_t pref_col) noexcept {
    return k.search4(p, n, pref_col);
}

}  // namespace termcols::kernels
