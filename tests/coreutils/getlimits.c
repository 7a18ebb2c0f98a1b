/* What coreutils' test helper getlimits prints (its tests' getlimits_ evals it), for the
   types the fold and cut tests read: NAME_MAX and NAME_OFLOW (one more, in decimal),
   NAME_MIN and NAME_UFLOW for the signed ones, and IO_BUFSIZE, which the build gives
   from coreutils' own src/ioblksize.h. The helper is built with coreutils and never
   installed, so the harness builds this one. */
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#ifndef IO_BUFSIZE
#error "the build gives IO_BUFSIZE, coreutils' read size"
#endif

/* The decimal `digits` with its magnitude one larger: 255 gives 256, -128 gives -129. */
static void print_plus_one(const char* name, const char* suffix, const char* digits) {
    char n[64];
    snprintf(n, sizeof n, "0%s", digits[0] == '-' ? digits + 1 : digits);
    for (size_t i = strlen(n); i-- > 0;) {
        if (n[i] != '9') {
            n[i]++;
            break;
        }
        n[i] = '0';
    }
    printf("%s_%s=%s%s\n", name, suffix, digits[0] == '-' ? "-" : "", n[0] == '0' ? n + 1 : n);
}

static void print_limits(const char* name, uintmax_t max, intmax_t min) {
    char digits[64];
    snprintf(digits, sizeof digits, "%ju", max);
    printf("%s_MAX=%s\n", name, digits);
    print_plus_one(name, "OFLOW", digits);
    if (min != 0) {
        snprintf(digits, sizeof digits, "%jd", min);
        printf("%s_MIN=%s\n", name, digits);
        print_plus_one(name, "UFLOW", digits);
    }
}

int main(void) {
    print_limits("CHAR", CHAR_MAX, CHAR_MIN);
    print_limits("SCHAR", SCHAR_MAX, SCHAR_MIN);
    print_limits("UCHAR", UCHAR_MAX, 0);
    print_limits("SHRT", SHRT_MAX, SHRT_MIN);
    print_limits("INT", INT_MAX, INT_MIN);
    print_limits("UINT", UINT_MAX, 0);
    print_limits("LONG", LONG_MAX, LONG_MIN);
    print_limits("ULONG", ULONG_MAX, 0);
    print_limits("SIZE", SIZE_MAX, 0);
    print_limits("SSIZE", PTRDIFF_MAX, PTRDIFF_MIN);
    print_limits("INTMAX", INTMAX_MAX, INTMAX_MIN);
    print_limits("UINTMAX", UINTMAX_MAX, 0);
    printf("IO_BUFSIZE=%ju\n", (uintmax_t)(IO_BUFSIZE));
    return 0;
}
