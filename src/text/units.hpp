// The two views of a text, a str's storage and a bytes object's; the units of a str,
// read in place from its own 1-, 2- or 4-byte storage; the one dispatch that hands
// them to an algorithm.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/portability.hpp"
#include "base/types.hpp"
#include "kernels/dispatch.hpp"

namespace termcols {

// How many bytes a str stores each code point in.
enum class StrKind : std::uint8_t { ucs1 = 1, ucs2 = 2, ucs4 = 4 };

// A str's storage as the interpreter holds it; length counts code points.
struct StrView {
    const void* data;
    Offset length;
    StrKind kind;
};

// What a Span reads: a bytes object's storage, or a str's, which are never to be
// taken for each other.
struct BytesStorage;
struct StrStorage;

// `length` units read in place from `data`.
template <class Unit, class Of>
struct Span {
    const Unit* data;
    Offset length;

    constexpr Offset clamp(Offset end) const noexcept { return end < length ? end : length; }  // min(end, length)
    constexpr bool holds(Offset i) const noexcept { return i >= 0 && i < length; }
    constexpr const Unit* at(Offset i) const noexcept { return data + i; }  // 0 <= i <= length
};

// A bytes object's storage.
using BytesView = Span<std::uint8_t, BytesStorage>;

// A str's units read straight from storage: one unit per code point.
template <class Unit>
using UnitSpan = Span<Unit, StrStorage>;

// UTF-16 code units of 4-byte storage, made on the fly: a code point above U+FFFF
// is its high surrogate, then its low surrogate. Storage of 1 or 2 bytes already
// holds UTF-16 units and is read as a UnitSpan. Nothing is counted until an offset
// needs it, and then only as far as it needs: an offset at or below the number of
// code points lies inside the text whatever the supplementary ones, and those before
// an offset are counted by the kernel a block at a time.
class Utf16Units {
public:
    struct Cursor {
        const std::uint32_t* cp;
        bool second_unit;  // at the low surrogate of a supplementary code point

        constexpr std::uint32_t operator*() const noexcept {
            const std::uint32_t c = *cp;
            if (c <= 0xFFFF) return c;
            return second_unit ? 0xDC00 | ((c - 0x10000) & 0x3FF) : 0xD800 | ((c - 0x10000) >> 10);
        }
    };

    constexpr Utf16Units(const std::uint32_t* data, Offset ucs4_length) noexcept
        : data_(data), ucs4_length_(ucs4_length) {}

    // The whole text counted: one more unit for each supplementary code point.
    Offset length() const noexcept {
        return ucs4_length_ + kernels::active_kernel().count_supplementary_ucs4(data_, ucs4_length_);
    }

    // min(end, length()), counting only when end lies past the code points.
    Offset clamp(Offset end) const noexcept {
        if (end <= ucs4_length_) return end;
        const Offset units = length();
        return end < units ? end : units;
    }

    // 0 <= i < length().
    bool holds(Offset i) const noexcept { return i >= 0 && (i < ucs4_length_ || i < length()); }

    // The n code points from first when those n units hold no supplementary one (so
    // each unit is a code point), else null.
    const std::uint32_t* without_supplementary(Cursor first, Offset n) const noexcept {
        if (first.second_unit || n > data_ + ucs4_length_ - first.cp) return nullptr;
        return kernels::active_kernel().count_supplementary_ucs4(first.cp, n) == 0 ? first.cp : nullptr;
    }

    // Whole blocks of code points skipped by their count of units, then one by one.
    Cursor at(Offset i) const noexcept {  // 0 <= i <= length()
        constexpr Offset block = 256;
        const kernels::Kernel& k = kernels::active_kernel();
        Offset unit = 0;
        const std::uint32_t* cp = data_;
        // A block of code points is at most 2 * block units, so while that many units
        // lie before i the whole block does too, whatever it holds.
        for (Offset left = ucs4_length_; left >= block && i - unit >= 2 * block; left -= block, cp += block)
            unit += block + k.count_supplementary_ucs4(cp, block);
        while (unit < i) {
            const Offset step = *cp > 0xFFFF ? 2 : 1;
            if (unit + step > i) return {cp, true};
            unit += step;
            ++cp;
        }
        return {cp, false};
    }

private:
    const std::uint32_t* data_;
    Offset ucs4_length_;
};

// The units of 4-byte storage.
#if TERMCOLS_UTF16_UNITS
using Ucs4Units = Utf16Units;
#else
using Ucs4Units = UnitSpan<std::uint32_t>;
#endif

// The unit types the str routines take, each a kind of span: read in place, or
// UTF-16 units made on the fly.
template <class Units>
inline constexpr bool is_unit_span = false;
template <class Unit>
inline constexpr bool is_unit_span<Span<Unit, StrStorage>> = true;

template <class Units>
concept StrUnits = is_unit_span<Units> || std::is_same_v<Units, Utf16Units>;

// The single place that turns a storage kind into a unit type: every str algorithm
// is one template, stamped out here per kind.
template <class F>
TERMCOLS_FORCE_INLINE constexpr decltype(auto) with_units(const StrView& s, F&& f) {
    switch (s.kind) {
    case StrKind::ucs1:
        return f(UnitSpan<std::uint8_t>{static_cast<const std::uint8_t*>(s.data), s.length});
    case StrKind::ucs2:
        return f(UnitSpan<std::uint16_t>{static_cast<const std::uint16_t*>(s.data), s.length});
    case StrKind::ucs4:
        break;
    }
    return f(Ucs4Units{static_cast<const std::uint32_t*>(s.data), s.length});
}

}  // namespace termcols
