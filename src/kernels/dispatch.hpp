// One table of walks per kernel, and the one the processor runs best, chosen once.
// Includes base/types.hpp and standard headers; the choice is made in dispatch.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/types.hpp"

namespace termcols::kernels {

// The walks every kernel gives, over a block of units (pos counts the units taken)
// and over UTF-8 (0 <= start < end <= count; pos is an offset). Searches require
// pref_col >= 0.
struct Kernel {
    const char* name;
    Offset (*text_width_str1)(const std::uint8_t*, Offset) noexcept;
    Offset (*text_width_str2)(const std::uint16_t*, Offset) noexcept;
    Offset (*text_width_str4)(const std::uint32_t*, Offset) noexcept;
    ColumnPos (*text_pos_for_col_str1)(const std::uint8_t*, Offset, std::int32_t) noexcept;
    ColumnPos (*text_pos_for_col_str2)(const std::uint16_t*, Offset, std::int32_t) noexcept;
    ColumnPos (*text_pos_for_col_str4)(const std::uint32_t*, Offset, std::int32_t) noexcept;
    Offset (*text_width_utf8)(const std::uint8_t*, Offset, Offset, Offset) noexcept;
    ColumnPos (*text_pos_for_col_utf8)(const std::uint8_t*, Offset, Offset, Offset, std::int32_t) noexcept;
    Offset (*pairs_str4)(const std::uint32_t*, Offset) noexcept;        // code points above U+FFFF
    Offset (*text_width_utf16)(const std::uint32_t*, Offset) noexcept;  // as UTF-16 units, a pair 2 columns
};

// The kernels this processor can run, the scalar reference first and the best last.
std::span<const Kernel* const> available_kernels() noexcept;

// The kernel every walk uses: the best available, or the one that the environment
// variable TERMCOLS_KERNEL or else the build (TERMCOLS_KERNEL) names, when the
// processor has it. Chosen on the first call.
const Kernel& active_kernel() noexcept;

// A kernel by name among the available ones, or null.
const Kernel* find_kernel(std::string_view name) noexcept;

inline Offset text_width_str(const Kernel& k, const std::uint8_t* p, Offset n) noexcept {
    return k.text_width_str1(p, n);
}
inline Offset text_width_str(const Kernel& k, const std::uint16_t* p, Offset n) noexcept {
    return k.text_width_str2(p, n);
}
inline Offset text_width_str(const Kernel& k, const std::uint32_t* p, Offset n) noexcept {
    return k.text_width_str4(p, n);
}
inline ColumnPos text_pos_for_col_str(const Kernel& k, const std::uint8_t* p, Offset n,
                                      std::int32_t pref_col) noexcept {
    return k.text_pos_for_col_str1(p, n, pref_col);
}
inline ColumnPos text_pos_for_col_str(const Kernel& k, const std::uint16_t* p, Offset n,
                                      std::int32_t pref_col) noexcept {
    return k.text_pos_for_col_str2(p, n, pref_col);
}
inline ColumnPos text_pos_for_col_str(const Kernel& k, const std::uint32_t* p, Offset n,
                                      std::int32_t pref_col) noexcept {
    return k.text_pos_for_col_str4(p, n, pref_col);
}

}  // namespace termcols::kernels
