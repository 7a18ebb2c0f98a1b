/* The call floors. The METH_VARARGS no-ops parse their tuple with the real function's
 * format and build a constant result with its result format: what a call cost when
 * the module was entered through the tuple convention. The vector-call no-ops
 * (fastcall_0 to fastcall_4) take that many positional arguments through
 * METH_FASTCALL | METH_KEYWORDS, refuse anything else, and return None: the least
 * that any function of that arity can cost. Also the callgrind client requests that
 * let one process measure many workloads (no-ops when the header is missing or not
 * run under valgrind), and stepcount's mark (stepmark.h), which traps unless the
 * process runs under stepcount. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#if defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FLOOR_HAVE_CALLGRIND 1
#endif
#endif
#include "stepmark.h"

/* Accepts one to three arguments: those after the bar in the format are optional, and an omitted
   offset keeps its initial 0. */
static PyObject* calc_width(PyObject* self, PyObject* args) {
    PyObject* text = NULL;
    int start_offs = 0, end_offs = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "O|ii", &text, &start_offs, &end_offs)) return NULL;
    /* The value goes through C varargs unconverted, so its type must match the format: "l" reads a
       long, hence 80L. */
    return Py_BuildValue("l", 80L);
}

static PyObject* calc_text_pos(PyObject* self, PyObject* args) {
    PyObject* text = NULL;
    /* "n" stores a Py_ssize_t and "i" an int through the pointers given, so these types must
       change together with the format string. */
    Py_ssize_t start_offs = 0, end_offs = 0;
    int pref_col = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "Onni", &text, &start_offs, &end_offs, &pref_col)) return NULL;
    return Py_BuildValue("(nn)", (Py_ssize_t)20, (Py_ssize_t)40);
}

static PyObject* is_wide_char(PyObject* self, PyObject* args) {
    PyObject* text = NULL;
    Py_ssize_t offs = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "On", &text, &offs)) return NULL;
    /* "O" adds a reference to Py_True, which the caller then owns. */
    return Py_BuildValue("O", Py_True);
}

static PyObject* move_next_char(PyObject* self, PyObject* args) {
    PyObject* text = NULL;
    Py_ssize_t start_offs = 0, end_offs = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "Onn", &text, &start_offs, &end_offs)) return NULL;
    return Py_BuildValue("n", (Py_ssize_t)3);
}

static PyObject* get_width(PyObject* self, PyObject* args) {
    int ord = 0;
    (void)self;
    /* "i" raises OverflowError for a value outside the range of int, so such a call returns NULL
       here. */
    if (!PyArg_ParseTuple(args, "i", &ord)) return NULL;
    return Py_BuildValue("i", 2);
}

static PyObject* decode_one(PyObject* self, PyObject* args) {
    PyObject* text = NULL;
    Py_ssize_t pos = 0;
    (void)self;
    if (!PyArg_ParseTuple(args, "On", &text, &pos)) return NULL;
    /* Py_BuildValue ignores the comma and space in the format; the result is a plain 2-tuple. */
    return Py_BuildValue("(n, n)", (Py_ssize_t)26085, (Py_ssize_t)3);
}

/* Sets TypeError and returns NULL, so a caller can return its result directly. Keywords are
   reported before the count: fastcall_2(1, x=2) gives "no keyword arguments", while fastcall_2(1)
   gives "takes 2 arguments (1 given)". */
static PyObject* arity_error(Py_ssize_t arity, Py_ssize_t nargs, PyObject* kwnames) {
    if (kwnames != NULL && PyTuple_GET_SIZE(kwnames) != 0) PyErr_SetString(PyExc_TypeError, "no keyword arguments");
    else PyErr_Format(PyExc_TypeError, "takes %zd arguments (%zd given)", arity, nargs);
    return NULL;
}

/* n is pasted into the function name and also compared with nargs, so it must be a literal number.
   None is returned as a new reference, hence the Py_INCREF. */
#define FASTCALL_NOOP(n)                                                                                        \
    static PyObject* fastcall_##n(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) { \
        (void)self;                                                                                             \
        (void)args;                                                                                             \
        if (nargs != n || kwnames != NULL) return arity_error(n, nargs, kwnames);                               \
        Py_INCREF(Py_None);                                                                                     \
        return Py_None;                                                                                         \
    }
/* Each expansion is a whole function definition, so no semicolon follows; a new arity also needs
   its row in floor_methods. */
FASTCALL_NOOP(0)
FASTCALL_NOOP(1)
FASTCALL_NOOP(2)
FASTCALL_NOOP(3)
FASTCALL_NOOP(4)

