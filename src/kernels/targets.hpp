// Which kernels this build compiles, and how to switch a target on for a stretch of
// code. Each TERMCOLS_HAVE_X is 1 where kernel X is compiled in (whether the processor
// runs it is asked at run time, kernels/dispatch.cpp), else 0; nothing else defines them.
#pragma once

#include "base/portability.hpp"

// SSE2 is the x86-64 baseline, but a build may leave it out (the native check does,
// to test the word kernels as the only ones).
#if defined(__SSE2__) || (defined(_MSC_VER) && !defined(__clang__) && defined(_M_X64))
#define TERMCOLS_HAVE_SSE2 1
#else
#define TERMCOLS_HAVE_SSE2 0
#endif

// AVX2 is compiled in beside the baseline and used only where the processor has it,
// so its code is switched on region by region, never for a whole file. MSVC compiles
// every intrinsic without a switch.
#if TERMCOLS_HAVE_SSE2 && (defined(__GNUC__) || defined(__clang__) || defined(_MSC_VER))
#define TERMCOLS_HAVE_AVX2 1
#define TERMCOLS_HAVE_AVX512 1  // the same way, where AVX2 is
#else
#define TERMCOLS_HAVE_AVX2 0
#define TERMCOLS_HAVE_AVX512 0
#endif

// A kernel whose code needs more than the build's baseline switches it on for its own
// functions alone (kernels/kernel_begin.hpp): TERMCOLS_TARGET_PUSH("avx2") ... POP.
#define TERMCOLS_PRAGMA2(x) _Pragma(#x)
#define TERMCOLS_PRAGMA(x) TERMCOLS_PRAGMA2(x)
#if defined(__clang__)
#define TERMCOLS_TARGET_PUSH(t) TERMCOLS_PRAGMA(clang attribute push(__attribute__((target(t))), apply_to = function))
#define TERMCOLS_TARGET_POP TERMCOLS_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define TERMCOLS_TARGET_PUSH(t) TERMCOLS_PRAGMA(GCC push_options) TERMCOLS_PRAGMA(GCC target(t))
#define TERMCOLS_TARGET_POP TERMCOLS_PRAGMA(GCC pop_options)
#else
#define TERMCOLS_TARGET_PUSH(t)
#define TERMCOLS_TARGET_POP
#endif

// NEON is the aarch64 baseline.
#if TERMCOLS_AARCH64 && (defined(__ARM_NEON) || defined(_M_ARM64))
#define TERMCOLS_HAVE_NEON 1
#else
#define TERMCOLS_HAVE_NEON 0
#endif
