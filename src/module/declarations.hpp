// Every function declared once: its name, its text signature (the argument names,
// the defaults, positional only), the interpreter parser's format for its arguments
// and its documentation string. The method table, each __doc__ with its signature and
// each wrapper's conversion come from these rows.
//
// The documentation strings stand character for character: callers and tools show
// them as they are, odd spellings and trailing blanks included. The interpreter
// strips the signature head ("name(...)\n--\n\n") from __doc__ and gives it to
// inspect.signature.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace termcols::module {

// A parser format: its text, the arguments it requires (those before "|") and all
// it takes.
struct Format {
    const char* text;
    int required = 0;
    int arguments = 0;

    consteval Format(const char* format) : text(format) {  // NOLINT: implicit from a literal
        bool optional = false;
        for (std::string_view f = format; !f.empty(); f.remove_prefix(1)) {
            if (f.front() == '|') {
                optional = true;
            } else if (f.front() != '#') {
                ++arguments;
                required += !optional;
            }
        }
    }
};

struct Function {
    const char* name;
    const char* signature;
    Format format;
    const char* doc;  // the signature head, then the documentation string
};

#define TERMCOLS_DECLARE(name, signature, format, doc) \
    Function { #name, signature, format, #name signature "\n--\n\n" doc }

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

// The row of a function, found by its name at compile time.
consteval std::size_t row_of(std::string_view name) {
    for (std::size_t row = 0; row < std::size(functions); ++row)
        if (name == functions[row].name) return row;
    throw "no such function";  // a compile-time error
}

consteval const Function& declared(std::string_view name) { return functions[row_of(name)]; }

}  // namespace termcols::module
