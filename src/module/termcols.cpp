// The termcols module: one wrapper per function (parse, call the core routine, build
// the result), the method table and the module definition. Only PyInit_termcols is
// exported.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "chars/double_byte.hpp"
#include "chars/utf8.hpp"
#include "chars/width.hpp"
#include "module/byte_encoding.hpp"
#include "module/docstrings.hpp"
#include "module/text_arg.hpp"
#include "text/column.hpp"
#include "text/stepping.hpp"
#include "text/units.hpp"
#include "text/wide_char.hpp"
#include "text/width.hpp"

namespace termcols::module {
namespace {

constexpr char neither_text[] = "Neither unicode nor string.";
constexpr char is_wide_char_not_text[] = "is_wide_char: Argument \"text\" is not a string.";

// "i", not "l": a signed 32-bit ordinal wherever long is wider, so widths never
// depend on the platform.
PyObject* get_width(PyObject*, PyObject* args) {
    int ord = 0;
    if (!PyArg_ParseTuple(args, "i", &ord)) return nullptr;
    return Py_BuildValue("i", lookup_width(ord));
}

PyObject* decode_one(PyObject*, PyObject* args) {
    PyObject* text = nullptr;
    Py_ssize_t pos = 0;
    BytesView bytes{};
    if (!PyArg_ParseTuple(args, "On", &text, &pos) || !bytes_of(text, bytes)) return nullptr;
    const auto decoded = checked_decode_utf8(bytes.data, bytes.count, pos);
    if (!report_fault(decoded, "decode_one")) return nullptr;
    return Py_BuildValue("(n, n)", decoded.value.ord, decoded.value.next);
}

PyObject* decode_one_right(PyObject*, PyObject* args) {
    PyObject* text = nullptr;
    Py_ssize_t pos = 0;
    BytesView bytes{};
    if (!PyArg_ParseTuple(args, "On", &text, &pos) || !bytes_of(text, bytes)) return nullptr;
    const auto decoded = checked_decode_utf8_right(bytes.data, bytes.count, pos);
    if (!report_fault(decoded, "decode_one_right")) return nullptr;
    return Py_BuildValue("(n, n)", decoded.value.ord, decoded.value.next);
}

PyObject* within_double_byte(PyObject*, PyObject* args) {
    const char* data = nullptr;
    Py_ssize_t count = 0, line_start = 0, pos = 0;
    if (!PyArg_ParseTuple(args, "s#nn", &data, &count, &line_start, &pos)) return nullptr;
    const auto position = checked_double_byte_position(reinterpret_cast<const std::uint8_t*>(data), count,
                                                       line_start, pos);
    // The messages name is_wide_char, as they always have: callers match on them.
    if (!report_fault(position, "is_wide_char")) return nullptr;
    return Py_BuildValue("n", static_cast<Py_ssize_t>(position.value));
}

PyObject* is_wide_char(PyObject*, PyObject* args) {
    PyObject* text = nullptr;
    Py_ssize_t offs = 0;
    TextArg arg;
    if (!PyArg_ParseTuple(args, "On", &text, &offs) || !classify_text(text, arg)) return nullptr;
    Checked<bool> wide;
    switch (arg.kind) {
    case TextKind::str:
        wide = with_units(arg.str, [&](const auto& units) { return char_is_wide(units, offs); });
        break;
    case TextKind::bytes:
        wide = char_is_wide(arg.bytes.data, arg.bytes.count, offs, current_byte_encoding());
        break;
    case TextKind::neither:
        PyErr_SetString(PyExc_TypeError, is_wide_char_not_text);
        return nullptr;
    }
    if (!report_fault(wide, "is_wide_char")) return nullptr;
    return Py_BuildValue("O", wide.value ? Py_True : Py_False);
}

// A str is stepped one unit without reading it; anything else goes to the bytes
// accessor, which refuses what is not bytes.
template <auto step_bytes, auto step_str>
PyObject* move_char(PyObject* args, const char* function) {
    PyObject* text = nullptr;
    Py_ssize_t start_offs = 0, end_offs = 0;
    if (!PyArg_ParseTuple(args, "Onn", &text, &start_offs, &end_offs)) return nullptr;
    Checked<Offset> pos;
    if (PyUnicode_Check(text)) {
        pos = step_str(start_offs, end_offs);
    } else {
        BytesView bytes{};
        if (!bytes_of(text, bytes)) return nullptr;
        pos = step_bytes(bytes.data, bytes.count, start_offs, end_offs, current_byte_encoding());
    }
    if (!report_fault(pos, function)) return nullptr;
    return Py_BuildValue("n", pos.value);
}

constexpr Checked<Offset> next_str_pos(Offset start_offs, Offset) noexcept {
    const auto pos = add_offsets(start_offs, 1);
    return pos ? Checked<Offset>{*pos} : fail<Offset>(Fault::overflow, "start_offs");
}

constexpr Checked<Offset> prev_str_pos(Offset, Offset end_offs) noexcept {
    const auto pos = subtract_offsets(end_offs, 1);
    return pos ? Checked<Offset>{*pos} : fail<Offset>(Fault::overflow, "end_offs");
}

PyObject* move_prev_char(PyObject*, PyObject* args) {
    return move_char<prev_char_pos, prev_str_pos>(args, "move_prev_char");
}

PyObject* move_next_char(PyObject*, PyObject* args) {
    return move_char<next_char_pos, next_str_pos>(args, "move_next_char");
}

// The result is built with "l" where long holds any offset, else with "n".
constexpr const char* offset_format = sizeof(long) >= sizeof(Py_ssize_t) ? "l" : "n";

PyObject* calc_width(PyObject*, PyObject* args) {
    PyObject* text = nullptr;
    int start_offs = 0, end_offs = 0;
    TextArg arg;
    if (!PyArg_ParseTuple(args, "O|ii", &text, &start_offs, &end_offs) || !classify_text(text, arg)) return nullptr;
    if (arg.kind == TextKind::neither) {
        PyErr_SetString(PyExc_TypeError, neither_text);
        return nullptr;
    }
    // The length in the text's own units (UTF-16 units in that build), so a missing,
    // 0, -1 or too large end always means the whole text.
    const Offset length = arg.kind == TextKind::str ? unit_length(arg.str) : arg.bytes.count;
    Offset end = end_offs;
    if (end == 0 || end == -1 || end > length) end = length;
    const Checked<Offset> width =
        arg.kind == TextKind::str
            ? with_units(arg.str, [&](const auto& units) { return text_width(units, start_offs, end); })
            : text_width(arg.bytes.data, arg.bytes.count, start_offs, end, current_byte_encoding());
    if (!report_fault(width, "calc_width")) return nullptr;
    return Py_BuildValue(offset_format, width.value);
}

PyObject* calc_text_pos(PyObject*, PyObject* args) {
    PyObject* text = nullptr;
    Py_ssize_t start_offs = 0, end_offs = 0;
    int pref_col = 0;
    TextArg arg;
    if (!PyArg_ParseTuple(args, "Onni", &text, &start_offs, &end_offs, &pref_col) || !classify_text(text, arg))
        return nullptr;
    Checked<ColumnPos> found;
    switch (arg.kind) {
    case TextKind::str:
        found = with_units(arg.str,
                           [&](const auto& units) { return text_pos_for_col(units, start_offs, end_offs, pref_col); });
        break;
    case TextKind::bytes:
        found = text_pos_for_col(arg.bytes.data, arg.bytes.count, start_offs, end_offs, pref_col,
                                 current_byte_encoding());
        break;
    case TextKind::neither:
        PyErr_SetString(PyExc_TypeError, neither_text);
        return nullptr;
    }
    if (!report_fault(found, "calc_text_pos")) return nullptr;
    return Py_BuildValue("(nn)", found.value.pos, found.value.col);
}

PyMethodDef termcols_methods[] = {
    {"get_byte_encoding", get_byte_encoding, METH_VARARGS, doc::get_byte_encoding},
    {"set_byte_encoding", set_byte_encoding, METH_VARARGS, doc::set_byte_encoding},
    {"get_width", get_width, METH_VARARGS, doc::get_width},
    {"decode_one", decode_one, METH_VARARGS, doc::decode_one},
    {"decode_one_right", decode_one_right, METH_VARARGS, doc::decode_one_right},
    {"within_double_byte", within_double_byte, METH_VARARGS, doc::within_double_byte},
    {"is_wide_char", is_wide_char, METH_VARARGS, doc::is_wide_char},
    {"move_prev_char", move_prev_char, METH_VARARGS, doc::move_prev_char},
    {"move_next_char", move_next_char, METH_VARARGS, doc::move_next_char},
    {"calc_width", calc_width, METH_VARARGS, doc::calc_width},
    {"calc_text_pos", calc_text_pos, METH_VARARGS, doc::calc_text_pos},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef termcols_module = {
    PyModuleDef_HEAD_INIT,  // m_base
    "termcols",             // m_name
    nullptr,                // m_doc: the module has no documentation string
    -1,                     // m_size: no per-interpreter state; the mode belongs to the process
    termcols_methods,       // m_methods
    nullptr,                // m_slots: single-phase initialisation
    nullptr,                // m_traverse
    nullptr,                // m_clear
    nullptr,                // m_free: nothing to release
};

}  // namespace
}  // namespace termcols::module

PyMODINIT_FUNC PyInit_termcols() { return PyModule_Create(&termcols::module::termcols_module); }
