#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/build.sh) and runs each for SECONDS (default 60),
# starting from the seed corpus in fuzz/corpus/. Fails on any crash, sanitizer report
# or broken invariant; a failing input is left in build/fuzz/artifacts/.
#
#   bash scripts/fuzz.sh [SECONDS]
#
# A longer run is the same command with a larger number, e.g. `bash scripts/fuzz.sh 3600`.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
out="$root/build/fuzz"

# libFuzzer ships with Debian's clang; a fresh machine may not have it yet.
. "$root/scripts/lib.sh"
if [ -z "${CXX:-}" ] && command -v apt-get >/dev/null; then
  apt_install "${clang_packages[@]}"
fi

bash "$root/fuzz/build.sh" "$out"
mkdir -p "$out/artifacts"

# run:program:seed-corpus:kernel; both text builds read the same input layout. The
# text routines run once with the walks pinned to each kernel the machine runs (the
# default among them, so no unpinned run repeats one).
targets=(fuzz_chars:fuzz_chars:fuzz_chars: fuzz_text_utf16:fuzz_text_utf16:fuzz_text:)
while read -r kernel; do
  targets+=("fuzz_text_$kernel:fuzz_text:fuzz_text:$kernel")
done <"$out/kernels.txt"
failed=0
summary=()
for entry in "${targets[@]}"; do
  IFS=: read -r target program corpus kernel <<<"$entry"
  seeds="$root/fuzz/corpus/$corpus"
  work="$out/corpus/$target"  # new units go here, never into the committed seeds
  log="$out/$target.log"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  pin=()
  [ -z "$kernel" ] || pin=(env TERMCOLS_KERNEL="$kernel")
  set +e
  ${pin[@]+"${pin[@]}"} "$out/$program" -max_total_time="$seconds" -max_len=1024 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" "$work" "$seeds" >"$log" 2>&1
  status=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|libFuzzer)|runtime error:|invariant failed|deadly signal" "$log"; then
    echo "FAIL $target (status $status); log: $log" >&2
    grep -E "ERROR|runtime error:|invariant failed|Test unit written" "$log" | head -20 >&2
    failed=1
    summary+=("$target: FAILED after ${execs:-?} executions")
  else
    summary+=("$target: ${execs:-?} executions in ${seconds}s, no finding")
  fi
done

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
