// A checked entry's answer or the reason it has none, with the caller's names for
// the function and the argument at fault; also offset arithmetic that cannot
// overflow.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>

#include "base/types.hpp"

namespace termcols {

enum class Fault : unsigned char {
    none,
    outside,            // the unit that had to be read lies outside the text
    before_line_start,  // a position before the line start it is to be classified from
    overflow,           // the answer lies beyond the range of an offset
};

template <class T>
struct Checked {
    T value{};
    Fault fault = Fault::none;
    const char* function = nullptr;  // the name the caller knows the function by
    const char* argument = nullptr;  // the caller's name for the offending argument

    constexpr explicit operator bool() const noexcept { return fault == Fault::none; }
};

template <class T>
constexpr Checked<T> fail(Fault fault, const char* function, const char* argument) noexcept {
    return {T{}, fault, function, argument};
}

// Offsets come from callers unchecked, so sums and differences of two of them may
// not be representable.
constexpr std::optional<Offset> add_offsets(Offset a, Offset b) noexcept {
    constexpr Offset lo = std::numeric_limits<Offset>::min(), hi = std::numeric_limits<Offset>::max();
    if (b > 0 ? a > hi - b : a < lo - b) return std::nullopt;
    return a + b;
}

constexpr std::optional<Offset> subtract_offsets(Offset a, Offset b) noexcept {
    constexpr Offset lo = std::numeric_limits<Offset>::min(), hi = std::numeric_limits<Offset>::max();
    if (b < 0 ? a > hi + b : a < lo + b) return std::nullopt;
    return a - b;
}

}  // namespace termcols
