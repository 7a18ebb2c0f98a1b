// Text arguments and results: telling a str from bytes by the type's flags, reaching
// either in place (or a private copy of what only lends a buffer), and building a
// checked entry's answer or its fault.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <cstdint>

#include "api/checked.hpp"
#include "api/functions.hpp"
#include "base/portability.hpp"
#include "base/types.hpp"
#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "module/args.hpp"
#include "module/encoding_setting.hpp"
#include "module/kernel_pin.hpp"
#include "text/units.hpp"

namespace termcols::module {

// --- what a text is ----------------------------------------------------------

enum class TextKind { str, bytes, neither };

// The one classification of a text argument. The str test comes first, by the type's
// flags, so str and bytes subclasses are read as their base types and a bytearray is
// neither.
TERMCOLS_FORCE_INLINE TextKind text_kind(PyObject* text) noexcept {
    if (PyUnicode_Check(text)) return TextKind::str;
    if (PyBytes_Check(text)) return TextKind::bytes;
    return TextKind::neither;
}

// A reference the call must release: PyPy's exact copy of a subclass, or the private
// copy of bytes that an object only lent.
struct Held {
    PyObject* object = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Py_XDECREF(object); }
};

// What a str or bytes read in place may need held: only PyPy's exact copy of a
// subclass; CPython reads every one in place and holds nothing.
#if defined(PYPY_VERSION)
using CopyHeld = Held;
#else
struct CopyHeld {};
#endif

// --- PyPy --------------------------------------------------------------------

// PyPy reports the length of a str or bytes subclass that overrides __len__ from the
// override, not from its storage, so such a text is read through an exact copy made
// by the base type's own slicing, which no subclass method can change. Returns the
// object to read, or null with an exception set.
TERMCOLS_FORCE_INLINE PyObject* readable(PyObject* text, [[maybe_unused]] PyTypeObject* base,
                                         [[maybe_unused]] CopyHeld& held) {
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

// The interpreter's bytes accessor, with its own TypeError for anything but bytes.
// PyPy's asks a str subclass for its length first, which may run its code or raise;
// its message is CPython's, given here without that.
TERMCOLS_COLD inline bool bytes_by_accessor(PyObject* text, BytesView& view) {
#if defined(PYPY_VERSION)
    PyErr_Format(PyExc_TypeError, "expected bytes, %.200s found", Py_TYPE(text)->tp_name);
    (void)view;
    return false;
#else
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(text, &data, &view.length) < 0) return false;
    view.data = reinterpret_cast<const std::uint8_t*>(data);
    return true;
#endif
}

// --- reading a text ------------------------------------------------------------

// A str is read from its own storage, never through a cached copy; its units stay
// put while the caller holds it, as str and bytes objects never change, with or
// without the GIL. Returns false with an exception set only when a legacy str
// cannot be readied or PyPy's copy cannot be made.
TERMCOLS_FORCE_INLINE bool str_of(PyObject* text, StrView& view, CopyHeld& held) {
    text = readable(text, &PyUnicode_Type, held);
    if (text == nullptr) return false;
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(text) < 0) return false;
#endif
    const int kind = PyUnicode_KIND(text);
    view = {PyUnicode_DATA(text), PyUnicode_GET_LENGTH(text),
            kind == PyUnicode_1BYTE_KIND   ? StrKind::ucs1
            : kind == PyUnicode_2BYTE_KIND ? StrKind::ucs2
                                           : StrKind::ucs4};
    return true;
}

// Requires an exact bytes object.
TERMCOLS_FORCE_INLINE BytesView exact_bytes(PyObject* text) {
    return {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(text)), PyBytes_GET_SIZE(text)};
}

// Requires a bytes object (or subclass).
TERMCOLS_FORCE_INLINE bool bytes_in_place(PyObject* text, BytesView& view, CopyHeld& held) {
    text = readable(text, &PyBytes_Type, held);
    if (text == nullptr) return false;
    view = exact_bytes(text);
    return true;
}

// A str's UTF-8 encoding, cached in the str, as the "s#" conversion gives it.
inline bool utf8_of(PyObject* text, BytesView& view, CopyHeld& held) {
    text = readable(text, &PyUnicode_Type, held);
    if (text == nullptr) return false;
    const char* data = PyUnicode_AsUTF8AndSize(text, &view.length);
    if (data == nullptr) return false;
    view.data = reinterpret_cast<const std::uint8_t*>(data);
    return true;
}

// What the "s#" conversion accepts besides str and bytes: an object that lends a
// buffer it need not be told of the end of (a ctypes array, a class with __buffer__).
// The buffer is copied while it is held, since its owner may free or resize it at
// any time after, an offset's __index__ included. Everything else is refused by the
// conversion itself, in its words, before a buffer is taken.
TERMCOLS_COLD inline bool lent_bytes(PyObject* text, BytesView& view, Held& held) {
    const PyBufferProcs* procs = Py_TYPE(text)->tp_as_buffer;
    if (procs != nullptr && procs->bf_getbuffer != nullptr && procs->bf_releasebuffer == nullptr) {
        Py_buffer lent;
        if (PyObject_GetBuffer(text, &lent, PyBUF_SIMPLE) != 0) return false;  // its own exception, as the parser's
        if (!PyBuffer_IsContiguous(&lent, 'C')) {
            PyBuffer_Release(&lent);
            PyErr_Format(PyExc_TypeError, "argument 1 must be contiguous buffer, not %.50s", Py_TYPE(text)->tp_name);
            return false;
        }
        held.object = PyBytes_FromStringAndSize(static_cast<const char*>(lent.buf), lent.len);
        PyBuffer_Release(&lent);
        if (held.object == nullptr) return false;
        view = exact_bytes(held.object);
        return true;
    }
    // Refused by the conversion, which sets its exception; accepted only where it knows
    // more than the buffer procedures show (PyPy), and then copied at once.
    const char* data = nullptr;
    if (!parse_with_format(&text, 1, "s#", &data, &view.length)) return false;
    held.object = PyBytes_FromStringAndSize(data, view.length);
    if (held.object == nullptr) return false;
    view = exact_bytes(held.object);
    return true;
}

