// Every function declared once: its name and wrapper (one token, so a row cannot bind
// another function's wrapper), its text signature (the argument names, the defaults,
// positional only), the interpreter parser's format for its arguments and its
// documentation string. The method table, each __doc__ with its signature and each
// wrapper's conversion come from these rows; a wrapper finds its own row by its
// address, so the order of the rows is the method table's and nothing else.
//
// The documentation strings stand character for character: callers and tools show
// them as they are, odd spellings and trailing blanks included. The interpreter
// strips the signature head ("name(...)\n--\n\n") from __doc__ and gives it to
// inspect.signature.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

namespace termcols::module {

// A parser format: its text, the arguments it requires (those before "|"), all it
// takes and the code of each, and the variables the parser writes with the code of
// each (one per argument, one more per "#", the length of the one before).
struct Format {
    static constexpr std::size_t most_codes = 8;
    using Codes = std::array<char, most_codes>;

    const char* text;
    int required = 0;
    int arguments = 0;
    int outputs = 0;
    Codes argument_codes{};
    Codes output_codes{};

    consteval Format(const char* format) : text(format) {  // NOLINT: implicit from a literal
        bool optional = false;
        for (std::string_view f = format; !f.empty(); f.remove_prefix(1)) {
            if (f.front() == '|') {
                optional = true;
                continue;
            }
            output_codes.at(static_cast<std::size_t>(outputs++)) = f.front();
            if (f.front() == '#') continue;
            argument_codes.at(static_cast<std::size_t>(arguments++)) = f.front();
            required += !optional;
        }
    }
};

// The interpreter's vector calling convention, with the keyword check our own.
using Vector = PyObject* const*;
using Wrapper = PyObject* (*)(PyObject* self, Vector args, Py_ssize_t nargs, PyObject* kwnames);

// The wrappers, each named after its function (termcols.cpp, encoding_setting.cpp).
PyObject* get_byte_encoding(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* set_byte_encoding(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* get_width(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* decode_one(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* decode_one_right(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* within_double_byte(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* is_wide_char(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* move_prev_char(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* move_next_char(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* calc_width(PyObject*, Vector, Py_ssize_t, PyObject*);
PyObject* calc_text_pos(PyObject*, Vector, Py_ssize_t, PyObject*);

struct Function {
    const char* name;
    const char* signature;
    Format format;
    const char* doc;  // the signature head, then the documentation string
    Wrapper wrapper;
};

#define TERMCOLS_DECLARE(name, signature, format, doc) \
    Function { #name, signature, format, #name signature "\n--\n\n" doc, name }

// In the order of the method table.
inline constexpr Function functions[] = {
    TERMCOLS_DECLARE(get_byte_encoding, "()", "",
                     "get_byte_encoding() -> string encoding\n\nGet byte encoding ('utf8', 'wide', or 'narrow')."),
    TERMCOLS_DECLARE(
        set_byte_encoding, "(encoding, /)", "s",
        "set_byte_encoding(string encoding) -> None\n\nSet byte encoding. \n\nencoding -- one of 'utf8', 'wide', 'narrow'"),
    TERMCOLS_DECLARE(
        get_width, "(ord, /)", "i",
        "get_width(int ord) -> int width\n\nReturn the screen column width for unicode ordinal ord.\n\nord -- ordinal"),
    TERMCOLS_DECLARE(
        decode_one, "(text, pos, /)", "On",
        "decode_one(string text, int pos) -> (int ord, int nextpos)\n\nReturn (ordinal at pos, next position) for UTF-8 encoded text.\n\ntext -- string text\npos -- position in text"),
    TERMCOLS_DECLARE(
        decode_one_right, "(text, pos, /)", "On",
        "decode_one_right(string text, int pos) -> (int ord, int nextpos)\n\nReturn (ordinal at pos, next position) for UTF-8 encoded text.\npos is assumed to be on the trailing byte of a utf-8 sequence.\ntext -- text string \npos -- position in text"),
    TERMCOLS_DECLARE(
        within_double_byte, "(text, line_start, pos, /)", "s#nn",
        "within_double_byte(strint text, int line_start, int pos) -> int withindb\n\nReturn whether pos is within a double-byte encoded character.\n\nstr -- string in question\nline_start -- offset of beginning of line (< pos)\npos -- offset in question\n\nReturn values:\n0 -- not within dbe char, or double_byte_encoding == False\n1 -- pos is on the 1st half of a dbe char\n2 -- pos is on the 2nd half of a dbe char"),
    TERMCOLS_DECLARE(
        is_wide_char, "(text, offs, /)", "On",
        "is_wide_char(string/unicode text, int offs) -> bool iswide\n\nTest if the character at offs within text is wide.\n\ntext -- string or unicode text\noffs -- offset"),
    TERMCOLS_DECLARE(
        move_prev_char, "(text, start_offs, end_offs, /)", "Onn",
        "move_prev_char(string/unicode text, int start_offs, int end_offs) -> int pos\n\nReturn the position of the character before end_offs.\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset"),
    TERMCOLS_DECLARE(
        move_next_char, "(text, start_offs, end_offs, /)", "Onn",
        "move_next_char(string/unicode text, int start_offs, int end_offs) -> int pos\n\nReturn the position of the character after start_offs.\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset"),
    TERMCOLS_DECLARE(
        calc_width, "(text, start_offs=0, end_offs=0, /)", "O|ii",
        "calc_width(string/unicode text, int start_off, int end_offs) -> int width\n\nReturn the screen column width of text between start_offs and end_offs.\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset"),
    TERMCOLS_DECLARE(
        calc_text_pos, "(text, start_offs, end_offs, pref_col, /)", "Onni",
        "calc_text_pos(string/unicode text, int start_offs, int end_offs, int pref_col)\n-> (int pos, int actual_col)\n\nCalculate the closest position to the screen column pref_col in text\nwhere start_offs is the offset into text assumed to be screen column 0\nand end_offs is the end of the range to search.\n\nReturns (position, actual_col).\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset\npref_col -- preferred column"),
};

#undef TERMCOLS_DECLARE

// The row of a wrapper, found at compile time by template-argument identity, not by
// comparing addresses: GCC does not fold a comparison of two functions' addresses
// under -fsanitize=null, which the sanitizer build uses. A wrapper that no row
// declares fails to compile.
template <Wrapper wrapper>
struct WrapperTag {};

template <Wrapper wrapper>
inline constexpr std::size_t row_index = []<std::size_t... i>(std::index_sequence<i...>) {
    std::size_t found = sizeof...(i);
    ((std::is_same_v<WrapperTag<functions[i].wrapper>, WrapperTag<wrapper>> ? (void)(found = i) : void()), ...);
    return found;
}
(std::make_index_sequence<std::size(functions)>{});

template <Wrapper wrapper>
inline constexpr const Function& row_of = functions[row_index<wrapper>];

// The format of a wrapper's row with its first conversion, the text's, made "O",
// which converts nothing: for a wrapper that converts its text itself and converts
// the rest as the parser would, with the arguments' numbers of the whole call.
template <Wrapper wrapper>
inline constexpr auto text_as_object_text = [] {
    constexpr std::string_view format = row_of<wrapper>.format.text;
    constexpr std::size_t text_codes = format.size() > 1 && format[1] == '#' ? 2 : 1;
    std::array<char, format.size() - text_codes + 2> text{};  // "O", the rest, the end
    text[0] = 'O';
    for (std::size_t i = text_codes; i < format.size(); ++i) text[i - text_codes + 1] = format[i];
    return text;
}();

template <Wrapper wrapper>
inline constexpr Format text_as_object{text_as_object_text<wrapper>.data()};

}  // namespace termcols::module
