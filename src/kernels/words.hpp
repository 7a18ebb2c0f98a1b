// The portable kernel: bytes 8 at a time in a 64-bit word, for any processor. Units
// of 2 and 4 bytes are looked up one by one here: tests of 16-bit fields in a word
// cost more than the lookup. Includes kernels/ and standard headers.
#pragma once

#include <cstdint>
#include <utility>

#include "base/portability.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "kernels/facts.hpp"
#include "kernels/scalar.hpp"
#include "kernels/utf8_runs.hpp"

namespace termcols::kernels::words {

namespace tail = scalar;

struct Bytes {
    static constexpr int lanes = 8, bits = 1;
    using V = std::uint64_t;
    static constexpr V ones = 0x0101010101010101u, high = 0x8080808080808080u, low = 0x7F7F7F7F7F7F7F7Fu;

    static TERMCOLS_FORCE_INLINE V load(const std::uint8_t* p) noexcept { return platform::load_le64(p); }
    // Bytewise x - y, no borrow between bytes.
    static constexpr V sub_bytes(V x, V y) noexcept { return ((x | high) - (y & low)) ^ ((x ^ ~y) & high); }
    // High bit of each byte set where the byte is <= k (k < 128).
    static constexpr V bytes_at_most(V t, V k) noexcept { return ~(((t & low) + (low - k * ones)) | t) & high; }
    static TERMCOLS_FORCE_INLINE V zero_width(V x) noexcept {
        return zero_width_of(x, std::make_index_sequence<byte_zero_ranges.size()>{});
    }
    template <std::size_t... I>
    static TERMCOLS_FORCE_INLINE V zero_width_of(V x, std::index_sequence<I...>) noexcept {
        return (V{0} | ... | in_zero_range(x, byte_zero_ranges[I]));
    }
    static constexpr V in_zero_range(V x, const Interval& r) noexcept {
        return bytes_at_most(sub_bytes(x, static_cast<V>(r.lo) * ones), static_cast<V>(r.hi - r.lo));
    }
    // The high bit of byte i to bit i.
    static constexpr std::uint64_t pack(V m) noexcept { return ((m >> 7) * 0x0102040810204080u) >> 56; }
    static TERMCOLS_FORCE_INLINE std::uint64_t high_bits(V x) noexcept { return pack(x & high); }
    static TERMCOLS_FORCE_INLINE std::uint64_t zero_bits(V x) noexcept { return pack(zero_width(x)); }
    static inline Offset count_zero(const std::uint8_t* p, Offset blocks) noexcept {
        Offset zeros = 0;
        for (Offset b = 0; b < blocks; ++b, p += lanes) zeros += platform::count_bits(zero_width(load(p)));
        return zeros;
    }
    static inline Offset ascii_run(const std::uint8_t* p, Offset blocks, Offset& taken) noexcept {
        Offset zeros = 0, b = 0;
        for (; b < blocks; ++b) {
            const V x = load(p + b * lanes);
            if (x & high) break;
            zeros += platform::count_bits(zero_width(x));
        }
        taken = b;
        return zeros;
    }
};

#include "kernels/byte_walks.inc"

inline Offset width(const std::uint16_t* p, Offset n) noexcept { return scalar::width(p, n); }
inline Offset width(const std::uint32_t* p, Offset n) noexcept { return scalar::width(p, n); }
inline ColumnPos search(const std::uint16_t* p, Offset n, std::int32_t pref_col) noexcept {
    return scalar::search(p, n, pref_col);
}
inline Offset beyond_bmp(const std::uint32_t* p, Offset n) noexcept { return scalar::beyond_bmp(p, n); }
inline Offset utf16_width(const std::uint32_t* p, Offset n) noexcept { return scalar::utf16_width(p, n); }
inline ColumnPos search(const std::uint32_t* p, Offset n, std::int32_t pref_col) noexcept {
    return scalar::search(p, n, pref_col);
}

}  // namespace termcols::kernels::words
