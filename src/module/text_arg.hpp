// Text arguments and results: telling a str from bytes by the type's flags, reaching
// either in place, and building a checked entry's answer or its fault.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "api/checked.hpp"
#include "api/functions.hpp"
#include "base/portability.hpp"
#include "text/units.hpp"

namespace termcols::module {

enum class TextKind { str, bytes, neither };

// A reference the call must release: PyPy's exact copy of a subclass (below). On
// CPython nothing is ever held.
struct Held {
#if defined(PYPY_VERSION)
    PyObject* object = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Py_XDECREF(object); }
#endif
};

// PyPy reports the length of a str or bytes subclass that overrides __len__ from the
// override, not from its storage, so such a text is read through an exact copy made
// by the base type's own slicing, which no subclass method can change. Returns the
// object to read, or null with an exception set.
inline PyObject* readable(PyObject* text, [[maybe_unused]] PyTypeObject* base, [[maybe_unused]] Held& held) {
#if defined(PYPY_VERSION)
    if (Py_TYPE(text) == base) return text;
    PyObject* whole = PySlice_New(nullptr, nullptr, nullptr);
    if (whole == nullptr) return nullptr;
    held.object = PyObject_CallMethod(reinterpret_cast<PyObject*>(base), "__getitem__", "OO", text, whole);
    Py_DECREF(whole);
    return held.object;
#else
    return text;
#endif
}

struct TextArg {
    TextKind kind = TextKind::neither;
    StrView str{};
    api::Bytes bytes{};
    Held held;
};

// A str is read from its own storage, never through a cached copy; its units stay
// put while the caller holds it, as str and bytes objects never change, with or
// without the GIL. Returns false with an exception set only when a legacy str
// cannot be readied or PyPy's copy cannot be made.
inline bool str_of(PyObject* text, StrView& view, Held& held) {
    text = readable(text, &PyUnicode_Type, held);
    if (text == nullptr) return false;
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

// Requires a bytes object (or subclass).
inline bool bytes_in_place(PyObject* text, api::Bytes& view, Held& held) {
    text = readable(text, &PyBytes_Type, held);
    if (text == nullptr) return false;
    view = {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(text)), PyBytes_GET_SIZE(text)};
    return true;
}

// The str test comes first, by the type's flags, so str and bytes subclasses are
// read as their base types and a bytearray is neither.
inline bool classify_text(PyObject* text, TextArg& arg) {
    if (PyUnicode_Check(text)) {
        arg.kind = TextKind::str;
        return str_of(text, arg.str, arg.held);
    }
    if (PyBytes_Check(text)) {
        arg.kind = TextKind::bytes;
        return bytes_in_place(text, arg.bytes, arg.held);
    }
    arg.kind = TextKind::neither;
    return true;
}

// The interpreter's bytes accessor, with its own TypeError for anything but bytes.
// PyPy's asks a str subclass for its length first, which may run its code or
// raise; its message is CPython's, given here without that.
TERMCOLS_COLD inline bool bytes_by_accessor(PyObject* text, api::Bytes& view) {
#if defined(PYPY_VERSION)
    PyErr_Format(PyExc_TypeError, "expected bytes, %.200s found", Py_TYPE(text)->tp_name);
    (void)view;
    return false;
#endif
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(text, &data, &view.count) < 0) return false;
    view.data = reinterpret_cast<const std::uint8_t*>(data);
    return true;
}

TERMCOLS_FORCE_INLINE bool bytes_of(PyObject* text, api::Bytes& view, Held& held) {
    if (!PyBytes_Check(text)) return bytes_by_accessor(text, view);
    return bytes_in_place(text, view, held);
}

// Sets the exception of a failed checked entry.
TERMCOLS_COLD inline bool raise_fault(Fault fault, const char* function, const char* argument) {
    switch (fault) {
    case Fault::none:
        return true;
    case Fault::outside:
        PyErr_Format(PyExc_IndexError, "%s: Argument \"%s\" is outside of string.", function, argument);
        break;
    case Fault::before_line_start:
        PyErr_Format(PyExc_IndexError, "%s: Argument \"%s\" is before \"line_start\".", function, argument);
        break;
    case Fault::overflow:
        PyErr_Format(PyExc_OverflowError, "%s: the result for argument \"%s\" does not fit in an offset.", function,
                     argument);
        break;
    }
    return false;
}

template <class T>
TERMCOLS_FORCE_INLINE bool report_fault(const Checked<T>& result) {
    return result.fault == Fault::none || raise_fault(result.fault, result.function, result.argument);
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
