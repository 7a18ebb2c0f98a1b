// The documentation string of each function, character for character: callers and
// tools show them as they stand, odd spellings and trailing blanks included. Each
// opens with its signature and the "--" line, which the interpreter strips from
// __doc__ and gives to inspect.signature.
#pragma once

namespace termcols::module::doc {

// Holds one constant text per function, built from two adjacent literals that the compiler joins:
// a head for the interpreter to parse, then the text for people. The head must start with the
// function's exact name and "(", and reach ")\n--\n\n" with no blank line before it; otherwise it
// stays in __doc__ and no signature is reported. The usage line that opens the second literal
// comes after that marker, so it remains in __doc__. The arrays have static storage, so a method
// table can keep pointers to them.
inline constexpr char get_byte_encoding[] =
    "get_byte_encoding()\n--\n\n"
    "get_byte_encoding() -> string encoding\n\nGet byte encoding ('utf8', 'wide', or 'narrow').";

// The "/" makes the parameters before it positional only, matching wrappers that refuse keywords;
// it needs a parameter before it, so an empty list has none.
inline constexpr char set_byte_encoding[] =
    "set_byte_encoding(encoding, /)\n--\n\n"
    "set_byte_encoding(string encoding) -> None\n\nSet byte encoding. \n\nencoding -- one of 'utf8', 'wide', 'narrow'";

inline constexpr char get_width[] =
    "get_width(ord, /)\n--\n\n"
    "get_width(int ord) -> int width\n\nReturn the screen column width for unicode ordinal ord.\n\nord -- ordinal";

// "string" means bytes here: the wrapper passes a str to the bytes accessor, which raises
// TypeError.
inline constexpr char decode_one[] =
    "decode_one(text, pos, /)\n--\n\n"
    "decode_one(string text, int pos) -> (int ord, int nextpos)\n\nReturn (ordinal at pos, next position) for UTF-8 encoded text.\n\ntext -- string text\npos -- position in text";

inline constexpr char decode_one_right[] =
    "decode_one_right(text, pos, /)\n--\n\n"
    "decode_one_right(string text, int pos) -> (int ord, int nextpos)\n\nReturn (ordinal at pos, next position) for UTF-8 encoded text.\npos is assumed to be on the trailing byte of a utf-8 sequence.\ntext -- text string \npos -- position in text";

// inspect.signature takes parameter names from the head alone, so the first one shows as "text",
// though the description lists it as "str".
inline constexpr char within_double_byte[] =
    "within_double_byte(text, line_start, pos, /)\n--\n\n"
    "within_double_byte(strint text, int line_start, int pos) -> int withindb\n\nReturn whether pos is within a double-byte encoded character.\n\nstr -- string in question\nline_start -- offset of beginning of line (< pos)\npos -- offset in question\n\nReturn values:\n0 -- not within dbe char, or double_byte_encoding == False\n1 -- pos is on the 1st half of a dbe char\n2 -- pos is on the 2nd half of a dbe char";

inline constexpr char is_wide_char[] =
    "is_wide_char(text, offs, /)\n--\n\n"
    "is_wide_char(string/unicode text, int offs) -> bool iswide\n\nTest if the character at offs within text is wide.\n\ntext -- string or unicode text\noffs -- offset";

inline constexpr char move_prev_char[] =
    "move_prev_char(text, start_offs, end_offs, /)\n--\n\n"
    "move_prev_char(string/unicode text, int start_offs, int end_offs) -> int pos\n\nReturn the position of the character before end_offs.\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset";

inline constexpr char move_next_char[] =
    "move_next_char(text, start_offs, end_offs, /)\n--\n\n"
    "move_next_char(string/unicode text, int start_offs, int end_offs) -> int pos\n\nReturn the position of the character after start_offs.\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset";

// The "=0" defaults are only text for inspect.signature; what a call may leave out is decided by
// the conversion format, "O|ii", where both offsets follow the "|".
inline constexpr char calc_width[] =
    "calc_width(text, start_offs=0, end_offs=0, /)\n--\n\n"
    "calc_width(string/unicode text, int start_off, int end_offs) -> int width\n\nReturn the screen column width of text between start_offs and end_offs.\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset";

// The line starting "->" cannot be taken for the end of the head, since the search stops at the
// first marker.
inline constexpr char calc_text_pos[] =
    "calc_text_pos(text, start_offs, end_offs, pref_col, /)\n--\n\n"
    "calc_text_pos(string/unicode text, int start_offs, int end_offs, int pref_col)\n-> (int pos, int actual_col)\n\nCalculate the closest position to the screen column pref_col in text\nwhere start_offs is the offset into text assumed to be screen column 0\nand end_offs is the end of the range to search.\n\nReturns (position, actual_col).\n\ntext -- string or unicode text\nstart_offs -- start offset\nend_offs -- end offset\npref_col -- preferred column";

}  // namespace termcols::module::doc
