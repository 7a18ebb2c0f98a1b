// Every walk of a kernel, written once over its primitives, in the order they call one
// another: included by kernels/kernel_end.hpp inside the kernel's namespace, after its
// primitives are checked. Reads from that namespace Bytes, Units (where
// TERMCOLS_KERNEL_UNIT_LANES), `shorter`, and kernels:: (primitives.hpp, scalar.hpp).
// No include guard.

#include "kernels/generic/block_search.hpp"
#include "kernels/generic/byte_walks.hpp"
#if TERMCOLS_KERNEL_UNIT_LANES
#include "kernels/generic/unit_walks.hpp"
#else
// No unit lanes: units of 2 and 4 bytes are looked up one by one.
using shorter::count_supplementary_ucs4;
using shorter::text_pos_for_col_str;
using shorter::text_width_str;
using shorter::text_width_utf16;
#endif
#if TERMCOLS_KERNEL_THREE_BYTE_GATHER
#include "kernels/generic/three_byte_blocks.hpp"
#endif
#include "kernels/generic/utf8_walks.hpp"

// The UTF-16 search of 4-byte storage stops at a unit inside a pair and counts units,
// not code points: every kernel walks it plainly.
using scalar::text_pos_for_col_utf16;
