// Every walk of a kernel, written once over its primitives, in the order they call one
// another: included by kernels/kernel_end.hpp inside the kernel's namespace, after its
// primitives are checked. Reads from that namespace Bytes, Units (NoUnitLanes where it
// has none), `shorter`, and kernels:: (primitives.hpp, scalar.hpp). No include guard.

#include "kernels/generic/block_search.hpp"
#include "kernels/generic/byte_walks.hpp"

// The walks over units, a class template so that only what a kernel's units can do is
// instantiated: none of it without unit lanes, the 3-byte blocks only with the gather.
template <class Units>
struct UnitWalks {
    using V = typename Units::V;
    using Raw = typename Units::Raw;
#include "kernels/generic/three_byte_blocks.hpp"
#include "kernels/generic/unit_walks.hpp"
#include "kernels/generic/utf8_blocks.hpp"
};

// The entries over units: the unit walks where the kernel has unit lanes, else its
// kernel of shorter blocks, a unit at a time. Templates, so that the walks a kernel
// cannot run are never instantiated; the widths and searches inlined into the kernel's
// entries, so that an entry is its walk, not a jump to it.
template <class U = Units>
TERMCOLS_FORCE_INLINE Offset text_width_str(const std::uint16_t* p, Offset n) noexcept {
    if constexpr (UnitPrimitives<U>) return UnitWalks<U>::units_width(p, n);
    else return shorter::text_width_str(p, n);
}
template <class U = Units>
TERMCOLS_FORCE_INLINE Offset text_width_str(const std::uint32_t* p, Offset n) noexcept {
    if constexpr (UnitPrimitives<U>) return UnitWalks<U>::units_width(p, n);
    else return shorter::text_width_str(p, n);
}
template <class U = Units>
inline Offset text_width_utf16(const std::uint32_t* p, Offset n) noexcept {
    if constexpr (UnitPrimitives<U>) return UnitWalks<U>::template units_width<true>(p, n);
    else return shorter::text_width_utf16(p, n);
}
template <class U = Units>
TERMCOLS_FORCE_INLINE ColumnPos text_pos_for_col_str(const std::uint16_t* p, Offset n, Offset pref_col) noexcept {
    if constexpr (UnitPrimitives<U>) return UnitWalks<U>::units_search(p, n, pref_col);
    else return flat_search(p, n, pref_col);
}
template <class U = Units>
TERMCOLS_FORCE_INLINE ColumnPos text_pos_for_col_str(const std::uint32_t* p, Offset n, Offset pref_col) noexcept {
    if constexpr (UnitPrimitives<U>) return UnitWalks<U>::units_search(p, n, pref_col);
    else return flat_search(p, n, pref_col);
}
template <class U = Units>
inline Offset count_supplementary_ucs4(const std::uint32_t* p, Offset n) noexcept {
    if constexpr (UnitPrimitives<U>) return UnitWalks<U>::count_supplementary_ucs4(p, n);
    else return shorter::count_supplementary_ucs4(p, n);
}

// Runs of 3-byte characters a block at a time, from a 3-byte character at p, where the
// kernel gathers them; false (none taken) elsewhere. A run that starts before retry,
// inside the bytes of the last block that could not be taken, is not tried: where runs
// are short (words between spaces, as in Korean), testing each for a block costs more
// than its characters one by one.
template <class U = Units>
TERMCOLS_FORCE_INLINE bool three_blocks_width(const std::uint8_t* text, Offset count, Offset end, Offset& p,
                                              Offset& sum, Offset& retry) noexcept {
    if constexpr (ThreeByteGather<U>) {
        if (p < retry) return false;
        if (UnitWalks<U>::three_run_blocks_width(text, count, end, p, sum)) return true;
        retry = p + 3 * Offset{U::lanes};
    }
    return false;
}
template <class U = Units>
TERMCOLS_FORCE_INLINE bool three_blocks_search(const std::uint8_t* text, Offset count, Offset end, Offset& p,
                                               Offset& col, Offset pref_col) noexcept {
    // Set only by a kernel that stops inside a block, which comes here with fewer columns
    // left than a block holds: no block is tried.
    bool stop = false;
    if constexpr (ThreeByteGather<U>)
        return UnitWalks<U>::three_byte_blocks_search(text, count, end, p, col, pref_col, stop);
    return false;
}

// UTF-8 by blocks turned into units where the kernel compresses them; false (nothing
// measured) elsewhere.
template <class U = Units>
TERMCOLS_FORCE_INLINE bool utf8_blocks_width(const std::uint8_t* text, Offset count, Offset end, Offset& sum) noexcept {
    if constexpr (Utf8Blocks<U>) {
        sum = UnitWalks<U>::utf8_blocks_width(text, count, end);
        return true;
    }
    return false;
}
template <class U = Units>
TERMCOLS_FORCE_INLINE bool utf8_blocks_search(const std::uint8_t* text, Offset count, Offset end, Offset pref_col,
                                              ColumnPos& found) noexcept {
    if constexpr (Utf8Blocks<U>) {
        found = UnitWalks<U>::utf8_blocks_search(text, count, end, pref_col);
        return true;
    }
    return false;
}

#include "kernels/generic/utf8_walks.hpp"

// The UTF-16 search of 4-byte storage stops at a unit inside a pair and counts units,
// not code points: every kernel walks it plainly.
using scalar::text_pos_for_col_utf16;
