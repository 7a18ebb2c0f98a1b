// The termcols module: one wrapper per function (convert the arguments, call the
// checked entry, build the result), the method table and the module definition, each
// from the function's row. Only PyInit_termcols is exported.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>

#include "api/functions.hpp"
#include "module/args.hpp"
#include "module/declarations.hpp"
#include "module/encoding_setting.hpp"
#include "module/kernel_pin.hpp"
#include "module/text_arg.hpp"

namespace termcols::module {
namespace {

TERMCOLS_COLD PyObject* refuse_neither_text(PyObject*) {
    PyErr_SetString(PyExc_TypeError, "Neither unicode nor string.");
    return nullptr;
}

TERMCOLS_COLD PyObject* refuse_is_wide_char_text(PyObject*) {
    PyErr_SetString(PyExc_TypeError, "is_wide_char: Argument \"text\" is not a string.");
    return nullptr;
}

// What the bytes accessor says to a text it cannot read: the steps' refusal of
// anything but str and bytes (a str is stepped one unit, unread), the decoders' of
// anything but bytes.
TERMCOLS_COLD PyObject* refuse_by_bytes_accessor(PyObject* text) {
    BytesView unused{};
    if (bytes_by_accessor(text, unused)) PyErr_SetString(PyExc_SystemError, "the bytes accessor took a non-bytes text");
    return nullptr;
}

// A call of a text and offsets, each converted with its code in the row's format:
// use(text, offsets...) gets the text's object and the offsets as Offsets.
template <Wrapper self, class Use>
TERMCOLS_FORCE_INLINE PyObject* with_args(Vector args, Py_ssize_t nargs, PyObject* kwnames, Use&& use) {
    return std::apply(
        [&](ObjectArg text, auto... offsets) -> PyObject* {
            if (!convert<self>(args, nargs, kwnames, text, offsets...)) return nullptr;
            return use(text.value, Offset{offsets.value}...);
        },
        ArgsOf<self>{});
}

// The checked entry on a str's units, or on bytes with the mode; anything else refused.
// Every shape of call, out of line: the common shape's path below reaches it by a tail
// call, so that path calls nothing before the walk and keeps no value in a register the
// walk's call must save. It takes the wrapper's own arguments first, in their registers.
template <Wrapper self, class Entry>
TERMCOLS_COLD_TAIL PyObject* on_any_text(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames, Refusal refuse,
                                         Entry entry) {
    return with_args<self>(args, nargs, kwnames, [&](PyObject* text, auto... offsets) {
        return with_text(text, refuse, [&](const auto& t, auto... mode) { return entry(t, offsets..., mode...); });
    });
}

// The same, taking first the common shape (every argument given, none by keyword, each
// taken as it is, a str or bytes text, the kernel chosen), which has no side effect to
// repeat: any other call goes whole to on_any_text. Past the first test the count and
// the keywords are known (and the module is not needed), so that only the arguments
// wait for that call in a register.
template <Wrapper self, class Entry>
TERMCOLS_FORCE_INLINE PyObject* on_text(PyObject* module, Vector args, Py_ssize_t nargs, PyObject* kwnames,
                                        Refusal refuse, Entry entry) {
    constexpr std::size_t arity = std::tuple_size_v<ArgsOf<self>>;
    if (kwnames != nullptr || nargs != Py_ssize_t{arity} || !kernels::kernel_chosen()) [[unlikely]]
        return on_any_text<self>(module, args, nargs, kwnames, refuse, entry);
    ArgsOf<self> taken{};
    const bool common =
        std::apply([&](auto&... each) { return take_every(args, std::make_index_sequence<arity>(), each...); }, taken);
    const TextKind kind = text_kind(std::get<0>(taken).value);
    if (!common || kind == TextKind::neither) [[unlikely]]
        return on_any_text<self>(nullptr, args, Py_ssize_t{arity}, nullptr, refuse, entry);
    return std::apply(
        [&](ObjectArg text, auto... offsets) {
            return read_text(text.value, kind,
                             [&](const auto& t, auto... mode) { return entry(t, Offset{offsets.value}..., mode...); });
        },
        taken);
}

// The checked entry on bytes only, read in place; anything else refused.
template <Wrapper self, class Entry>
TERMCOLS_FORCE_INLINE PyObject* on_bytes(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames, Refusal refuse,
                                         Entry entry) {
    return with_args<self>(args, nargs, kwnames, [&](PyObject* text, auto... offsets) -> PyObject* {
        if (text_kind(text) != TextKind::bytes) return refuse(text);
        BytesView bytes{};
        CopyHeld held;
        if (!bytes_in_place(text, bytes, held)) return nullptr;
        return build(entry(bytes, offsets...));
    });
}

}  // namespace

// "i", not "l": a signed 32-bit ordinal wherever long is wider, so widths never
// depend on the platform.
PyObject* get_width(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    IntArg ord;
    if (!convert<get_width>(args, nargs, kwnames, ord)) return nullptr;
    return new_int(api::get_width(ord.value));
}

// The "s#" conversion converts the text first: a str as its UTF-8 encoding, bytes in
// place, and an object that lends a buffer through a private copy taken then, so
// that no offset converted after it can change what is read. The offsets follow,
// converted as the parser would.
PyObject* within_double_byte(PyObject*, Vector args, Py_ssize_t nargs, PyObject* kwnames) {
    constexpr const Function& self = row_of<within_double_byte>;
    if (refuse_keywords(kwnames, self.name)) return nullptr;
    BytesView bytes{};
    CopyHeld copy;
    Held lent;
    if (nargs != self.format.arguments) {
        // The parser's message; it refuses the count before it converts anything.
        const char* data = nullptr;
        Py_ssize_t line_start = 0, pos = 0;
        parse<within_double_byte>(args, nargs, &data, &bytes.length, &line_start, &pos);
        return nullptr;
    }
    PyObject* const text = args[0];
    switch (text_kind(text)) {
    case TextKind::str:
        if (!utf8_of(text, bytes, copy)) return nullptr;
        break;
    case TextKind::bytes:
        if (!bytes_in_place(text, bytes, copy)) return nullptr;
        break;
    case TextKind::neither:
        if (!lent_bytes(text, bytes, lent)) return nullptr;
        break;
    }
    // The text again through "O", which converts nothing; the offsets' messages keep
    // their argument numbers.
    ObjectArg again;
    OffsetArg line_start, pos;
    if (!convert_text_as_object<within_double_byte>(args, nargs, again, line_start, pos)) return nullptr;
    return build(api::within_double_byte(bytes, line_start.value, pos.value));
}

// A wrapper under its function's name: the conversion its row's format gives, the
// text read by `read` (on_text, or on_bytes where only bytes will do), anything else
// refused by `refuse`, and the checked entry of that same name. Flattened, so that the
// common shape's path is one function whatever the compiler's limits on inlining.
#define TERMCOLS_WRAPPER(name, read, refuse)                                                              \
    TERMCOLS_FLATTEN TERMCOLS_HOT_ENTRY PyObject* name(PyObject* module, Vector args, Py_ssize_t nargs,   \
                                                       PyObject* kwnames) {                               \
        return read<name>(module, args, nargs, kwnames, refuse,                                           \
                          [](const auto&... a) TERMCOLS_FORCE_INLINE_LAMBDA { return api::name(a...); }); \
    }

TERMCOLS_WRAPPER(decode_one, on_bytes, refuse_by_bytes_accessor)
TERMCOLS_WRAPPER(decode_one_right, on_bytes, refuse_by_bytes_accessor)
TERMCOLS_WRAPPER(is_wide_char, on_text, refuse_is_wide_char_text)
TERMCOLS_WRAPPER(move_prev_char, on_text, refuse_by_bytes_accessor)
TERMCOLS_WRAPPER(move_next_char, on_text, refuse_by_bytes_accessor)
TERMCOLS_WRAPPER(calc_width, on_text, refuse_neither_text)
TERMCOLS_WRAPPER(calc_text_pos, on_text, refuse_neither_text)

#undef TERMCOLS_WRAPPER

namespace {

PyCFunction vector_call(Wrapper f) { return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)); }

