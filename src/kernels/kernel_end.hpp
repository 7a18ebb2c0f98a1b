// Closes a kernel opened by kernels/kernel_begin.hpp: checks everything the walks take
// from it, includes the walks (kernels/generic/walks.hpp) and the table
// (kernels/kernel_table.hpp, the constexpr `kernel`), closes its namespace and its
// target region and undefines its macros. No include guard: included once per kernel.

static_assert(std::is_same_v<decltype(needs), const std::uint32_t>, "a kernel's features, as Feature bits");
static_assert(BytePrimitives<Bytes>, "a kernel's byte primitives");
static_assert(std::is_same_v<Units, NoUnitLanes> || UnitPrimitives<Units>, "a kernel's unit primitives");
static_assert(std::is_same_v<Units, NoUnitLanes> || UnitRangeTests<Units> || UnitLookup<Units>,
              "a kernel's unit widths, by ranges or by lookup");
// The kernel of shorter blocks is a whole kernel, compiled before this one.
static_assert(std::is_same_v<decltype(shorter::kernel), const Kernel>, "shorter names a kernel");

#include "kernels/generic/walks.hpp"
#include "kernels/kernel_table.hpp"

}  // namespace termcols::kernels::TERMCOLS_KERNEL_NAME

#ifdef TERMCOLS_KERNEL_TARGET
TERMCOLS_TARGET_POP
#undef TERMCOLS_KERNEL_TARGET
#endif
#undef TERMCOLS_KERNEL_NAME