static PyObject* cg_zero(PyObject* self, PyObject* args) {
    (void)self;
    (void)args;
#ifdef FLOOR_HAVE_CALLGRIND
    CALLGRIND_START_INSTRUMENTATION;
    /* Zeroed after instrumentation is on, so that counts gathered earlier stay out of the next
       dump. */
    CALLGRIND_ZERO_STATS;
#endif
    Py_RETURN_NONE;
}

static PyObject* cg_dump(PyObject* self, PyObject* args) {
    const char* name = NULL;
    (void)self;
    /* Parsed even without callgrind, so a bad argument fails the same way in either build. name
       points into the str held by args and must not be freed. */
    if (!PyArg_ParseTuple(args, "s", &name)) return NULL;
#ifdef FLOOR_HAVE_CALLGRIND
    /* Dumping also resets the counters, so a following dump covers only what ran since this one. */
    CALLGRIND_DUMP_STATS_AT(name);
#endif
    Py_RETURN_NONE;
}

/* The two marks of one region, with the same signature so that a measuring loop runs
 * the same code under either tool: cg_mark("label") zeroes callgrind's counts and
 * cg_mark(None) dumps them under that label; step_mark("label") starts a stepcount
 * region, step_mark(None) ends it. */
static char cg_label[256];

static PyObject* cg_mark(PyObject* self, PyObject* label) {
    (void)self;
    if (label != Py_None) {
        const char* text = PyUnicode_Check(label) ? PyUnicode_AsUTF8(label) : NULL;
        if (text == NULL) {
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "cg_mark takes a str or None");
            return NULL;
        }
        snprintf(cg_label, sizeof cg_label, "%s", text);
#ifdef FLOOR_HAVE_CALLGRIND
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
#endif
    } else {
#ifdef FLOOR_HAVE_CALLGRIND
        CALLGRIND_DUMP_STATS_AT(cg_label);
#endif
    }
    Py_RETURN_NONE;
}

static PyObject* step_mark_(PyObject* self, PyObject* label) {
    (void)self;
#ifdef STEP_MARK_AVAILABLE
    if (label != Py_None && !PyUnicode_Check(label)) {
        PyErr_SetString(PyExc_TypeError, "step_mark takes a str or None");
        return NULL;
    }
    const char* text = label == Py_None ? NULL : PyUnicode_AsUTF8(label);
    if (label != Py_None && text == NULL) return NULL;
    step_mark(text);
    Py_RETURN_NONE;
#else
    (void)label;
    PyErr_SetString(PyExc_OSError, "stepcount runs on x86-64 only");
    return NULL;
#endif
}

static PyMethodDef floor_methods[] = {
    {"calc_width", calc_width, METH_VARARGS, NULL},
    {"calc_text_pos", calc_text_pos, METH_VARARGS, NULL},
    {"is_wide_char", is_wide_char, METH_VARARGS, NULL},
    {"move_next_char", move_next_char, METH_VARARGS, NULL},
    {"get_width", get_width, METH_VARARGS, NULL},
    {"decode_one", decode_one, METH_VARARGS, NULL},
    {"fastcall_0", (PyCFunction)(void (*)(void))fastcall_0, METH_FASTCALL | METH_KEYWORDS, NULL},
    {"fastcall_1", (PyCFunction)(void (*)(void))fastcall_1, METH_FASTCALL | METH_KEYWORDS, NULL},
    {"fastcall_2", (PyCFunction)(void (*)(void))fastcall_2, METH_FASTCALL | METH_KEYWORDS, NULL},
    {"fastcall_3", (PyCFunction)(void (*)(void))fastcall_3, METH_FASTCALL | METH_KEYWORDS, NULL},
    {"fastcall_4", (PyCFunction)(void (*)(void))fastcall_4, METH_FASTCALL | METH_KEYWORDS, NULL},
    {"cg_zero", cg_zero, METH_NOARGS, NULL},
    {"cg_dump", cg_dump, METH_VARARGS, NULL},
    {"cg_mark", cg_mark, METH_O, NULL},
    {"step_mark", step_mark_, METH_O, NULL},
    {NULL, NULL, 0, NULL},
};

/* The size of -1 says that the module keeps no per-module state. */
static struct PyModuleDef floor_module = {
    PyModuleDef_HEAD_INIT, "termcols_floor", NULL, -1, floor_methods, NULL, NULL, NULL, NULL,
};

/* The import system looks this function up by name, so the part after PyInit_ must match the
   extension's module name. */
PyMODINIT_FUNC PyInit_termcols_floor(void) { return PyModule_Create(&floor_module); }
