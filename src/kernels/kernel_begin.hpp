// Opens a kernel: the headers its walks need, its target region and its namespace. A
// kernel header defines, before it includes this:
//   TERMCOLS_KERNEL_NAME    its name, which is also its namespace's
//   TERMCOLS_KERNEL_TARGET  the target its code is compiled for, where that is more
//                           than the build's baseline (left undefined otherwise)
// then, in the namespace this opens: `needs`, the processor features (Feature) it runs
// on; `shorter`, the kernel that takes a text shorter than its blocks; Bytes (the
// BytePrimitives) and Units (the UnitPrimitives, or NoUnitLanes). It includes
// kernels/kernel_end.hpp last, which checks them, adds the walks and the table, and
// closes what this opened. What its units can do besides (a lookup, masked loads, the
// 3-byte gather) the walks find by the concepts of kernels/primitives.hpp. No include
// guard: included once per kernel.

#include "kernels/dispatch.hpp"
#include "kernels/primitives.hpp"
#include "kernels/scalar.hpp"
#include "kernels/targets.hpp"

#ifdef TERMCOLS_KERNEL_TARGET
TERMCOLS_TARGET_PUSH(TERMCOLS_KERNEL_TARGET)
#endif

namespace termcols::kernels::TERMCOLS_KERNEL_NAME {

inline constexpr const char* kernel_name = TERMCOLS_KERNEL_STRING(TERMCOLS_KERNEL_NAME);
