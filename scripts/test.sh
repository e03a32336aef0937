#!/usr/bin/env bash
# Runs every test: installs what is missing, builds and runs the tests, then the same under
# AddressSanitizer + UBSan, then each fuzz target for a few seconds (FUZZ_SECONDS, default 10).
# Warnings are errors in every build of this script, as in CI, so that both compile the same objects and
# share the compiler cache.
# Each configuration keeps its own build folder (build-tests, build-asan, build-fuzz; the README's
# first command uses build/), so no run rebuilds another's work and a second run rebuilds only
# what changed. JOBS sets the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-10}
export STREVIO_TEST_TMP=${STREVIO_TEST_TMP:-/tmp}
summary=()

# The three builds take about 14 GB beside the sources and the tests write media to the temporary
# folder; a full disk otherwise shows up as a scatter of unrelated test failures.
for dir in "$root" "$STREVIO_TEST_TMP"; do
  free_gb=$(df -P -k "$dir" | awk 'NR == 2 { print int($4 / 1048576) }')
  if [ "${free_gb:-0}" -lt 16 ]; then
    echo "warning: only ${free_gb} GB free on the disk of $dir; the builds and tests need about 16 GB" >&2
  fi
done

# The three configurations and the README's Release build together need a few GB of compiler cache;
# ccache's default of 5 GB would evict one configuration's objects while building the next.
if command -v ccache >/dev/null && [ -z "${CCACHE_MAXSIZE:-}" ]; then
  cache_gb=$(ccache -k max_size 2>/dev/null | sed -n 's/^\([0-9.]*\)G$/\1/p')
  if [ -z "$cache_gb" ] || awk -v size="$cache_gb" 'BEGIN { exit !(size < 10) }'; then
    export CCACHE_MAXSIZE=10G
  fi
fi

run_ctest() {  # build-dir label
  local log
  log=$(mktemp)
  set +e
  ctest --test-dir "$1" -j"$jobs" --output-on-failure --timeout 600 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1 || true)
  local skipped
  skipped=$(grep -c '(Skipped)' "$log" || true)
  rm -f "$log"
  summary+=("$2: ${line:-no result}; ${skipped} skipped")
  # A skipped test says why; show it, since ctest prints no output for it.
  if [ "$skipped" -gt 0 ] && [ -f "$1/Testing/Temporary/LastTest.log" ]; then
    echo "Reasons given by the skipped tests:"
    grep -A1 -E ': Skipped$' "$1/Testing/Temporary/LastTest.log" | grep -v -E ': Skipped$|^--$' | sort | uniq -c || true
  fi
  return "$rc"
}

# Test names stay short enough to read in a list (a parameter value must not become the name).
check_test_names() {
  local longest
  longest=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | awk '{ print length($0) }' | sort -n | tail -n1)
  if [ "${longest:-0}" -gt 160 ]; then
    echo "A ctest name is ${longest} characters long:"
    ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' | awk 'length($0) > 160' | cut -c1-200
    return 1
  fi
}

echo "== build (RelWithDebInfo)"
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTREVIO_WERROR=ON >/dev/null
cmake --build build-tests -j"$jobs"
check_test_names build-tests
run_ctest build-tests "tests"

echo "== build (AddressSanitizer + UBSan)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTREVIO_SANITIZE=ON -DSTREVIO_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt" \
  run_ctest build-asan "sanitizer tests"

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTREVIO_FUZZ=ON -DSTREVIO_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers
fuzzers=$(sed -n 's/^strevio_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
# The readers of whole text documents take inputs up to 1 MB from the first run on, so that work that
# grows faster than the input (a quadratic scan) shows up as a time-out.
text_readers=" JsonReaderFuzzer TextDecodingFuzzer SrtReaderFuzzer WebVttReaderFuzzer AssReaderFuzzer
  M3UPlaylistParserFuzzer ChapterParserFuzzer LanguagePackFuzzer LibraryDocumentFuzzer MediaNotesImporterFuzzer
  SettingsDecoderFuzzer TarnReleaseLogReaderFuzzer TarnLogReaderFuzzer "
fuzz_passed=0
fuzz_failed=0
for name in $fuzzers; do
  work=$(mktemp -d)
  mkdir -p "$work/corpus" "$root/build-fuzz/artifacts"
  for seed in "fuzz/corpus/$name" "fuzz/regressions/$name"; do
    if [ -d "$seed" ]; then cp -r "$seed/." "$work/corpus/" 2>/dev/null || true; fi
  done
  # The media reader starts from real files, made here since no media is committed.
  if [ "$name" = MediaAssetFuzzer ]; then fuzz/make-media-seeds.sh "$work/corpus"; fi
  size_options=()
  if [[ "$text_readers" == *" $name"[[:space:]]* ]]; then size_options=(-max_len=1048576 -len_control=0); fi
  if "$root/build-fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -timeout=20 \
       "${size_options[@]}" -artifact_prefix="$root/build-fuzz/artifacts/$name-" "$work/corpus" >"$work/log" 2>&1; then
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
