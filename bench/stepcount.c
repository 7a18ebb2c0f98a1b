/* stepcount: the instructions a program executes between marks, counted on the processor.
 *
 *   cc -O2 -o stepcount bench/stepcount.c
 *   stepcount [-o FILE] [-w PATH_PART] [--] PROGRAM [ARGS...]
 *
 * The program marks its regions with step_mark("label") ... step_mark(NULL) (stepmark.h,
 * or step_mark() of the bench's floor module from Python). Between the marks the program
 * is single-stepped (PTRACE_SINGLESTEP) and each step is one instruction retired; a
 * `rep`-prefixed string instruction traps once an iteration, as callgrind also counts it.
 * The marks' own int3s are not counted. Outside marks it runs at full speed. For each
 * region a line "label<TAB>instructions" goes to FILE (default stderr); with -w, a third
 * column counts the instructions whose address lies in an executable mapping of a file
 * whose path contains PATH_PART (read at each region's start, so a module loaded late is
 * found). Valgrind cannot run AVX-512; this runs whatever the processor runs, at about a
 * microsecond a step. x86-64 Linux only; one thread is followed (the one that execs).
 * Exits with the program's status, or 125 on a fault of its own. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#if !defined(__x86_64__) || !defined(__linux__)
#error "stepcount runs on x86-64 Linux"
#endif

#define FAULT 125
#define MAX_RANGES 64
#define MAX_LABEL 256

static pid_t child;

static void die(const char* what) {
    fprintf(stderr, "stepcount: %s: %s\n", what, strerror(errno));
    if (child > 0) kill(child, SIGKILL);
    exit(FAULT);
}

struct range {
    uint64_t lo, hi;
};

/* The executable mappings of files whose path contains part. */
static int read_ranges(const char* part, struct range* out) {
    char path[64], line[4096];
    snprintf(path, sizeof path, "/proc/%d/maps", (int)child);
    FILE* f = fopen(path, "r");
    if (!f) die("reading the maps");
    int n = 0;
    while (fgets(line, sizeof line, f)) {
        unsigned long lo, hi;
        char perms[8];
        int name_at = 0;
        if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &lo, &hi, perms, &name_at) < 3 || perms[2] != 'x') continue;
        if (name_at > 0 && strstr(line + name_at, part) && n < MAX_RANGES) out[n++] = (struct range){lo, hi};
    }
    fclose(f);
    return n;
}

/* The label a mark passes in rdi, or NULL for an end mark. */
static int read_label(uint64_t addr, char* out) {
    if (addr == 0) return 0;
    for (size_t i = 0; i < MAX_LABEL - 1; i += sizeof(long)) {
        errno = 0;
        long word = ptrace(PTRACE_PEEKDATA, child, (void*)(addr + i), 0);
        if (errno) die("reading a mark's label");
        memcpy(out + i, &word, sizeof word < MAX_LABEL - 1 - i ? sizeof word : MAX_LABEL - 1 - i);
        if (memchr(&word, 0, sizeof word)) return 1;
    }
    out[MAX_LABEL - 1] = 0;
    return 1;
}

static uint64_t peek_reg(size_t offset) {
    errno = 0;
    long v = ptrace(PTRACE_PEEKUSER, child, (void*)offset, 0);
    if (errno) die("reading a register");
    return (uint64_t)v;
}

int main(int argc, char** argv) {
    const char* out_path = NULL;
    const char* within = NULL;
    int opt;
    while ((opt = getopt(argc, argv, "+o:w:")) != -1) {
        if (opt == 'o') out_path = optarg;
        else if (opt == 'w') within = optarg;
        else return FAULT;
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: stepcount [-o FILE] [-w PATH_PART] [--] PROGRAM [ARGS...]\n");
        return FAULT;
    }
    FILE* out = stderr;
    if (out_path && !(out = fopen(out_path, "w"))) die(out_path);

    child = fork();
    if (child < 0) die("fork");
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, 0, 0) != 0) die("PTRACE_TRACEME");
        execvp(argv[optind], argv + optind);
        fprintf(stderr, "stepcount: %s: %s\n", argv[optind], strerror(errno));
        _exit(127);
    }

    const size_t rip_at = offsetof(struct user, regs.rip), rdi_at = offsetof(struct user, regs.rdi);
    struct range ranges[MAX_RANGES];
    int nranges = 0, stepping = 0, started = 0;
    unsigned long long steps = 0, steps_within = 0;
    uint64_t pc = 0; /* the address of the instruction the next step executes */
    char label[MAX_LABEL];
    for (;;) {
        int status;
        if (waitpid(child, &status, 0) < 0) die("waitpid");
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (stepping) fprintf(stderr, "stepcount: the program ended inside region \"%s\"\n", label);
            if (out != stderr) fclose(out);
            if (stepping) return FAULT;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        int sig = WSTOPSIG(status), deliver = 0;
        if (!started) {
            /* The stop at exec: from here on, later execs report as events, not signals. */
            started = 1;
            if (ptrace(PTRACE_SETOPTIONS, child, 0, (void*)(PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC)) != 0)
                die("PTRACE_SETOPTIONS");
        } else if (sig == SIGTRAP && status >> 16 != 0) {
            /* an exec event: nothing to deliver */
        } else if (sig == SIGTRAP) {
            siginfo_t si;
            if (ptrace(PTRACE_GETSIGINFO, child, 0, &si) != 0) die("PTRACE_GETSIGINFO");
            if (si.si_code == SI_KERNEL) {
                /* an int3: a mark */
                char next[MAX_LABEL];
                const int begins = read_label(peek_reg(rdi_at), next);
                if (begins == stepping) {
                    fprintf(stderr, "stepcount: %s\n",
                            begins ? "a region begins inside another" : "a region ends that never began");
                    kill(child, SIGKILL);
                    return FAULT;
                }
                if (begins) {
                    memcpy(label, next, sizeof label);
                    steps = steps_within = 0;
                    if (within) nranges = read_ranges(within, ranges);
                } else if (within) {
                    fprintf(out, "%s\t%llu\t%llu\n", label, steps, steps_within);
                } else {
                    fprintf(out, "%s\t%llu\n", label, steps);
                }
                fflush(out);
                stepping = begins;
            } else if (stepping && (si.si_code == TRAP_TRACE || si.si_code == TRAP_BRKPT)) {
                /* a step (TRAP_BRKPT where it ended in a system call) */
                ++steps;
                for (int i = 0; i < nranges; ++i) steps_within += pc >= ranges[i].lo && pc < ranges[i].hi;
            } else if (stepping && si.si_code > 0) {
                /* the stop on entering a signal's handler: no instruction ran */
            } else {
                deliver = sig; /* sent by someone: the program's own */
            }
        } else {
            deliver = sig; /* a signal's delivery, not an instruction */
        }
        if (stepping && within) pc = peek_reg(rip_at);
        if (ptrace(stepping ? PTRACE_SINGLESTEP : PTRACE_CONT, child, 0, (void*)(intptr_t)deliver) != 0)
            die("resuming the program");
    }
}
