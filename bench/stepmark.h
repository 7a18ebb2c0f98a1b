/* A mark for bench/stepcount: step_mark("label") starts a counted region, step_mark(NULL)
 * ends it. The mark is one int3 with the label's address in rdi; stepcount tells it from
 * a single-step trap by the signal's code. Outside stepcount the trap kills the process,
 * so a program calls it only when told it runs under the counter. x86-64 only. */
#ifndef TERMCOLS_BENCH_STEPMARK_H
#define TERMCOLS_BENCH_STEPMARK_H

#if defined(__x86_64__)
#define STEP_MARK_AVAILABLE 1
static inline void step_mark(const char* label) { __asm__ volatile("int3" : : "D"(label) : "memory"); }
#endif

#endif
