// The byte-encoding setting: one value of the process, shared by every thread,
// importer and interpreter.
#include "module/encoding_setting.hpp"

#include <cstring>

#include "module/args.hpp"
#include "module/declarations.hpp"

namespace termcols::module {
namespace {

struct EncodingName {
    ByteEncoding value;
    const char* name;
};
constexpr EncodingName encoding_names[] = {{ENC_UTF8, "utf8"}, {ENC_WIDE, "wide"}, {ENC_NARROW, "narrow"}};

}  // namespace

PyObject* get_byte_encoding(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    constexpr const Function& self = declared("get_byte_encoding");
    if (refuse_keywords(kwnames, self.name)) return nullptr;
    if (nargs != 0 && !parse_with_format(args, nargs, self.format.text)) return nullptr;
    const ByteEncoding mode = current_byte_encoding();
    for (const EncodingName& e : encoding_names)
        if (e.value == mode) return PyUnicode_FromString(e.name);
    PyErr_SetString(PyExc_SystemError, "the byte encoding holds no known mode");
    return nullptr;
}

PyObject* set_byte_encoding(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    constexpr const Function& self = declared("set_byte_encoding");
    const char* name = nullptr;
    if (refuse_keywords(kwnames, self.name) || !parse_with_format(args, nargs, self.format.text, &name)) return nullptr;
    for (const EncodingName& e : encoding_names) {
        if (std::strcmp(name, e.name) == 0) {
            byte_encoding.store(e.value, std::memory_order_relaxed);
            Py_RETURN_NONE;
        }
    }
    PyErr_SetString(PyExc_ValueError, "Unknown encoding.");
    return nullptr;
}

}  // namespace termcols::module