// --- results -----------------------------------------------------------------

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
    if (result.fault == Fault::none) [[likely]]
        return true;
    return raise_fault(result.fault, result.function, result.argument);
}

#if PY_VERSION_HEX >= 0x030C0000 && !defined(PYPY_VERSION)
// The interpreter's own ints 0..255, the objects its constructor answers for them:
// since 3.12 they are immortal and shared by every interpreter of the process, so an
// answer among them costs a load where the constructor costs a call. Taken by the
// module's init function, which runs before any module object exists (each is made
// from the definition it returns), so that a module made without its exec step
// (importlib's two steps) has them too.
inline constexpr std::size_t small_int_count = 256;
inline PyObject* small_ints[small_int_count];

inline void take_small_ints() {
    // Once per process, every later init (another interpreter's) waiting for it.
    [[maybe_unused]] static const bool taken = [] {
        for (std::size_t i = 0; i < small_int_count; ++i) small_ints[i] = PyLong_FromSize_t(i);
        return true;
    }();
}
#endif

// A new int, the very object PyLong_FromSsize_t gives.
TERMCOLS_FORCE_INLINE PyObject* new_int(Py_ssize_t value) {
#if PY_VERSION_HEX >= 0x030C0000 && !defined(PYPY_VERSION)
    // Immortal: a reference to one is neither counted nor released.
    if (static_cast<std::size_t>(value) < small_int_count) [[likely]]
        return small_ints[value];
#endif
    return PyLong_FromSsize_t(value);
}

// The results, the same objects the value builder makes: a new int, a new 2-tuple of
// ints, or a new reference to True or False. One overload per kind of answer, so
// that none depends on which integer type Offset is.
TERMCOLS_FORCE_INLINE PyObject* build_pair(Py_ssize_t first, Py_ssize_t second) {
    PyObject* pair = PyTuple_New(2);
    if (pair == nullptr) [[unlikely]]
        return nullptr;
    PyObject* a = new_int(first);
    PyObject* b = a ? new_int(second) : nullptr;
    if (b == nullptr) [[unlikely]] {
        Py_XDECREF(a);
        Py_DECREF(pair);
        return nullptr;
    }
    PyTuple_SET_ITEM(pair, 0, a);
    PyTuple_SET_ITEM(pair, 1, b);
    return pair;
}

TERMCOLS_FORCE_INLINE PyObject* build(const Checked<Offset>& r) { return report_fault(r) ? new_int(r.value) : nullptr; }
TERMCOLS_FORCE_INLINE PyObject* build(const Checked<DoubleByteClass>& r) {
    return report_fault(r) ? new_int(static_cast<Py_ssize_t>(r.value)) : nullptr;
}
TERMCOLS_FORCE_INLINE PyObject* build(const Checked<Decoded>& r) {
    return report_fault(r) ? build_pair(r.value.ord, r.value.next) : nullptr;
}
TERMCOLS_FORCE_INLINE PyObject* build(const Checked<DecodedBefore>& r) {
    return report_fault(r) ? build_pair(r.value.ord, r.value.before) : nullptr;
}
TERMCOLS_FORCE_INLINE PyObject* build(const Checked<ColumnPos>& r) {
    return report_fault(r) ? build_pair(r.value.pos, r.value.col) : nullptr;
}
TERMCOLS_FORCE_INLINE PyObject* build(const Checked<bool>& r) {
    if (!report_fault(r)) return nullptr;
    PyObject* answer = r.value ? Py_True : Py_False;
    Py_INCREF(answer);
    return answer;
}

// --- one call on a text ------------------------------------------------------

// What a text that is neither str nor bytes gets: an exception, and null.
using Refusal = PyObject* (*)(PyObject* text);

// Calls on_text with a str's view, or with bytes' view and the mode, read once, and
// builds the answer. Requires a text of one of those kinds.
template <class OnText>
TERMCOLS_FORCE_INLINE PyObject* read_text(PyObject* text, TextKind kind, OnText&& on_text) {
    CopyHeld held;
    if (kind == TextKind::str) {
        StrView view;
        if (!str_of(text, view, held)) return nullptr;
        return build(on_text(view));
    }
    BytesView view;
    if (!bytes_in_place(text, view, held)) return nullptr;
    return build(on_text(view, current_byte_encoding()));
}

// The same for any text, anything but str and bytes refused. Every text routine may
// walk the text with the kernel, so none runs where the kernel pin was refused.
template <class OnText>
TERMCOLS_FORCE_INLINE PyObject* with_text(PyObject* text, Refusal refuse, OnText&& on_text) {
    if (!kernel_ready()) [[unlikely]]
        return nullptr;
    const TextKind kind = text_kind(text);
    if (kind == TextKind::neither) return refuse(text);
    return read_text(text, kind, on_text);
}

}  // namespace termcols::module
