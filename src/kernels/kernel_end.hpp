// Closes a kernel opened by kernels/kernel_begin.hpp: checks everything the walks take
// from it, includes the walks in their order (kernels/generic/walks.hpp) and the table
// (kernels/kernel_table.hpp, the constexpr `kernel`), closes its target region and
// undefines its macros. No include guard: included once per kernel.

static_assert(BytePrimitives<Bytes>, "a kernel's byte primitives");
static_assert(TERMCOLS_KERNEL_UNIT_LANES == 0 || TERMCOLS_KERNEL_UNIT_LANES == 1);
static_assert(TERMCOLS_KERNEL_THREE_BYTE_GATHER == 0 ||
              (TERMCOLS_KERNEL_THREE_BYTE_GATHER == 1 && TERMCOLS_KERNEL_UNIT_LANES == 1));
#if TERMCOLS_KERNEL_UNIT_LANES
static_assert(UnitPrimitives<Units>, "a kernel's unit primitives");
static_assert(UnitRangeTests<Units> || UnitLookup<Units>, "a kernel's unit widths, by ranges or by lookup");
#endif
#if TERMCOLS_KERNEL_THREE_BYTE_GATHER
static_assert(ThreeByteGather<Units>, "a kernel's 3-byte gather");
#endif
// The kernel of shorter blocks is a whole kernel, compiled before this one.
static_assert(std::is_same_v<decltype(shorter::kernel), const Kernel>, "shorter names a kernel");

#include "kernels/generic/walks.hpp"
#include "kernels/kernel_table.hpp"

#ifdef TERMCOLS_KERNEL_TARGET
TERMCOLS_TARGET_POP
#undef TERMCOLS_KERNEL_TARGET
#endif
#undef TERMCOLS_KERNEL_UNIT_LANES
#undef TERMCOLS_KERNEL_THREE_BYTE_GATHER
