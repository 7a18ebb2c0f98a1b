// Lenient UTF-8 decoding of one character, forwards and backwards; callers keep the
// offsets inside the text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.hpp"

namespace termcols {

// Ordinal of every malformed sequence ('?'); the decoder then moves on by one byte.
inline constexpr Offset replacement_ordinal = 63;

struct Decoded {
    Offset ord;
    Offset next;  // just past the character
};

// A character found from its last byte.
struct DecodedBefore {
    Offset ord;
    Offset before;  // just before its lead byte
};

constexpr bool is_continuation(std::uint8_t byte) noexcept { return (byte & 0xC0) == 0x80; }

// Decodes the character at pos, 0 <= pos < length. The length test of each form comes
// before any test of its bytes, so a sequence cut short by the end of the text is
// rejected without reading past it.
constexpr Decoded decode_utf8(const std::uint8_t* text, Offset length, Offset pos) noexcept {
    const Decoded malformed{replacement_ordinal, pos + 1};
    const std::uint32_t b0 = text[pos];
    if (b0 < 0x80) return {static_cast<Offset>(b0), pos + 1};

    const Offset remaining = length - pos;
    if (remaining < 2) return malformed;
    if ((b0 & 0xE0) == 0xC0) {
        const std::uint8_t b1 = text[pos + 1];
        if (!is_continuation(b1)) return malformed;
        const std::uint32_t ord = (b0 & 0x1F) << 6 | (b1 & 0x3Fu);
        if (ord < 0x80) return malformed;
        return {static_cast<Offset>(ord), pos + 2};
    }

    if (remaining < 3) return malformed;
    if ((b0 & 0xF0) == 0xE0) {
        const std::uint8_t b1 = text[pos + 1];
        if (!is_continuation(b1)) return malformed;
        const std::uint8_t b2 = text[pos + 2];
        if (!is_continuation(b2)) return malformed;
        const std::uint32_t ord = (b0 & 0x0F) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
        if (ord < 0x800) return malformed;
        return {static_cast<Offset>(ord), pos + 3};
    }

    if (remaining < 4) return malformed;
    if ((b0 & 0xF8) != 0xF0) return malformed;
    const std::uint8_t b1 = text[pos + 1];
    if (!is_continuation(b1)) return malformed;
    const std::uint8_t b2 = text[pos + 2];
    if (!is_continuation(b2)) return malformed;
    const std::uint8_t b3 = text[pos + 3];
    if (!is_continuation(b3)) return malformed;
    const std::uint32_t ord = (b0 & 0x07) << 18 | (b1 & 0x3Fu) << 12 | (b2 & 0x3Fu) << 6 | (b3 & 0x3Fu);
    if (ord < 0x10000) return malformed;
    return {static_cast<Offset>(ord), pos + 4};
}

// From pos, taken to be the last byte of a character (pos < length), finds the nearest
// lead byte at or below pos and decodes forwards from it. Leaves result as the caller
// preset it when pos is negative or only continuation bytes lie down to offset 0.
constexpr void decode_utf8_right(const std::uint8_t* text, Offset length, Offset pos, DecodedBefore& result) noexcept {
    for (Offset i = pos; i >= 0; --i) {
        if (!is_continuation(text[i])) {
            result = {decode_utf8(text, length, i).ord, i - 1};
            return;
        }
    }
}

}  // namespace termcols
