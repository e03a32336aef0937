#!/usr/bin/env bash
# Runs every test: installs what is missing, builds and runs the tests, then the same under
# AddressSanitizer + UBSan, then each fuzz target for a few seconds (FUZZ_SECONDS, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-10}
export STREVIO_TEST_TMP=${STREVIO_TEST_TMP:-/tmp}
summary=()

run_ctest() {  # build-dir label
  local log
  log=$(mktemp)
  set +e
  ctest --test-dir "$1" -j"$jobs" --output-on-failure --timeout 600 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1 || true)
  rm -f "$log"
  summary+=("$2: ${line:-no result}")
  return "$rc"
}

echo "== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
run_ctest build "tests"

echo "== build (AddressSanitizer + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTREVIO_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan "sanitizer tests"

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTREVIO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers
fuzzers=$(sed -n 's/^strevio_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
fuzz_passed=0
fuzz_failed=0
for name in $fuzzers; do
  work=$(mktemp -d)
  mkdir -p "$work/corpus" "$root/build-fuzz/artifacts"
  for seed in "fuzz/corpus/$name" "fuzz/regressions/$name"; do
    if [ -d "$seed" ]; then cp -r "$seed/." "$work/corpus/" 2>/dev/null || true; fi
  done
  if "$root/build-fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -timeout=20 \
       -artifact_prefix="$root/build-fuzz/artifacts/$name-" "$work/corpus" >"$work/log" 2>&1; then
    fuzz_passed=$((fuzz_passed + 1))
    echo "fuzz $name: ok ($(grep -o 'Done [0-9]* runs' "$work/log" | tail -n1))"
  else
    fuzz_failed=$((fuzz_failed + 1))
    tail -n 40 "$work/log"
    echo "fuzz $name: FAILED; keep the crashing input from build-fuzz/artifacts in fuzz/regressions/$name/"
  fi
  rm -rf "$work"
done
summary+=("fuzz targets: $fuzz_passed passed, $fuzz_failed failed")

echo "== summary"
printf '%s\n' "${summary[@]}"
if [ "$fuzz_failed" -ne 0 ]; then exit 1; fi
