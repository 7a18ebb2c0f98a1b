// Names and values in messages, quoted as coreutils quotes them (its shell-escape
// style), so that a message can be pasted back into a shell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/types.hpp"
#include "command/checked_calls.hpp"

namespace termcols::command {

namespace detail {

// The length of the printable character at i, or 0 for a byte to escape: a control
// (C0, DEL, C1), and each byte of what is no well-formed UTF-8 character of Unicode
// (malformed or overlong forms, an encoded surrogate, a code point past U+10FFFF).
inline Offset printable_at(const std::uint8_t* bytes, Offset length, Offset i) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) return b >= 0x20 && b != 0x7F ? 1 : 0;
    const checked::Utf8Char c = checked::utf8_char_at(BytesView{bytes, length}, i);
    const bool malformed = c.end == i + 1;  // no byte at or above 0x80 is a character alone
    const bool surrogate = c.ord >= 0xD800 && c.ord <= 0xDFFF;
    const bool control = c.ord >= 0x80 && c.ord <= 0x9F;
    return malformed || surrogate || control || c.ord > 0x10FFFF ? 0 : c.end - i;
}

}  // namespace detail

// A name or value as it stands where a shell would read it so, else in single quotes
// with each escaped byte as $'\n' or $'\377'; "it's" in double quotes where nothing
// in it means anything there. `always` quotes every name, as coreutils quotes option
// values.
inline std::string quoted(std::string_view name, bool always = false) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<Offset>(name.size());
    constexpr std::string_view shell_special = " !\"$&'()*:;<=>?[\\^`|";
    constexpr std::string_view double_quote_unsafe = "!\"$&()*;<=>?[\\^`|";
    bool needs_quotes = always || name.empty() || name[0] == '#' || name[0] == '~';
    bool escapes = false, single_quote = false, double_quotes_do = true;
    for (Offset i = 0; i < length;) {
        const Offset n = detail::printable_at(bytes, length, i);
        if (n == 0) {
            escapes = needs_quotes = true;
            i += 1;
            continue;
        }
        if (n == 1) {
            const char c = name[static_cast<std::size_t>(i)];
            if (shell_special.find(c) != std::string_view::npos) needs_quotes = true;
            if (double_quote_unsafe.find(c) != std::string_view::npos) double_quotes_do = false;
            if (c == '\'') single_quote = true;
        }
        i += n;
    }
    if (!needs_quotes) return std::string(name);
    if (single_quote && !escapes && double_quotes_do) return "\"" + std::string(name) + "\"";

    std::string q = "'";
    bool in_escape = false;
    for (Offset i = 0; i < length;) {
        const Offset n = detail::printable_at(bytes, length, i);
        if (n == 0) {
            if (!in_escape) q += "'$'";
            in_escape = true;
            const std::uint8_t b = bytes[i];
            constexpr std::string_view letters = "abtnvfr";  // \a (7) to \r (13)
            if (b >= 7 && b <= 13) {
                q += '\\';
                q += letters[b - 7];
            } else {
                const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                                      static_cast<char>('0' + (b & 7))};
                q.append(octal, 4);
            }
            i += 1;
            continue;
        }
        if (in_escape) q += "''";
        in_escape = false;
        if (name[static_cast<std::size_t>(i)] == '\'') {
            q += "'\\''";
        } else {
            q.append(name.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n)));
        }
        i += n;
    }
    q += '\'';
    return q;
}

}  // namespace termcols::command
