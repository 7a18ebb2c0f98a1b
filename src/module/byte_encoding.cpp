// The byte-encoding setting: one static value of the process, shared by every importer.
#include "module/byte_encoding.hpp"

#include <cstring>

namespace termcols::module {
namespace {

// Static, not set by initialisation: a re-import never resets it. Every read and
// write happens under the interpreter's global lock.
ByteEncoding byte_encoding = ENC_UTF8;

struct EncodingName {
    ByteEncoding value;
    const char* name;
};
constexpr EncodingName encoding_names[] = {{ENC_UTF8, "utf8"}, {ENC_WIDE, "wide"}, {ENC_NARROW, "narrow"}};

}  // namespace

ByteEncoding current_byte_encoding() noexcept { return byte_encoding; }

PyObject* get_byte_encoding(PyObject*, PyObject* args) {
    if (!PyArg_ParseTuple(args, "")) return nullptr;
    for (const EncodingName& e : encoding_names)
        if (e.value == byte_encoding) return Py_BuildValue("s", e.name);
    Py_UNREACHABLE();
}

PyObject* set_byte_encoding(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
    for (const EncodingName& e : encoding_names) {
        if (std::strcmp(name, e.name) == 0) {
            byte_encoding = e.value;
            Py_RETURN_NONE;
        }
    }
    PyErr_SetString(PyExc_ValueError, "Unknown encoding.");
    return nullptr;
}

}  // namespace termcols::module
