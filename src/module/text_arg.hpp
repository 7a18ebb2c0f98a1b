// Argument conventions shared by the wrappers: telling a str from bytes by the type's
// flags, reaching either in place, and turning a core routine's fault into an exception.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "chars/checked.hpp"
#include "text/units.hpp"

namespace termcols::module {

struct BytesView {
    const std::uint8_t* data;
    Py_ssize_t count;
};

enum class TextKind { str, bytes, neither };

struct TextArg {
    TextKind kind = TextKind::neither;
    StrView str{};
    BytesView bytes{};
};

// The str test comes first, by the type's flags, so str and bytes subclasses are read
// as their base types and a bytearray is neither. A str is read from its own storage,
// never through a cached copy. Returns false with an exception set only when a legacy
// str cannot be readied.
inline bool classify_text(PyObject* text, TextArg& arg) {
    if (PyUnicode_Check(text)) {
#if PY_VERSION_HEX < 0x030C0000
        if (PyUnicode_READY(text) < 0) return false;
#endif
        const int kind = PyUnicode_KIND(text);
        arg.kind = TextKind::str;
        arg.str = {PyUnicode_DATA(text), PyUnicode_GET_LENGTH(text),
                   kind == PyUnicode_1BYTE_KIND   ? Kind::ucs1
                   : kind == PyUnicode_2BYTE_KIND ? Kind::ucs2
                                                  : Kind::ucs4,
                   PyUnicode_IS_ASCII(text) != 0};
    } else if (PyBytes_Check(text)) {
        arg.kind = TextKind::bytes;
        arg.bytes = {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(text)), PyBytes_GET_SIZE(text)};
    } else {
        arg.kind = TextKind::neither;
    }
    return true;
}

// The interpreter's bytes accessor, with its own TypeError for anything but bytes.
inline bool bytes_of(PyObject* text, BytesView& view) {
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(text, &data, &view.count) < 0) return false;
    view.data = reinterpret_cast<const std::uint8_t*>(data);
    return true;
}

// Sets the exception for a failed core routine; function is the Python-level name.
template <class T>
bool report_fault(const Checked<T>& result, const char* function) {
    switch (result.fault) {
    case Fault::none:
        return true;
    case Fault::outside:
        PyErr_Format(PyExc_IndexError, "%s: Argument \"%s\" is outside of string.", function, result.argument);
        break;
    case Fault::before_line_start:
        PyErr_Format(PyExc_IndexError, "%s: Argument \"%s\" is before \"line_start\".", function, result.argument);
        break;
    case Fault::overflow:
        PyErr_Format(PyExc_OverflowError, "%s: the result for argument \"%s\" does not fit in an offset.",
                     function, result.argument);
        break;
    }
    return false;
}

}  // namespace termcols::module
