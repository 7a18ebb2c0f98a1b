/* A test-only module with one function per termcols function, of the same name, that
 * parses its argument tuple with PyArg_ParseTuple and that function's format and
 * returns what the parser delivered. termcols must raise the same exceptions (type and
 * message), issue the same warnings and call the same __index__ methods in the same
 * order as these do, on every CPython. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyObject* get_byte_encoding(PyObject* self, PyObject* args) {
    (void)self;
    if (!PyArg_ParseTuple(args, "")) return NULL;
    return PyTuple_New(0);
}

static PyObject* set_byte_encoding(PyObject* self, PyObject* args) {
    const char* name = NULL;
    (void)self;
    if (!PyArg_ParseTuple(args, "s", &name)) return NULL;
    return Py_BuildValue("(s)", name);
}

static PyObject* get_width(PyObject* self, PyObject* args) {
    int ord = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "i", &ord)) return NULL;
    return Py_BuildValue("(i)", ord);
}

static PyObject* text_and_offset(PyObject* args) {
    PyObject* text = NULL;
    Py_ssize_t pos = 0;
    if (!PyArg_ParseTuple(args, "On", &text, &pos)) return NULL;
    return Py_BuildValue("(On)", text, pos);
}

static PyObject* decode_one(PyObject* self, PyObject* args) {
    (void)self;
    return text_and_offset(args);
}
static PyObject* decode_one_right(PyObject* self, PyObject* args) {
    (void)self;
    return text_and_offset(args);
}
static PyObject* is_wide_char(PyObject* self, PyObject* args) {
    (void)self;
    return text_and_offset(args);
}

/* The bytes are not copied: an object the conversion accepts may already have let go of
 * them (that is the fault termcols refuses such objects for); the count is enough. */
static PyObject* within_double_byte(PyObject* self, PyObject* args) {
    const char* data = NULL;
    Py_ssize_t count = 0, line_start = 0, pos = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "s#nn", &data, &count, &line_start, &pos)) return NULL;
    return Py_BuildValue("(nnn)", count, line_start, pos);
}

static PyObject* text_and_range(PyObject* args) {
    PyObject* text = NULL;
    Py_ssize_t start_offs = 0, end_offs = 0;
    if (!PyArg_ParseTuple(args, "Onn", &text, &start_offs, &end_offs)) return NULL;
    return Py_BuildValue("(Onn)", text, start_offs, end_offs);
}

static PyObject* move_prev_char(PyObject* self, PyObject* args) {
    (void)self;
    return text_and_range(args);
}
static PyObject* move_next_char(PyObject* self, PyObject* args) {
    (void)self;
    return text_and_range(args);
}

static PyObject* calc_width(PyObject* self, PyObject* args) {
    PyObject* text = NULL;
    int start_offs = 0, end_offs = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "O|ii", &text, &start_offs, &end_offs)) return NULL;
    return Py_BuildValue("(Oii)", text, start_offs, end_offs);
}

static PyObject* calc_text_pos(PyObject* self, PyObject* args) {
    PyObject* text = NULL;
    Py_ssize_t start_offs = 0, end_offs = 0;
    int pref_col = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "Onni", &text, &start_offs, &end_offs, &pref_col)) return NULL;
    return Py_BuildValue("(Onni)", text, start_offs, end_offs, pref_col);
}

static PyMethodDef identity_methods[] = {
    {"get_byte_encoding", get_byte_encoding, METH_VARARGS, NULL},
    {"set_byte_encoding", set_byte_encoding, METH_VARARGS, NULL},
    {"get_width", get_width, METH_VARARGS, NULL},
    {"decode_one", decode_one, METH_VARARGS, NULL},
    {"decode_one_right", decode_one_right, METH_VARARGS, NULL},
    {"within_double_byte", within_double_byte, METH_VARARGS, NULL},
    {"is_wide_char", is_wide_char, METH_VARARGS, NULL},
    {"move_prev_char", move_prev_char, METH_VARARGS, NULL},
    {"move_next_char", move_next_char, METH_VARARGS, NULL},
    {"calc_width", calc_width, METH_VARARGS, NULL},
    {"calc_text_pos", calc_text_pos, METH_VARARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef identity_module = {
    PyModuleDef_HEAD_INIT, "termcols_identity", NULL, -1, identity_methods, NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit_termcols_identity(void) { return PyModule_Create(&identity_module); }
