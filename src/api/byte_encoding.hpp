// How a bytes text is read: the three byte-encoding modes, their names as callers
// write them, and the one dispatch on a mode. It needs nothing below it, so that the
// module's setting and the command can name a mode without the text routines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/portability.hpp"

namespace termcols {

enum class ByteEncoding : std::uint8_t {
    utf8,
    double_byte,  // double-byte text, one column per byte
    narrow,       // one byte per character and column
};

namespace api {

// The names callers give the modes; "wide" is the double-byte mode's, as it always was.
struct ByteEncodingName {
    ByteEncoding mode;
    std::string_view name;
};
inline constexpr ByteEncodingName byte_encoding_names[] = {
    {ByteEncoding::utf8, "utf8"},
    {ByteEncoding::double_byte, "wide"},
    {ByteEncoding::narrow, "narrow"},
};

constexpr std::optional<ByteEncoding> parse_byte_encoding(std::string_view name) noexcept {
    for (const ByteEncodingName& e : byte_encoding_names)
        if (e.name == name) return e.mode;
    return std::nullopt;
}

// Null for a value that is no mode.
constexpr const char* byte_encoding_name(ByteEncoding mode) noexcept {
    for (const ByteEncodingName& e : byte_encoding_names)
        if (e.mode == mode) return e.name.data();
    return nullptr;
}

// Calls the one of the three that reads text in mode `mode`.
template <class Utf8, class DoubleByte, class Narrow>
TERMCOLS_FORCE_INLINE constexpr decltype(auto) by_encoding(ByteEncoding mode, Utf8&& utf8, DoubleByte&& double_byte,
                                                           Narrow&& narrow) {
    switch (mode) {
    case ByteEncoding::utf8:
        break;
    case ByteEncoding::double_byte:
        return double_byte();
    case ByteEncoding::narrow:
        return narrow();
    }
    return utf8();
}

}  // namespace api
}  // namespace termcols
