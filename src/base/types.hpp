// The small types every layer shares; standard headers alone, so that any layer
// may include it.
#pragma once

#include <cstddef>

namespace termcols {

// A count of text units, or a position among them; signed, as callers' offsets are.
using Offset = std::ptrdiff_t;

// Where a column search stopped, and the screen column reached there.
struct ColumnPos {
    Offset pos;
    Offset col;
    friend constexpr bool operator==(const ColumnPos&, const ColumnPos&) = default;
};

}  // namespace termcols
