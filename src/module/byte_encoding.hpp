// The process-wide byte-encoding mode and the two functions that read and set it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "text/byte_encoding.hpp"

namespace termcols::module {

// Read once per call by every routine that reads bytes, so one call sees one mode.
ByteEncoding current_byte_encoding() noexcept;

PyObject* get_byte_encoding(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* set_byte_encoding(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace termcols::module
