// The termcols module: one wrapper per function (convert the arguments, call the
// checked entry, build the result), the method table and the module definition.
// Only PyInit_termcols is exported.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "api/functions.hpp"
#include "module/args.hpp"
#include "module/byte_encoding.hpp"
#include "module/docstrings.hpp"
#include "module/text_arg.hpp"

namespace termcols::module {
namespace {

using Vector = PyObject* const*;

constexpr char neither_text[] = "Neither unicode nor string.";
constexpr char is_wide_char_not_text[] = "is_wide_char: Argument \"text\" is not a string.";

// "i", not "l": a signed 32-bit ordinal wherever long is wider, so widths never
// depend on the platform.
PyObject* get_width(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    IntArg ord;
    if (!convert(args, nargs, kwnames, "get_width", "i", ord)) return nullptr;
    return PyLong_FromLong(api::get_width(ord.value));
}

template <auto decode>
PyObject* decode_char(Vector args, Py_ssize_t nargs, PyObject* kwnames, const char* function) {
    ObjectArg text;
    OffsetArg pos;
    api::Bytes bytes{};
    Held held;
    if (!convert(args, nargs, kwnames, function, "On", text, pos) || !bytes_of(text.value, bytes, held)) return nullptr;
    return build(decode(bytes, pos.value));
}

PyObject* decode_one(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    return decode_char<api::decode_one>(args, nargs, kwnames, "decode_one");
}

PyObject* decode_one_right(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    return decode_char<api::decode_one_right>(args, nargs, kwnames, "decode_one_right");
}

// Only a str (read as its UTF-8 encoding) or bytes: a buffer lent by any other
// object could be released or resized while an offset is still being converted.
// What the "s#" conversion refuses keeps its message; what it would accept is
// refused in its words, before any buffer is taken.
PyObject* within_double_byte(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    if (refuse_keywords(kwnames, "within_double_byte")) return nullptr;
    OffsetArg line_start, pos;
    api::Bytes bytes{};
    Held held;
#if defined(PYPY_VERSION)
    // A str subclass through its exact copy, as everywhere else (see readable()).
    PyObject* exact_args[3];
    if (nargs == 3 && PyUnicode_Check(args[0]) && !PyUnicode_CheckExact(args[0])) {
        exact_args[0] = readable(args[0], &PyUnicode_Type, held);
        if (exact_args[0] == nullptr) return nullptr;
        exact_args[1] = args[1];
        exact_args[2] = args[2];
        args = exact_args;
    }
#endif
    PyObject* const text = nargs == 3 ? args[0] : nullptr;
    if (text != nullptr && PyBytes_Check(text)) {
        // Bytes convert without side effects, so the offsets after them keep their order.
        ObjectArg unused;
        if (!line_start.take(args[1]) || !pos.take(args[2]))
            if (!parse_with_format(args, nargs, "Onn", &unused.value, &line_start.value, &pos.value)) return nullptr;
        if (!bytes_in_place(text, bytes, held)) return nullptr;
    } else if (text != nullptr && PyUnicode_Check(text) && line_start.take(args[1]) && pos.take(args[2])) {
        const char* data = PyUnicode_AsUTF8AndSize(text, &bytes.count);
        if (data == nullptr) return nullptr;
        bytes.data = reinterpret_cast<const std::uint8_t*>(data);
    } else if (text != nullptr && !PyUnicode_Check(text) && PyObject_CheckBuffer(text)) {
        PyErr_Format(PyExc_TypeError, "argument 1 must be read-only bytes-like object, not %.50s",
                     Py_TYPE(text)->tp_name);
        return nullptr;
    } else {
        // A str with other offsets, a wrong count or an object without a buffer: the
        // parser's own conversions and messages.
        const char* data = nullptr;
        if (!parse_with_format(args, nargs, "s#nn", &data, &bytes.count, &line_start.value, &pos.value)) return nullptr;
        bytes.data = reinterpret_cast<const std::uint8_t*>(data);
    }
    return build(api::within_double_byte(bytes, line_start.value, pos.value));
}

PyObject* is_wide_char(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    ObjectArg text;
    OffsetArg offs;
    TextArg arg;
    if (!convert(args, nargs, kwnames, "is_wide_char", "On", text, offs) || !classify_text(text.value, arg))
        return nullptr;
    switch (arg.kind) {
    case TextKind::str:
        return build(api::is_wide_char(arg.str, offs.value));
    case TextKind::bytes:
        return build(api::is_wide_char(arg.bytes, offs.value, current_byte_encoding()));
    case TextKind::neither:
        break;
    }
    PyErr_SetString(PyExc_TypeError, is_wide_char_not_text);
    return nullptr;
}

// A str is stepped one unit without reading it; anything else goes to the bytes
// accessor, which refuses what is not bytes.
template <auto step>
PyObject* move_char(Vector args, Py_ssize_t nargs, PyObject* kwnames, const char* function) {
    ObjectArg text;
    OffsetArg start_offs, end_offs;
    if (!convert(args, nargs, kwnames, function, "Onn", text, start_offs, end_offs)) return nullptr;
    if (PyUnicode_Check(text.value)) return build(step(api::UnreadStr{}, start_offs.value, end_offs.value));
    api::Bytes bytes{};
    Held held;
    if (!bytes_of(text.value, bytes, held)) return nullptr;
    return build(step(bytes, start_offs.value, end_offs.value, current_byte_encoding()));
}

// Both overloads of a stepping entry, as one callable.
#define TERMCOLS_OVERLOADS(f) [](auto&&... a) noexcept { return f(a...); }

PyObject* move_prev_char(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    return move_char<TERMCOLS_OVERLOADS(api::move_prev_char)>(args, nargs, kwnames, "move_prev_char");
}

PyObject* move_next_char(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    return move_char<TERMCOLS_OVERLOADS(api::move_next_char)>(args, nargs, kwnames, "move_next_char");
}

#undef TERMCOLS_OVERLOADS

PyObject* calc_width(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    ObjectArg text;
    IntArg start_offs, end_offs;
    TextArg arg;
    if (!convert(args, nargs, kwnames, "calc_width", "O|ii", text, start_offs, end_offs) ||
        !classify_text(text.value, arg))
        return nullptr;
    switch (arg.kind) {
    case TextKind::str:
        return build(api::calc_width(arg.str, start_offs.value, end_offs.value));
    case TextKind::bytes:
        return build(api::calc_width(arg.bytes, start_offs.value, end_offs.value, current_byte_encoding()));
    case TextKind::neither:
        break;
    }
    PyErr_SetString(PyExc_TypeError, neither_text);
    return nullptr;
}

PyObject* calc_text_pos(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    ObjectArg text;
    OffsetArg start_offs, end_offs;
    IntArg pref_col;
    TextArg arg;
    if (!convert(args, nargs, kwnames, "calc_text_pos", "Onni", text, start_offs, end_offs, pref_col) ||
        !classify_text(text.value, arg))
        return nullptr;
    switch (arg.kind) {
    case TextKind::str:
        return build(api::calc_text_pos(arg.str, start_offs.value, end_offs.value, pref_col.value));
    case TextKind::bytes:
        return build(
            api::calc_text_pos(arg.bytes, start_offs.value, end_offs.value, pref_col.value, current_byte_encoding()));
    case TextKind::neither:
        break;
    }
    PyErr_SetString(PyExc_TypeError, neither_text);
    return nullptr;
}

// The interpreter's vector calling convention, with the keyword check our own.
template <class F>
PyCFunction vector_call(F f) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}
constexpr int vector_flags = METH_FASTCALL | METH_KEYWORDS;

PyMethodDef termcols_methods[] = {
    {"get_byte_encoding", vector_call(get_byte_encoding), vector_flags, doc::get_byte_encoding},
    {"set_byte_encoding", vector_call(set_byte_encoding), vector_flags, doc::set_byte_encoding},
    {"get_width", vector_call(get_width), vector_flags, doc::get_width},
    {"decode_one", vector_call(decode_one), vector_flags, doc::decode_one},
    {"decode_one_right", vector_call(decode_one_right), vector_flags, doc::decode_one_right},
    {"within_double_byte", vector_call(within_double_byte), vector_flags, doc::within_double_byte},
    {"is_wide_char", vector_call(is_wide_char), vector_flags, doc::is_wide_char},
    {"move_prev_char", vector_call(move_prev_char), vector_flags, doc::move_prev_char},
    {"move_next_char", vector_call(move_next_char), vector_flags, doc::move_next_char},
    {"calc_width", vector_call(calc_width), vector_flags, doc::calc_width},
    {"calc_text_pos", vector_call(calc_text_pos), vector_flags, doc::calc_text_pos},
    {nullptr, nullptr, 0, nullptr},
};

// No Python object outlives a call and the only state is the process-wide mode, an
// atomic: the module needs neither the GIL nor an interpreter of its own.
#if defined(PYPY_VERSION)
// PyPy gives a module made without a documentation string the module type's own.
int clear_doc(PyObject* module) { return PyObject_SetAttrString(module, "__doc__", Py_None); }
#endif

PyModuleDef_Slot termcols_slots[] = {
#if defined(PYPY_VERSION)
    {Py_mod_exec, reinterpret_cast<void*>(clear_doc)},
#endif
#if PY_VERSION_HEX >= 0x030C0000 && !defined(PYPY_VERSION)
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
#endif
#if PY_VERSION_HEX >= 0x030D0000 && !defined(PYPY_VERSION)
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

PyModuleDef termcols_module = {
    PyModuleDef_HEAD_INIT,  // m_base
    "termcols",             // m_name
    nullptr,                // m_doc: the module has no documentation string
    0,                      // m_size: no per-interpreter state; the mode belongs to the process
    termcols_methods,       // m_methods
    termcols_slots,         // m_slots: multi-phase initialisation
    nullptr,                // m_traverse
    nullptr,                // m_clear
    nullptr,                // m_free: nothing to release
};

}  // namespace
}  // namespace termcols::module

PyMODINIT_FUNC PyInit_termcols() { return PyModuleDef_Init(&termcols::module::termcols_module); }
