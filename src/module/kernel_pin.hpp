// The module's refusal of a kernel pin that cannot be honoured: a Py_mod_exec slot
// that fails the import with ImportError, and the same refusal from every call that
// may walk a text, for a module object that holds its functions all the same (made
// by importlib's two steps without the exec step, or kept after the ImportError).
#pragma once

#include <Python.h>

#include "base/portability.hpp"
#include "kernels/dispatch.hpp"

namespace termcols::module {

TERMCOLS_COLD inline int refuse_unusable_kernel(PyObject*) {
    const char* error = kernels::pin_error();
    if (*error == '\0') return 0;
    PyErr_SetString(PyExc_ImportError, error);
    return -1;
}

// Whether the walks may run, or false with the import's ImportError set: without a
// kernel, active_kernel() would end the process.
TERMCOLS_FORCE_INLINE bool kernel_ready() {
    if (kernels::kernel_chosen()) [[likely]]
        return true;
    return refuse_unusable_kernel(nullptr) == 0;
}

}  // namespace termcols::module
