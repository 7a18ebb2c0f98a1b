// Text arguments and results: telling a str from bytes by the type's flags, reaching
// either in place, and building a checked entry's answer or its fault.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "api/checked.hpp"
#include "api/functions.hpp"
#include "text/units.hpp"

namespace termcols::module {

enum class TextKind { str, bytes, neither };

struct TextArg {
    TextKind kind = TextKind::neither;
    StrView str{};
    api::Bytes bytes{};
};

// A str is read from its own storage, never through a cached copy; its units stay
// put while the caller holds it, as str and bytes objects never change. Returns
// false with an exception set only when a legacy str cannot be readied.
inline bool str_of(PyObject* text, StrView& view) {
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(text) < 0) return false;
#endif
    const int kind = PyUnicode_KIND(text);
    view = {PyUnicode_DATA(text), PyUnicode_GET_LENGTH(text),
            kind == PyUnicode_1BYTE_KIND   ? Kind::ucs1
            : kind == PyUnicode_2BYTE_KIND ? Kind::ucs2
                                           : Kind::ucs4,
            PyUnicode_IS_ASCII(text) != 0};
    return true;
}

inline api::Bytes bytes_in_place(PyObject* text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(text)), PyBytes_GET_SIZE(text)};
}

// The str test comes first, by the type's flags, so str and bytes subclasses are
// read as their base types and a bytearray is neither.
inline bool classify_text(PyObject* text, TextArg& arg) {
    if (PyUnicode_Check(text)) {
        arg.kind = TextKind::str;
        return str_of(text, arg.str);
    }
    if (PyBytes_Check(text)) {
        arg.kind = TextKind::bytes;
        arg.bytes = bytes_in_place(text);
    } else {
        arg.kind = TextKind::neither;
    }
    return true;
}

// The interpreter's bytes accessor, with its own TypeError for anything but bytes.
inline bool bytes_of(PyObject* text, api::Bytes& view) {
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(text, &data, &view.count) < 0) return false;
    view.data = reinterpret_cast<const std::uint8_t*>(data);
    return true;
}

// Sets the exception of a failed checked entry.
template <class T>
bool report_fault(const Checked<T>& result) {
    switch (result.fault) {
    case Fault::none:
        return true;
    case Fault::outside:
        PyErr_Format(PyExc_IndexError, "%s: Argument \"%s\" is outside of string.", result.function,
                     result.argument);
        break;
    case Fault::before_line_start:
        PyErr_Format(PyExc_IndexError, "%s: Argument \"%s\" is before \"line_start\".", result.function,
                     result.argument);
        break;
    case Fault::overflow:
        PyErr_Format(PyExc_OverflowError, "%s: the result for argument \"%s\" does not fit in an offset.",
                     result.function, result.argument);
        break;
    }
    return false;
}

// The results, the same objects the value builder makes: a new int, a new 2-tuple of
// ints, or a new reference to True or False.
inline PyObject* build_pair(Py_ssize_t first, Py_ssize_t second) {
    PyObject* pair = PyTuple_New(2);
    if (pair == nullptr) return nullptr;
    PyObject* a = PyLong_FromSsize_t(first);
    PyObject* b = a ? PyLong_FromSsize_t(second) : nullptr;
    if (b == nullptr) {
        Py_XDECREF(a);
        Py_DECREF(pair);
        return nullptr;
    }
    PyTuple_SET_ITEM(pair, 0, a);
    PyTuple_SET_ITEM(pair, 1, b);
    return pair;
}

inline PyObject* build(const Checked<Offset>& r) { return report_fault(r) ? PyLong_FromSsize_t(r.value) : nullptr; }
inline PyObject* build(const Checked<int>& r) { return report_fault(r) ? PyLong_FromLong(r.value) : nullptr; }
inline PyObject* build(const Checked<Decoded>& r) {
    return report_fault(r) ? build_pair(r.value.ord, r.value.next) : nullptr;
}
inline PyObject* build(const Checked<ColumnPos>& r) {
    return report_fault(r) ? build_pair(r.value.pos, r.value.col) : nullptr;
}
inline PyObject* build(const Checked<bool>& r) {
    if (!report_fault(r)) return nullptr;
    PyObject* answer = r.value ? Py_True : Py_False;
    Py_INCREF(answer);
    return answer;
}

}  // namespace termcols::module
