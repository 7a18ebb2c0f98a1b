// The character primitives on arbitrary bytes: the width lookup against its linear
// reference, the UTF-8 decoder forwards and backwards, and the double-byte classifier,
// each also through the offset checks its wrapper calls, at in-range and arbitrary
// 64-bit offsets.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "api/functions.hpp"
#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "fuzz_common.hpp"

using namespace termcols;
using fuzz::RawOffset;

namespace {

// Independent of the decoder's test order: the form's length from the lead byte, then
// all of it must be present, continuation bytes, and not overlong.
Decoded reference_decode(const std::uint8_t* text, Offset count, Offset pos) {
    const std::uint8_t b0 = text[pos];
    const Decoded malformed{replacement_ordinal, pos + 1};
    struct Form {
        std::uint8_t mask, lead;
        int length;
        std::uint32_t smallest;
    };
    static constexpr Form forms[] = {
        {0x80, 0x00, 1, 0}, {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    for (const Form& f : forms) {
        if ((b0 & f.mask) != f.lead) continue;
        if (count - pos < f.length) return malformed;
        std::uint32_t ord = b0 & static_cast<std::uint8_t>(~f.mask);
        for (int k = 1; k < f.length; ++k) {
            if (!is_continuation(text[pos + k])) return malformed;
            ord = ord << 6 | (text[pos + k] & 0x3Fu);
        }
        if (ord < f.smallest) return malformed;
        return {static_cast<Offset>(ord), pos + f.length};
    }
    return malformed;
}

// The run of high bytes that ends at pos, counted back no further than line_start.
Offset high_run(const std::uint8_t* text, Offset line_start, Offset pos) {
    Offset n = 0;
    while (pos - n >= line_start && text[pos - n] >= 0x80) ++n;
    return n;
}

DoubleByteClass reference_class(const std::uint8_t* text, Offset line_start, Offset pos) {
    using enum DoubleByteClass;
    const std::uint8_t b = text[pos];
    if (b >= 0x80) return high_run(text, line_start, pos) % 2 == 1 ? first_half : second_half;
    if (b >= 0x40 && b <= 0x7E && pos > line_start && text[pos - 1] >= 0x81 &&
        high_run(text, line_start, pos - 1) % 2 == 1)
        return second_half;
    return not_double_byte;
}

void check_width(std::int32_t ord) {
    const int width = lookup_width(ord);
    FUZZ_CHECK(width >= 0 && width <= 2);
    FUZZ_CHECK(width == lookup_width_linear(ord));
}

void check_decode(const std::uint8_t* text, Offset count) {
    for (Offset pos = 0; pos < count; ++pos) {
        const Decoded d = decode_utf8(text, count, pos);
        FUZZ_CHECK(d.ord >= 0 && d.ord <= 0x1FFFFF);
        FUZZ_CHECK(d.next - pos >= 1 && d.next - pos <= 4 && d.next <= count);
        const Decoded r = reference_decode(text, count, pos);
        FUZZ_CHECK(d.ord == r.ord && d.next == r.next);
        check_width(static_cast<std::int32_t>(d.ord));
    }
}

void check_decode_right(const std::uint8_t* text, Offset count, Offset pos) {
    const auto checked = api::decode_one_right({text, count}, pos);
    if (pos >= count) {  // names no last byte of the text
        FUZZ_CHECK(!checked && checked.fault == Fault::outside && std::string_view(checked.argument) == "pos");
        return;
    }
    FUZZ_CHECK(checked);
    const DecodedBefore d = checked.value;
    Offset lead = pos;
    while (lead >= 0 && is_continuation(text[lead])) --lead;
    if (pos < 0 || lead < 0) {  // no lead byte: the preset answer stands
        FUZZ_CHECK(d.ord == replacement_ordinal && d.before == 0);
        return;
    }
    FUZZ_CHECK(d.before == lead - 1);
    FUZZ_CHECK(d.ord == decode_utf8(text, count, lead).ord);
}

void check_decode_checked(const std::uint8_t* text, Offset count, Offset pos) {
    const auto checked = api::decode_one({text, count}, pos);
    if (pos < 0 || pos >= count) {
        FUZZ_CHECK(!checked && checked.fault == Fault::outside && std::string_view(checked.argument) == "pos");
        return;
    }
    FUZZ_CHECK(checked && checked.value.ord == decode_utf8(text, count, pos).ord &&
               checked.value.next == decode_utf8(text, count, pos).next);
}

void check_double_byte(const std::uint8_t* text, Offset count, Offset line_start) {
    // A window from the line start is enough to see every pairing; the look-back from
    // it still reaches the line start, however long the run.
    const Offset window_end = std::min<Offset>(count, line_start + 64);
    for (Offset pos = line_start; pos < window_end; ++pos) {
        const DoubleByteClass c = double_byte_position(text, line_start, pos);
        FUZZ_CHECK(c == reference_class(text, line_start, pos));
        const auto checked = api::within_double_byte({text, count}, line_start, pos);
        FUZZ_CHECK(checked && checked.value == c);
    }
    // Seen from the offset itself, a byte is a first half exactly when it is high.
    for (Offset pos = 0; pos < count; ++pos)
        FUZZ_CHECK(double_byte_position(text, pos, pos) ==
                   (text[pos] >= 0x80 ? DoubleByteClass::first_half : DoubleByteClass::not_double_byte));
}

// The wrapper's checks in their order: line_start inside, pos inside, pos not before it.
void check_double_byte_checked(const std::uint8_t* text, Offset count, Offset line_start, Offset pos) {
    const auto checked = api::within_double_byte({text, count}, line_start, pos);
    const bool line_start_inside = 0 <= line_start && line_start < count, pos_inside = 0 <= pos && pos < count;
    if (!line_start_inside) {
        FUZZ_CHECK(checked.fault == Fault::outside && std::string_view(checked.argument) == "line_start");
    } else if (!pos_inside) {
        FUZZ_CHECK(checked.fault == Fault::outside && std::string_view(checked.argument) == "pos");
    } else if (pos < line_start) {
        FUZZ_CHECK(checked.fault == Fault::before_line_start && std::string_view(checked.argument) == "pos");
    } else {
        FUZZ_CHECK(checked && checked.value == reference_class(text, line_start, pos));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto ord = in.ConsumeIntegral<std::int32_t>();
    const RawOffset raw_line_start = RawOffset::take(in), raw_pos = RawOffset::take(in);
    // An exact-size copy: ASan sees any read one past the text's last byte.
    const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
    const std::uint8_t* text = bytes.data();
    const auto count = static_cast<Offset>(bytes.size());

    check_width(ord);
    check_decode(text, count);
    check_decode_checked(text, count, raw_pos.within(count));
    check_decode_right(text, count, raw_pos.within(count));
    if (count > 0) {
        const Offset line_start = raw_line_start.within(count - 1);
        if (line_start >= 0 && line_start < count) check_double_byte(text, count, line_start);
    }
    check_double_byte_checked(text, count, raw_line_start.within(count), raw_pos.within(count));
    return 0;
}
