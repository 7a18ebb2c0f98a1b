// Shared by the fuzz targets: a check that aborts with its location (libFuzzer then
// saves the input), and offsets drawn so that most land in or near the text while the
// rest cover the whole 64-bit range and its edges.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/types.hpp"

#define FUZZ_CHECK(cond)                                                                      \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

namespace fuzz {

using termcols::Offset;

// The raw material of one offset, taken before the text so that the text can be
// whatever bytes remain.
struct RawOffset {
    std::uint8_t how;
    std::uint64_t bits;

    static RawOffset take(FuzzedDataProvider& in) {
        return {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint64_t>()};
    }

    Offset within(Offset length) const {
        constexpr Offset lo = std::numeric_limits<Offset>::min(), hi = std::numeric_limits<Offset>::max();
        constexpr Offset edges[] = {lo, lo + 1, -(Offset{1} << 31) - 1, -(Offset{1} << 31), -2,
                                    -1, 0,      (Offset{1} << 31) - 1,  Offset{1} << 31,    hi - 1,
                                    hi};
        switch (how % 8) {
        case 0:
        case 1:
        case 2:
        case 3:  // 0..length
            return static_cast<Offset>(bits % static_cast<std::uint64_t>(length + 1));
        case 4:
        case 5:  // a little outside on either side
            return static_cast<Offset>(bits % static_cast<std::uint64_t>(length + 5)) - 2;
        case 6:
            return edges[bits % (sizeof edges / sizeof edges[0])];
        default:
            return static_cast<Offset>(bits);
        }
    }
};

}  // namespace fuzz
