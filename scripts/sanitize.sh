#!/usr/bin/env bash
# Runs the whole test suite against a build of the extension made with
# AddressSanitizer and UndefinedBehaviorSanitizer (TERMCOLS_SANITIZE=ON); with
# TERMCOLS_REPORT_DIR set, its JUnit XML report goes there, as scripts/test.sh's does.
#
#   bash scripts/sanitize.sh [PYTHON] [PYTEST_ARGS...]
#
# The interpreter itself is not instrumented, so the sanitizer runtime is preloaded
# into the pytest process only (pip and cmake run without it). Any sanitizer report
# fails the script, also one that somehow did not end the process. Built with clang
# (CXX chooses another compiler): g++ took four minutes to compile the kernels with
# both sanitizers, clang under one.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib.sh"
py=${1:-python3}
[ $# -gt 0 ] && shift

ver=$("$py" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
work="$root/build/sanitize-$ver"
rm -rf "$work"
mkdir -p "$work"
cxx=${CXX:-clang++-14}
echo "== CPython $ver, build: TERMCOLS_SANITIZE=ON with $cxx"
[ "$cxx" != clang++-14 ] || apt_install "${clang_packages[@]}"
new_venv "$py" "$work/venv"
vpy="$work/venv/bin/python"
wheel=$(CXX=$cxx build_wheel "$vpy" "$root" "$work/dist" --config-settings=build-dir="$work/cmake" \
  --config-settings=cmake.build-type=RelWithDebInfo --config-settings=cmake.define.TERMCOLS_SANITIZE=ON)
"$vpy" "${pip_quiet[@]}" install --prefer-binary "$wheel" -r "$root/tests/requirements.txt"

# The module was linked against the compiler's runtimes; preload those very files
# (clang's ASan runtime holds UBSan's).
case $("$cxx" --version) in
  *clang*) runtimes=("$("$cxx" -print-file-name="libclang_rt.asan-$(uname -m).so")") ;;
  *) runtimes=("$("$cxx" -print-file-name=libasan.so)" "$("$cxx" -print-file-name=libubsan.so)") ;;
esac
for lib in "${runtimes[@]}"; do
  [ -e "$lib" ] || { echo "sanitize.sh: sanitizer runtime not found: $lib" >&2; exit 2; }
done

log="$work/pytest.log"
# Reports go to files of their own: pytest captures fd 2 during a test, and what a
# dying process wrote there would be lost. Subprocesses of the tests report there too.
reports="$work/sanitizer-reports"
mkdir -p "$reports"
cd "$work"  # nothing in the source tree may shadow the installed module
report=()
[ -z "${TERMCOLS_REPORT_DIR:-}" ] || report=(--junitxml="$TERMCOLS_REPORT_DIR/$(basename "$work").xml")
set +e
# PYTHONMALLOC=malloc: with the interpreter's small-object allocator a read just past
# a small bytes or str object stays inside a pool and ASan cannot see it.
# detect_leaks=0: the interpreter keeps objects alive at exit by design.
env LD_PRELOAD="$(IFS=:; echo "${runtimes[*]}")" \
  PYTHONMALLOC=malloc \
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
  "$vpy" -X faulthandler -m pytest -p no:cacheprovider -q ${report[@]+"${report[@]}"} "$root/tests" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

if [ -n "$(ls -A "$reports")" ] || grep -qE "ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer" "$log"; then
  echo "sanitize.sh: sanitizer report (in $reports or $log):" >&2
  cat "$reports"/* 2>/dev/null | head -40 >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "sanitize.sh: pytest failed with status $status (log: $log)" >&2
  exit "$status"
fi
echo "sanitize.sh: suite passed under ASan+UBSan, no sanitizer report"
