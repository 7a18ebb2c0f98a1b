"""coreutils' own tests of fold, cut and wc -L, run case by case against the termcols
command through adapter.sh, with coreutils' framework (Coreutils.pm for the .pl
suites, init.sh and init.cfg for the .sh ones) comparing the output.

    python3 tests/coreutils/suites.py --source DIR --termcols PROGRAM [--update]

A case termcols does not claim is named in unclaimed.txt beside this file, once, with
its reason: by the coreutils option it uses (`option` lines) or by its name (`case`
lines; a .pl test's name stands for its .r, .p and -mb variants too). The run fails
on a claimed case that fails, on an unclaimed one that passes, and on a reason not yet
written (`?`). --update rewrites the file from what this run found, keeping the
reasons of what still fails and giving `?` to what is new, for a person to review.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
DATA = HERE / "unclaimed.txt"

# The .pl suites in the order of the table: (row, program, test below tests/, a regular
# expression that the arguments of the cases to run match, or None for all).
PERL_SUITES = [
    ("`tests/fold/fold.pl`", "fold", "fold/fold.pl", None),
    ("`tests/cut/cut.pl`", "cut", "cut/cut.pl", None),
    # wc.pl's other cases count lines, words and bytes, which termcols does not.
    ("`tests/wc/wc.pl`, the `-L` cases", "wc", "wc/wc.pl", r"(^|\s)-L(\s|$)"),
]
SHELL_ROW = "`tests/fold/*.sh`, `tests/cut/*.sh`, check by check"
SHELL_SUITES = ["fold", "cut"]

# coreutils' short options of each program, as its getopt strings have them: a letter
# with ':' takes a value, which may follow it in the same word.
SHORT_OPTIONS = {"fold": "bcsw:", "cut": "b:c:d:f:nsz", "wc": "clLmw"}
LONG_OPTIONS = {
    "fold": ["bytes", "characters", "spaces", "width"],
    "cut": ["bytes", "characters", "delimiter", "fields", "complement", "only-delimited", "output-delimiter",
            "zero-terminated"],
    "wc": ["bytes", "chars", "lines", "max-line-length", "words", "files0-from", "total"],
}  # fmt: skip
VALUED = {"fold": {"width"}, "cut": {"bytes", "characters", "delimiter", "fields", "output-delimiter"}, "wc": set()}
LONG_OF_SHORT = {
    "fold": {"b": "bytes", "c": "characters", "s": "spaces", "w": "width"},
    "cut": {"b": "bytes", "c": "characters", "d": "delimiter", "f": "fields", "s": "only-delimited",
            "z": "zero-terminated"},
    "wc": {"c": "bytes", "m": "chars", "l": "lines", "L": "max-line-length", "w": "words"},
}  # fmt: skip


def options_used(program, words):
    """The long names of coreutils' options that the words of a case's command use."""
    used = set()
    takes_value = {m.group(1) for m in re.finditer(r"(\w):", SHORT_OPTIONS[program])}
    skip_value = False
    for word in words:
        if skip_value:
            skip_value = False
            continue
        if word == "--":
            break
        if word.startswith("--"):
            name = word[2:].split("=", 1)[0]
            found = [o for o in LONG_OPTIONS[program] if o.startswith(name)]
            exact = [o for o in found if o == name]
            if exact or len(found) == 1:
                option = (exact or found)[0]
                used.add(option)
                skip_value = "=" not in word and option in VALUED[program]
            continue
        if word.startswith("-") and len(word) > 1:
            for i, letter in enumerate(word[1:], 1):
                if letter in LONG_OF_SHORT[program]:
                    used.add(LONG_OF_SHORT[program][letter])
                if letter in takes_value:
                    skip_value = i == len(word) - 1
                    break
    return used


# --- The data file ---------------------------------------------------------------------


class Unclaimed:
    def __init__(self, path):
        self.path = path
        self.header = []  # the comment lines at the top, kept as they are
        self.reasons = {}  # key: (class, text)
        self.options = {}  # (program, long name): reason key
        self.cases = {}  # case name (Case.names): reason key
        self.version = None
        for number, line in enumerate(path.read_text().splitlines(), 1):
            if not line.strip() or line.startswith("#"):
                if not self.reasons and not self.cases and not self.options:
                    self.header.append(line)
                continue
            kind, _, rest = line.partition(" ")
            if kind == "version":
                self.version = rest.strip()
            elif kind == "reason":
                key, kind_of, text = rest.split(" ", 2)
                if kind_of not in ("difference", "option"):
                    sys.exit(f"{path}:{number}: a reason is a difference or an option, not {kind_of!r}")
                self.reasons[key] = (kind_of, text)
            elif kind == "option":
                program, option, key = rest.split()
                self.options[(program, option)] = key
            elif kind == "case":
                name, key = rest.split()
                self.cases[name] = key
            else:
                sys.exit(f"{path}:{number}: not a reason, option or case line: {line!r}")
        for key in [*self.options.values(), *self.cases.values()]:
            if key != "?" and key not in self.reasons:
                sys.exit(f"{path}: reason {key!r} is used but not written")

    def rule_of(self, case):
        """The line that leaves a case unclaimed, ("option", PROGRAM, NAME) or ("case",
        NAME), or None: the first option line that the case uses, else its own name."""
        if case.options is not None:
            for program, option in self.options:
                if program == case.program and option in case.options:
                    return ("option", program, option)
        for name in case.names():
            if name in self.cases:
                return ("case", name)
        return None

    def why(self, case):
        """The reason key of a case termcols does not claim, or None."""
        rule = self.rule_of(case)
        if rule is None:
            return None
        return self.options[rule[1:]] if rule[0] == "option" else self.cases[rule[1]]

    def write(self, version):
        lines = [*self.header]
        while lines and not lines[-1].strip():
            lines.pop()
        lines += ["", f"version {version}"]
        lines.append("")
        used = set(self.options.values()) | set(self.cases.values())
        for key, (kind_of, text) in self.reasons.items():
            if key in used:
                lines.append(f"reason {key} {kind_of} {text}")
        lines.append("")
        for (program, option), key in self.options.items():
            lines.append(f"option {program} {option} {key}")
        lines.append("")
        for name, key in self.cases.items():
            lines.append(f"case {name} {key}")
        self.path.write_text("\n".join(lines) + "\n")


# --- Running ------------------------------------------------------------------------------


class Case:
    def __init__(self, suite, program, name, passed, options, shown):
        self.suite, self.program, self.passed = suite, program, passed
        self.name = name  # the test's file below tests/, a colon, the case's name or line
        self.options = options  # coreutils options it uses (the .pl cases), else None
        self.shown = shown  # what it runs, for the report
        self.said = []  # what coreutils' framework said of it

    def names(self):
        """The case's own name, then the .pl test it derives from (triple_test adds .r and
        .p, a multi-byte locale -mb)."""
        name = self.name
        yield name
        for pattern in (r"\.[rp]$", r"-mb$"):
            stripped = re.sub(pattern, "", name)
            if stripped != name:
                name = stripped
                yield name


# What the .sh tests are given in the chroot, as coreutils' TESTS_ENVIRONMENT gives it.
SHELL_ENV = {"LC_ALL", "PATH", "HOME", "TMPDIR", "srcdir", "abs_top_srcdir", "abs_top_builddir", "built_programs",
             "LOCALE_FR_UTF8", "fail", "SHELL", "VERSION", "TERMCOLS_TRACE"}  # fmt: skip


def environment(source, tools, version):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env.update(
        LC_ALL="C",
        PATH=f"{tools}:{os.environ['PATH']}",
        srcdir=str(source),
        abs_top_srcdir=str(source),
        abs_top_builddir=str(source),
        built_programs="fold cut wc printf",
        # termcols reads UTF-8 whatever the locale; the tests' multi-byte variants want one.
        LOCALE_FR_UTF8="C.UTF-8",
        fail="0",
        SHELL="/bin/bash",
        VERSION=version,
    )
    for name in ("COLUMNS", "POSIXLY_CORRECT", "_POSIX2_VERSION", "BASH_ENV", "ENV", "CDPATH", "VERBOSE", "DEBUG"):
        env.pop(name, None)
    return env


def run_perl_suite(row, program, test, args_filter, source, work, env):
    out = work / f"{program}.cases"
    out.unlink(missing_ok=True)
    run_env = dict(env, TERMCOLS_CASES_OUT=str(out))
    if args_filter:
        run_env["TERMCOLS_CASES_ARGS"] = args_filter
    scratch = work / f"run-{program}"
    scratch.mkdir()
    done = subprocess.run(
        ["perl", "-w", f"-I{source}/tests", f"-I{HERE}", "-MCuSkip", "-MCoreutils", f"-MCuTmpdir={program}",
         "-MCaseByCase", str(source / "tests" / test)],
        cwd=scratch, env=run_env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900,
    )  # fmt: skip
    (work / f"{program}.log").write_bytes(done.stdout)
    if done.returncode not in (0, 1) or not out.exists():
        sys.exit(f"{test} did not run (status {done.returncode}):\n{(done.stdout).decode()[-3000:]}")
    # What the framework said of each case: its warning, and the diff that follows.
    said, current = {}, None
    for line in done.stdout.decode(errors="replace").splitlines():
        found = re.match(r"\S+: test (\S+?)(:| failed)", line)
        current = found.group(1) if found else current
        if current:
            said.setdefault(current, []).append(line)
    cases = []
    for line in out.read_text(errors="surrogateescape").splitlines():
        name, result, args = line.split("\t")
        words = shlex.split(re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), args))
        cases.append(Case(row, program, f"{test}:{name}", result == "pass", options_used(program, words), args))
        cases[-1].said = said.get(name, [])
    return cases


# A .sh test as coreutils' harness starts it (fd 9 is where init.sh reports), sourced so
# that a DEBUG trap, kept in functions and subshells (set -T), writes each line of the
# test that runs, and with it the `fail=1` of each check that fails.
TRACE = r"""
exec 9>&2
set -T
trap 'case ${BASH_SOURCE[0]} in "$0") echo "$LINENO ${BASH_COMMAND%%$'"'"'\n'"'"'*}" >>"$TERMCOLS_TRACE";; esac' DEBUG
. "$0"
"""


def statement_start(lines, number):
    """The first line of the statement that ends on line `number` (1-based)."""
    while number > 1 and re.search(r"(\|\||&&|\||\\|\{|\()\s*$", lines[number - 2]):
        number -= 1
    return number


def run_shell_suite(directory, source, work, env):
    """Each check of the .sh tests (a line that sets fail=1), run by the tests' own
    framework in the sid chroot, among the coreutils 9.10 programs that they use
    beside the one under test, with the lines it ran and the checks that failed
    traced. The chroot sees this tree only: the tests are copied into `work`."""
    copy = work / "coreutils"
    if not copy.exists():
        for part in ("tests/init.sh", "init.cfg", "tests/lang-default", "tests/envvar-check"):
            (copy / part).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(source / part, copy / part)
    shutil.copytree(source / "tests" / directory, copy / "tests" / directory)
    tools = env["PATH"].split(":", 1)[0]
    env = dict(env, srcdir=str(copy), abs_top_srcdir=str(copy), abs_top_builddir=str(copy),
               PATH=f"{tools}:/usr/local/bin:/usr/bin:/bin")  # fmt: skip
    cases = []
    for script in sorted((copy / "tests" / directory).glob("*.sh")):
        trace = work / f"{script.name}.trace"
        trace.unlink(missing_ok=True)
        given = [f"{k}={v}" for k, v in dict(env, TERMCOLS_TRACE=str(trace)).items() if k in SHELL_ENV]
        done = subprocess.run(
            ["bash", str(ROOT / "scripts" / "in_sid.sh"), "env", "-i", *given, "bash", "-c", TRACE, str(script)],
            cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=900,
        )  # fmt: skip
        (work / f"{script.name}.log").write_bytes(done.stdout)
        if done.returncode not in (0, 1, 77):
            sys.exit(f"{directory}/{script.name}: framework failure (status {done.returncode}):\n"
                     f"{(done.stdout).decode(errors='replace')[-3000:]}")  # fmt: skip
        ran, failed = set(), set()
        for line in trace.read_text(errors="surrogateescape").splitlines() if trace.exists() else []:
            number, _, command = line.partition(" ")
            ran.add(int(number))
            if command == "fail=1":
                failed.add(int(number))
        lines = script.read_text().splitlines()
        for number, text in enumerate(lines, 1):
            if "fail=1" not in text or text.lstrip().startswith("#"):
                continue
            start = statement_start(lines, number)
            if not ran & set(range(start, number + 1)):
                passed = None  # not reached: its test skipped it, or stopped before it
            else:
                passed = number not in failed
            shown = " ".join(line.strip() for line in lines[start - 1 : number])
            cases.append(Case(SHELL_ROW, directory, f"{directory}/{script.name}:{number}", passed, None, shown))
    return cases


def adapter_tools(work, termcols):
    """The programs the tests call by coreutils' names: fold and cut through the adapter,
    and the getlimits helper of coreutils' build; wc apart, for wc.pl alone, since the
    .sh tests count with the chroot's own wc."""
    tools, wc_tools = work / "src", work / "wc-bin"
    tools.mkdir()
    wc_tools.mkdir()
    has = []
    for command in ("fold", "cut"):
        shown = subprocess.run([termcols, command, "--help"], capture_output=True, text=True).stdout
        if re.search(r"^\s*-b, --bytes", shown, re.M):
            has.append(f"{command}-bytes")
    for directory, command in ((tools, "fold"), (tools, "cut"), (wc_tools, "wc")):
        wrapper = directory / command
        wrapper.write_text(
            "#!/bin/sh\n"
            f"TERMCOLS_PROGRAM={shlex.quote(str(termcols))} TERMCOLS_HAS={shlex.quote(' '.join(has))} "
            f'exec bash {shlex.quote(str(HERE / "adapter.sh"))} {command} "$@"\n'
        )
        wrapper.chmod(0o755)
    return tools, wc_tools, has


