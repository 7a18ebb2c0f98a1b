// Converting a call's vector of arguments. The common shapes (the right count,
// exact ints that fit, a str or bytes text) are taken directly; every other shape
// goes to the interpreter's own parser with the function's format, so that each
// conversion, warning and message is the interpreter's, in its order.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <climits>
#include <string_view>

#include "base/portability.hpp"

namespace termcols::module {

// A parser format and the number of arguments it requires (those before "|").
struct Format {
    const char* text;
    Py_ssize_t required;

    consteval Format(const char* format) : text(format), required(0) {  // NOLINT: implicit from a literal
        for (std::string_view f = format; !f.empty() && f.front() != '|'; f.remove_prefix(1))
            if (f.front() != '#') ++required;
    }
};

// The message the interpreter gives a function that takes no keywords; a plain
// fast call would prefix the module's name.
TERMCOLS_COLD inline bool keywords_refused(const char* function) {
    PyErr_Format(PyExc_TypeError, "%.200s() takes no keyword arguments", function);
    return true;
}

TERMCOLS_FORCE_INLINE bool refuse_keywords(PyObject* kwnames, const char* function) {
    return kwnames != nullptr && PyTuple_GET_SIZE(kwnames) != 0 && keywords_refused(function);
}

// The interpreter's parser over a tuple made from the vector. Pointers it stores
// ("s", "s#") point into the arguments, which the caller holds for the whole call.
template <class... Out>
TERMCOLS_COLD bool parse_with_format(PyObject* const* args, Py_ssize_t nargs, const char* format, Out*... out) {
    PyObject* tuple = PyTuple_New(nargs);
    if (tuple == nullptr) return false;
    for (Py_ssize_t i = 0; i < nargs; ++i) {
        Py_INCREF(args[i]);
        PyTuple_SET_ITEM(tuple, i, args[i]);
    }
    const int parsed = PyArg_ParseTuple(tuple, format, out...);
    Py_DECREF(tuple);
    return parsed != 0;
}

// An exact int whose value is at hand without the number protocol: nothing runs,
// nothing fails. Anything else is the parser's to convert.
TERMCOLS_FORCE_INLINE bool exact_small_int(PyObject* o, long long& value) noexcept {
    if (!PyLong_CheckExact(o)) return false;
#if PY_VERSION_HEX >= 0x030C0000 && !defined(PYPY_VERSION)
    if (!PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject*>(o))) return false;
    value = PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject*>(o));
    return true;
#else
    int overflow = 0;
    value = PyLong_AsLongLongAndOverflow(o, &overflow);
    return overflow == 0;
#endif
}

// One argument of a call: take() converts the common shape or declines, leaving the
// call to the parser, which writes value with its format code.
struct ObjectArg {  // "O"
    PyObject* value = nullptr;
    bool take(PyObject* o) noexcept {
        value = o;
        return true;
    }
};

struct OffsetArg {  // "n"
    Py_ssize_t value = 0;
    bool take(PyObject* o) noexcept {
        long long v = 0;
        if (!exact_small_int(o, v) || v < PY_SSIZE_T_MIN || v > PY_SSIZE_T_MAX) return false;
        value = static_cast<Py_ssize_t>(v);
        return true;
    }
};

struct IntArg {  // "i"
    int value = 0;
    bool take(PyObject* o) noexcept {
        long long v = 0;
        if (!exact_small_int(o, v) || v < INT_MIN || v > INT_MAX) return false;
        value = static_cast<int>(v);
        return true;
    }
};

// Converts the arguments into a..., as PyArg_ParseTuple with format would. An
// argument left out keeps the value it had.
template <class... A>
TERMCOLS_FORCE_INLINE bool convert(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, const char* function,
                                   Format format, A&... a) {
    if (refuse_keywords(kwnames, function)) return false;
    if (nargs >= format.required && nargs <= Py_ssize_t{sizeof...(A)}) {
        // The fast shapes have no side effects, so a shape found halfway can still
        // go to the parser whole.
        Py_ssize_t i = 0;
        bool fast = true;
        ((fast = fast && (i >= nargs || a.take(args[i])), ++i), ...);
        if (fast) return true;
    }
    return parse_with_format(args, nargs, format.text, &a.value...);
}

}  // namespace termcols::module
