// The module's refusal to load where the kernel pin cannot be honoured: a
// Py_mod_exec slot that raises ImportError with the kernels layer's message.
// Includes Python.h and kernels/dispatch.hpp.
#pragma once

#include <Python.h>

#include "kernels/dispatch.hpp"

namespace termcols::module {

inline int refuse_unusable_kernel(PyObject*) {
    const char* error = kernels::pin_error();
    if (*error == '\0') return 0;
    PyErr_SetString(PyExc_ImportError, error);
    return -1;
}

}  // namespace termcols::module
