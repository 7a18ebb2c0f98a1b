// The process-wide byte-encoding mode and the two functions that read and set it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <atomic>

#include "text/byte_encoding.hpp"

namespace termcols::module {

// The mode: one value of the process, not set by initialisation, so a re-import never
// resets it. Atomic, since calls run without the GIL on a free-threaded interpreter;
// the mode orders nothing else, so relaxed loads and stores are enough for every call
// to see one whole value.
inline std::atomic<ByteEncoding> byte_encoding{ENC_UTF8};
static_assert(std::atomic<ByteEncoding>::is_always_lock_free);

// Read once per call by every routine that reads bytes, so one call sees one mode.
inline ByteEncoding current_byte_encoding() noexcept { return byte_encoding.load(std::memory_order_relaxed); }

PyObject* get_byte_encoding(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* set_byte_encoding(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace termcols::module
