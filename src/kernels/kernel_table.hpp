// A kernel's table: each entry of Kernel (kernels/dispatch.hpp) named, from the walks
// of the namespace that includes this inside itself, its `kernel_name` and its `needs`. The walks over str storage are
// overloads on the unit type; the entries name each, each starting a line of its own (TERMCOLS_HOT_ENTRY). No include
// guard: included once per kernel, by kernels/kernel_end.hpp and by kernels/scalar.hpp.

TERMCOLS_HOT_ENTRY inline Offset text_width_ucs1(const std::uint8_t* p, Offset length) noexcept {
    return text_width_str(p, length);
}
TERMCOLS_HOT_ENTRY inline Offset text_width_ucs2(const std::uint16_t* p, Offset length) noexcept {
    return text_width_str(p, length);
}
TERMCOLS_HOT_ENTRY inline Offset text_width_ucs4(const std::uint32_t* p, Offset length) noexcept {
    return text_width_str(p, length);
}
TERMCOLS_HOT_ENTRY inline ColumnPos text_pos_for_col_ucs1(const std::uint8_t* p, Offset length,
                                                          Offset pref_col) noexcept {
    return text_pos_for_col_str(p, length, pref_col);
}
TERMCOLS_HOT_ENTRY inline ColumnPos text_pos_for_col_ucs2(const std::uint16_t* p, Offset length,
                                                          Offset pref_col) noexcept {
    return text_pos_for_col_str(p, length, pref_col);
}
TERMCOLS_HOT_ENTRY inline ColumnPos text_pos_for_col_ucs4(const std::uint32_t* p, Offset length,
                                                          Offset pref_col) noexcept {
    return text_pos_for_col_str(p, length, pref_col);
}

inline constexpr Kernel kernel{
    .name = kernel_name,
    .needs = needs,
    .text_width_ucs1 = text_width_ucs1,
    .text_width_ucs2 = text_width_ucs2,
    .text_width_ucs4 = text_width_ucs4,
    .text_pos_for_col_ucs1 = text_pos_for_col_ucs1,
    .text_pos_for_col_ucs2 = text_pos_for_col_ucs2,
    .text_pos_for_col_ucs4 = text_pos_for_col_ucs4,
    .text_width_utf8 = text_width_utf8,
    .text_pos_for_col_utf8 = text_pos_for_col_utf8,
    .text_width_utf16 = text_width_utf16,
    .text_pos_for_col_utf16 = text_pos_for_col_utf16,
    .count_supplementary_ucs4 = count_supplementary_ucs4,
};
