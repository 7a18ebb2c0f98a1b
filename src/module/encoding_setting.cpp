// The byte-encoding setting: one value of the process, shared by every thread,
// importer and interpreter. The mode names are the checked layer's, which the command
// parses too.
#include "module/encoding_setting.hpp"

#include "module/args.hpp"
#include "module/declarations.hpp"

namespace termcols::module {

PyObject* get_byte_encoding(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    if (refuse_keywords(kwnames, row_of<get_byte_encoding>.name)) return nullptr;
    if (nargs != 0 && !parse<get_byte_encoding>(args, nargs)) return nullptr;
    const char* name = api::byte_encoding_name(current_byte_encoding());
    if (name != nullptr) return PyUnicode_FromString(name);
    PyErr_SetString(PyExc_SystemError, "the byte encoding holds no known mode");
    return nullptr;
}

PyObject* set_byte_encoding(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const char* name = nullptr;
    if (refuse_keywords(kwnames, row_of<set_byte_encoding>.name) || !parse<set_byte_encoding>(args, nargs, &name))
        return nullptr;
    if (const auto mode = api::parse_byte_encoding(name)) {
        byte_encoding.store(*mode, std::memory_order_relaxed);
        Py_RETURN_NONE;
    }
    PyErr_SetString(PyExc_ValueError, "Unknown encoding.");
    return nullptr;
}

}  // namespace termcols::module
