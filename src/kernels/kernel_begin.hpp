// Opens a kernel's target region, inside the kernel's namespace. A kernel header
// defines, before it includes this:
//   TERMCOLS_KERNEL_NAME         its name, which is also its namespace's
//   TERMCOLS_KERNEL_TARGET       the target its code is compiled for, where that is more
//                                than the build's baseline (left undefined otherwise)
//   TERMCOLS_KERNEL_UNIT_LANES   1 where it defines Units (the UnitPrimitives), else 0
//   TERMCOLS_KERNEL_THREE_BYTE_GATHER  1 where its Units also gather 3-byte UTF-8
//                                (ThreeByteGather), else 0
// then, inside its namespace, includes this, names `shorter` (the kernel that takes a
// text shorter than its blocks), defines Bytes (the BytePrimitives) and Units, and
// includes kernels/kernel_end.hpp, which checks them, adds the walks and the table, and
// closes the region. No include guard: included once per kernel.

#ifdef TERMCOLS_KERNEL_TARGET
TERMCOLS_TARGET_PUSH(TERMCOLS_KERNEL_TARGET)
#endif