def build_getlimits(source, tools):
    header = (source / "src" / "ioblksize.h").read_text()
    found = re.search(r"IO_BUFSIZE\s*=\s*([0-9* ]+)\s*\}", header)
    if not found:
        sys.exit(f"no IO_BUFSIZE in {source}/src/ioblksize.h")
    size = 1
    for factor in found.group(1).split("*"):
        size *= int(factor)
    subprocess.run(
        [os.environ.get("CC", "cc"), "-O1", f"-DIO_BUFSIZE={size}", "-o", str(tools / "getlimits"),
         str(HERE / "getlimits.c")],
        check=True,
    )  # fmt: skip


# --- The report ---------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", type=Path, required=True, help="coreutils' unpacked source")
    parser.add_argument("--termcols", type=Path, required=True, help="the termcols command")
    parser.add_argument("--version", required=True, help="coreutils' version of the source")
    parser.add_argument("--update", action="store_true", help="rewrite unclaimed.txt from this run")
    parser.add_argument("--list", action="store_true", help="print every unclaimed case with its reason")
    parser.add_argument("--data", type=Path, default=DATA)
    given = parser.parse_args()
    source, termcols = given.source.resolve(), given.termcols.resolve()
    data = Unclaimed(given.data)

    # Below this tree, which the sid chroot sees at the same path.
    work = ROOT / "build" / "coreutils-suites-work"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    (work / "bin").mkdir()
    shutil.copy(termcols, work / "bin" / "termcols")
    termcols_shown, termcols = termcols, work / "bin" / "termcols"
    tools, wc_tools, has = adapter_tools(work, termcols)
    build_getlimits(source, tools)
    env = environment(source, tools, given.version)
    cases = []
    for row, program, test, args_filter in PERL_SUITES:
        suite_env = dict(env, PATH=f"{wc_tools}:{env['PATH']}") if program == "wc" else env
        cases += run_perl_suite(row, program, test, args_filter, source, work, suite_env)
    for directory in SHELL_SUITES:
        cases += run_shell_suite(directory, source, work, env)

    shown = subprocess.run([termcols, "--version"], capture_output=True, text=True).stdout.strip()
    fold_b = "as is" if "fold-bytes" in has else "as --encoding=narrow"
    cut_b = "as is" if "cut-bytes" in has else "as --encoding=narrow -c LIST"
    print(f"coreutils {given.version}'s tests against {termcols_shown} ({shown}); the adapter passes")
    print(f"fold -b {fold_b}, cut -b LIST {cut_b}, wc -L as width --max")
    if data.version and data.version != given.version:
        print(f"note: {data.path.name} reviews coreutils {data.version}'s cases, this is {given.version}")

    problems = []
    rows = {}
    for case in cases:
        key = data.why(case)
        row = rows.setdefault(case.suite, {"cases": 0, "pass": 0, "difference": 0, "option": 0})
        row["cases"] += 1
        if case.passed is None and key is None:
            problems.append((case, key, "was not run, and is not in " + data.path.name))
        elif case.passed and key is None:
            row["pass"] += 1
        elif case.passed:
            row["pass"] += 1
            problems.append((case, key, f"passes, but {data.path.name} says it does not ({key})"))
        elif key is None:
            problems.append((case, key, "fails, and is not in " + data.path.name))
        elif key == "?":
            row[data.reasons.get(key, ("difference",))[0]] += 1
            problems.append((case, key, "fails, with no reason written yet"))
        else:
            row[data.reasons[key][0]] += 1

    print()
    print("| suite (coreutils %s) | cases | pass | documented differences | options termcols does not have |"
          % given.version)  # fmt: skip
    print("|---|---:|---:|---:|---:|")
    for row, figures in rows.items():
        print(f"| {row} | {figures['cases']} | {figures['pass']} | {figures['difference']} | "
              f"{figures['option']} |")  # fmt: skip
    print()
    counts = {}
    for case in cases:
        key = data.why(case)
        if key and key != "?" and case.passed is not True:
            counts[key] = counts.get(key, 0) + 1
    for key, (kind_of, text) in data.reasons.items():
        if key in counts:
            print(f"  {counts[key]:4d}  {key} ({kind_of}): {text}")
    if given.list:
        print()
        for case in cases:
            key = data.why(case)
            if key and case.passed is not True:
                print(f"  {case.name} [{key}]: {case.shown}")

    if given.update:
        update(data, cases, given.version)
        print(f"\n{data.path} rewritten: review its '?' reasons")
        return 0
    # Lines of the data file that no case needs.
    needed = {key for case in cases for key in [data.rule_of(case)] if key}
    idle = [f"option {p} {o}" for (p, o) in data.options if ("option", p, o) not in needed]
    idle += [f"case {name}" for name in data.cases if ("case", name) not in needed]
    for line in idle:
        print(f"{data.path.name}: '{line}' applies to no case")
    if problems:
        print(f"\n{len(problems)} cases are not as {data.path.name} says:")
        for case, _key, what in problems:
            print(f"  {case.name} {what}: {case.shown}")
            for line in case.said[:12] if case.passed is False else []:
                print(f"      {line}")
        print(f"(what each printed: {work}/*.log; bash scripts/coreutils_suites.sh --update rewrites")
        print(f" {data.path.name} from this run, for review)")
    # Passed: claimed and passing; skipped: not claimed, as the data file says.
    claimed = [case for case in cases if data.why(case) is None]
    good = sum(1 for case in claimed if case.passed)
    skipped = len(cases) - len(claimed) - sum(1 for p in problems if p[1] is not None)
    print(f"\ncoreutils-suites: {good} passed, {len(problems) + len(idle)} failed, {skipped} skipped")
    return 1 if problems or idle else 0


def update(data, cases, version):
    """Keep the reasons of what still fails, drop what passes, give '?' to what is new:
    a .pl test's name where none of its variants passes, else each failing variant."""
    for case in cases:  # an option that a passing case uses is no longer missing
        if case.passed and case.options:
            for option in case.options:
                data.options.pop((case.program, option), None)
    failing = {data.rule_of(case) for case in cases if not case.passed}
    data.options = {rule: key for rule, key in data.options.items() if ("option", *rule) in failing}
    passing = {name for case in cases if case.passed for name in case.names()}
    kept = {}
    for case in cases:
        if case.passed or (case.options and any((case.program, o) in data.options for o in case.options)):
            continue
        names = list(case.names())
        known = [name for name in names if name in data.cases]
        # The widest name that no passing variant shares.
        name = next((n for n in reversed(names) if n not in passing), case.name)
        kept.setdefault(name, data.cases[known[0]] if known else "?")
    data.cases = kept
    data.write(version)


if __name__ == "__main__":
    sys.exit(main())
