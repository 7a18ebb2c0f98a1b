// How a bytes text is read: the three byte-encoding modes. Standard headers only.
#pragma once

#include <cstdint>

namespace termcols {

enum ByteEncoding : std::int16_t {
    ENC_UTF8 = 1,
    ENC_WIDE = 2,    // double-byte text, one column per byte
    ENC_NARROW = 3,  // one byte per character and column
};

}  // namespace termcols
