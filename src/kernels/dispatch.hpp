// One table of walks per kernel, the list of those compiled in, and the one this
// process runs, chosen once: the interface the layers above see, free of any kernel's
// code (the list and the choice are in dispatch.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/portability.hpp"
#include "base/types.hpp"

#define TERMCOLS_KERNEL_STRING2(x) #x
#define TERMCOLS_KERNEL_STRING(x) TERMCOLS_KERNEL_STRING2(x)

namespace termcols::kernels {

// The processor features a kernel may need, as bits of one mask (dispatch.cpp asks the
// processor for them, with the system's saving of the registers they use).
enum Feature : std::uint32_t {
    avx2_feature = 1u << 0,
    avx512_feature = 1u << 1,  // F, BW, VL and POPCNT, with the system saving the ZMM state
    vbmi_feature = 1u << 2,    // AVX-512 VBMI (byte permutes over two vectors)
    vbmi2_feature = 1u << 3,   // AVX-512 VBMI2 (byte compress)
    bmi2_feature = 1u << 4,    // BMI2 (bit deposit)
};

// The walks every kernel gives. Each takes a pointer to the first unit (or byte) of
// its text, and a ColumnPos it gives counts pos from there, in the units it reads:
// the caller adds its start. Every search requires pref_col >= 0.
//   _ucs1/_ucs2/_ucs4  length units of str storage
//   _utf8              UTF-8 of which length bytes may be read, every character that
//                      starts before end (0 < end <= length), measured whole
//   _utf16             4-byte storage as UTF-16 units, a pair two units of 1 column: the
//                      width of length code points; the search over `length` units, the
//                      last of which may be a pair's first half
//   count_supplementary_ucs4  the code points above U+FFFF among length
struct Kernel {
    const char* name;
    std::uint32_t needs;  // the Feature bits the processor must have
    Offset (*text_width_ucs1)(const std::uint8_t* p, Offset length) noexcept;
    Offset (*text_width_ucs2)(const std::uint16_t* p, Offset length) noexcept;
    Offset (*text_width_ucs4)(const std::uint32_t* p, Offset length) noexcept;
    ColumnPos (*text_pos_for_col_ucs1)(const std::uint8_t* p, Offset length, Offset pref_col) noexcept;
    ColumnPos (*text_pos_for_col_ucs2)(const std::uint16_t* p, Offset length, Offset pref_col) noexcept;
    ColumnPos (*text_pos_for_col_ucs4)(const std::uint32_t* p, Offset length, Offset pref_col) noexcept;
    Offset (*text_width_utf8)(const std::uint8_t* p, Offset length, Offset end) noexcept;
    ColumnPos (*text_pos_for_col_utf8)(const std::uint8_t* p, Offset length, Offset end, Offset pref_col) noexcept;
    Offset (*text_width_utf16)(const std::uint32_t* p, Offset length) noexcept;
    ColumnPos (*text_pos_for_col_utf16)(const std::uint32_t* p, Offset length, Offset pref_col) noexcept;
    Offset (*count_supplementary_ucs4)(const std::uint32_t* p, Offset length) noexcept;
};

// The kernels compiled in that this processor can run, the scalar reference first and
// the default choice last.
std::span<const Kernel* const> available_kernels() noexcept;

// A kernel by name among the available ones, or null.
const Kernel* find_kernel(std::string_view name) noexcept;

// Why the kernel that the environment variable TERMCOLS_KERNEL, or else the build
// (TERMCOLS_KERNEL), pins cannot run in this process, naming those that can; empty
// where it can or nothing is pinned. The module and the command refuse to start with it.
const char* pin_error() noexcept;

namespace detail {

// The table of a process whose kernel is not chosen yet: each entry makes the choice,
// then calls the chosen kernel's own, and ends the process where the pin cannot be
// honoured. No call site pays for the choice, and none keeps a value live across it.
extern const Kernel choosing;

// The kernel chosen, stored once: while the program or the module is loaded (a static
// initialiser of dispatch.cpp), or else by the first call through `choosing`, which it
// holds until then. It holds `choosing` where the pin cannot be honoured.
extern std::atomic<const Kernel*> chosen;

TERMCOLS_COLD const Kernel& choose_kernel() noexcept;

}  // namespace detail

// Whether the kernel is chosen: false only where the pin cannot be honoured (or before
// the choice made while the program or module loads), where a walk would stop.
inline bool kernel_chosen() noexcept { return detail::chosen.load(std::memory_order_acquire) != &detail::choosing; }

// The kernel every walk uses: the pinned one, or else the best available, chosen once
// per process, so that a call pays one load for it. A pin that pin_error() refuses ends
// the process with its message on the first walk.
inline const Kernel& active_kernel() noexcept { return *detail::chosen.load(std::memory_order_acquire); }

inline Offset text_width_str(const Kernel& k, const std::uint8_t* p, Offset n) noexcept {
    return k.text_width_ucs1(p, n);
}
inline Offset text_width_str(const Kernel& k, const std::uint16_t* p, Offset n) noexcept {
    return k.text_width_ucs2(p, n);
}
inline Offset text_width_str(const Kernel& k, const std::uint32_t* p, Offset n) noexcept {
    return k.text_width_ucs4(p, n);
}
inline ColumnPos text_pos_for_col_str(const Kernel& k, const std::uint8_t* p, Offset n, Offset pref_col) noexcept {
    return k.text_pos_for_col_ucs1(p, n, pref_col);
}
inline ColumnPos text_pos_for_col_str(const Kernel& k, const std::uint16_t* p, Offset n, Offset pref_col) noexcept {
    return k.text_pos_for_col_ucs2(p, n, pref_col);
}
inline ColumnPos text_pos_for_col_str(const Kernel& k, const std::uint32_t* p, Offset n, Offset pref_col) noexcept {
    return k.text_pos_for_col_ucs4(p, n, pref_col);
}

}  // namespace termcols::kernels
