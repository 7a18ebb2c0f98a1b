/* Regions whose instruction counts are known by construction, for stepcount to prove
 * itself on before it counts anything else: each region's label ends in the count of
 * the instructions written out in it. goals.py builds and runs it first.
 *
 *   cc -O2 -o stepcount_check bench/stepcount_check.c && stepcount stepcount_check */
#include <stdio.h>

#if !defined(__x86_64__)
#error "x86-64 only, as stepcount"
#endif

/* One region in one asm block, so that the compiler adds nothing between the marks:
 * the end mark's "xor edi, edi" is counted, the int3s are not. */
#define REGION(label, body, ...)                                                                  \
    do {                                                                                          \
        const char* rdi = label;                                                                  \
        __asm__ volatile("int3\n\t" body "xor %%edi, %%edi\n\tint3" : "+D"(rdi) : : __VA_ARGS__); \
    } while (0)

/* Not static: only the asm names them. */
char check_src[100], check_dst[100];

int main(void) {
    REGION("nothing 1", "", "memory");
    /* a mov, then 1000 decrements and 1000 jumps */
    REGION("a loop of 1000 rounds 2002", "mov $1000, %%ecx\n1:\n\tdec %%ecx\n\tjnz 1b\n\t", "rcx", "cc", "memory");
    /* three set-ups, then one step a byte copied */
    REGION("rep movsb of 100 bytes 104",
           "lea check_src(%%rip), %%rsi\n\tlea check_dst(%%rip), %%rdi\n\tmov $100, %%ecx\n\trep movsb\n\t", "rsi",
           "rcx", "memory");
    /* a system call (getpid) is one instruction */
    REGION("a system call 3", "mov $39, %%eax\n\tsyscall\n\t", "rax", "rcx", "r11", "memory");
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        REGION("AVX-512 instructions 5",
               "vpxord %%zmm0, %%zmm0, %%zmm0\n\tvpaddd %%zmm0, %%zmm0, %%zmm1\n\t"
               "vpternlogd $0xff, %%zmm1, %%zmm1, %%zmm1\n\tvzeroupper\n\t",
               "xmm0", "xmm1", "memory");
    puts("stepcount_check: done");
    return 0;
}