constexpr int vector_flags = METH_FASTCALL | METH_KEYWORDS;

// One entry a row, in the rows' order, and the empty entry that ends the table.
template <std::size_t... row>
std::array<PyMethodDef, sizeof...(row) + 1> method_table(std::index_sequence<row...>) {
    return {{{functions[row].name, vector_call(functions[row].wrapper), vector_flags, functions[row].doc}..., {}}};
}

std::array<PyMethodDef, std::size(functions) + 1> termcols_methods =
    method_table(std::make_index_sequence<std::size(functions)>());

// No Python object outlives a call and the only state is the process-wide mode, an
// atomic: the module needs neither the GIL nor an interpreter of its own.
#if defined(PYPY_VERSION)
// PyPy gives a module made without a documentation string the module type's own.
int clear_doc(PyObject* module) { return PyObject_SetAttrString(module, "__doc__", Py_None); }
#endif

PyModuleDef_Slot termcols_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(refuse_unusable_kernel)},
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
    PyModuleDef_HEAD_INIT,    // m_base
    "termcols",               // m_name
    nullptr,                  // m_doc: the module has no documentation string
    0,                        // m_size: no per-interpreter state; the mode belongs to the process
    termcols_methods.data(),  // m_methods
    termcols_slots,           // m_slots: multi-phase initialisation
    nullptr,                  // m_traverse
    nullptr,                  // m_clear
    nullptr,                  // m_free: nothing to release
};

}  // namespace
}  // namespace termcols::module

PyMODINIT_FUNC PyInit_termcols() {
#if PY_VERSION_HEX >= 0x030C0000 && !defined(PYPY_VERSION)
    termcols::module::take_small_ints();
#endif
    return PyModuleDef_Init(&termcols::module::termcols_module);
}
