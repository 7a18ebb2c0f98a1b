// The process-wide byte-encoding mode; its two functions' wrappers are declared with
// the others (declarations.hpp).
#pragma once

#include <atomic>

#include "api/byte_encoding.hpp"

namespace termcols::module {

// The mode: one value of the process, not set by initialisation, so a re-import never
// resets it. Atomic, since calls run without the GIL on a free-threaded interpreter;
// the mode orders nothing else, so relaxed loads and stores are enough for every call
// to see one whole value.
inline std::atomic<ByteEncoding> byte_encoding{ByteEncoding::utf8};
static_assert(std::atomic<ByteEncoding>::is_always_lock_free);

// Read once per call by every routine that reads bytes, so one call sees one mode.
inline ByteEncoding current_byte_encoding() noexcept { return byte_encoding.load(std::memory_order_relaxed); }

}  // namespace termcols::module
