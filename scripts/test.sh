#!/usr/bin/env bash
# Runs every check, stage by stage, and goes on past a failing stage so that the summary shows them all:
#   release       the README's first command (the tool alone, Release, CI=true: warnings are errors),
#                 then the tool's version and the README's example;
#   build         everything (libraries, tests, fuzz replays, benchmarks) under AddressSanitizer + UBSan;
#   tests         every unit and end-to-end test in that build (the permission tests run themselves
#                 as the user nobody when run as root);
#   fuzz build    the libFuzzer targets (clang);
#   fuzz          each fuzz target for FUZZ_SECONDS (default 10), several at once.
# Each stage prints its time; the exit code is 1 when any stage failed.
# Each configuration keeps its own build folder (build-release, build-asan, build-fuzz; the README's
# first command uses build/), so no run rebuilds another's work and a second run rebuilds only what
# changed. JOBS sets the parallel jobs (default: every core).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh || exit 1

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-10}
export STREVIO_TEST_TMP=${STREVIO_TEST_TMP:-/tmp}
summary=()
failed=0
started=$SECONDS

# The builds take about 9 GB beside the sources and the tests write media to the temporary folder; a
# full disk otherwise shows up as a scatter of unrelated test failures.
for dir in "$root" "$STREVIO_TEST_TMP"; do
  free_gb=$(df -P -k "$dir" | awk 'NR == 2 { print int($4 / 1048576) }')
  if [ "${free_gb:-0}" -lt 12 ]; then
    echo "warning: only ${free_gb} GB free on the disk of $dir; the builds and tests need about 12 GB" >&2
  fi
done

# The configurations together need a few GB of compiler cache; ccache's default of 5 GB would evict
# one configuration's objects while building the next.
if command -v ccache >/dev/null && [ -z "${CCACHE_MAXSIZE:-}" ]; then
  cache_gb=$(ccache -k max_size 2>/dev/null | sed -n 's/^\([0-9.]*\)G$/\1/p')
  if [ -z "$cache_gb" ] || awk -v size="$cache_gb" 'BEGIN { exit !(size < 10) }'; then
    export CCACHE_MAXSIZE=10G
  fi
fi

duration() {  # seconds
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# stage <name> <function>: runs it, prints its result and time, and notes both for the summary.
stage() {
  local name=$1
  shift
  echo "== $name"
  local begin=$SECONDS
  "$@"
  local rc=$?
  local took
  took=$(duration $((SECONDS - begin)))
  if [ "$rc" -eq 0 ]; then
    echo "== $name: ok ($took)"
    summary+=("$(printf '%-12s ok      %s' "$name" "$took")${stage_note:+; $stage_note}")
  else
    failed=1
    echo "== $name: FAILED ($took)"
    summary+=("$(printf '%-12s FAILED  %s' "$name" "$took")${stage_note:+; $stage_note}")
  fi
  stage_note=""
}
stage_note=""

readme_release() {
  CI=true cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTREVIO_WERROR=ON >/dev/null &&
    CI=true cmake --build build-release -j"$jobs" --target strevio &&
    ./build-release/strevio --version &&
    ./build-release/strevio sub-retime examples/talk.en.srt --offset 1.5 --out build-release/talk-synced.vtt
}

sanitizer_build() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTREVIO_SANITIZE=ON -DSTREVIO_WERROR=ON >/dev/null &&
    cmake --build build-asan -j"$jobs" -- -k 0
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

sanitizer_tests() {
  local names_ok=0
  check_test_names build-asan || names_ok=1
  local log
  log=$(mktemp)
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/scripts/lsan-suppressions.txt" \
    ctest --test-dir build-asan -j"$jobs" --output-on-failure --timeout 600 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line skipped
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1)
  skipped=$(grep -c '(Skipped)' "$log")
  rm -f "$log"
  stage_note="${line:-no result}; ${skipped} skipped"
  # A skipped test says why; show it, since ctest prints no output for it.
  if [ "$skipped" -gt 0 ] && [ -f build-asan/Testing/Temporary/LastTest.log ]; then
    echo "Reasons given by the skipped tests:"
    grep -A1 -E ': Skipped$' build-asan/Testing/Temporary/LastTest.log | grep -v -E ': Skipped$|^--$' | sort | uniq -c
  fi
  [ "$rc" -eq 0 ] && [ "$names_ok" -eq 0 ]
}

fuzz_build() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTREVIO_FUZZ=ON \
    -DSTREVIO_WERROR=ON >/dev/null &&
    cmake --build build-fuzz -j"$jobs" --target fuzzers -- -k 0
}

# The readers of whole text documents (and the media header readers) take inputs up to 1 MB from the first
# run on, so that work that grows faster than the input (a quadratic scan) shows up as a time-out.
text_readers=" JsonReaderFuzzer TextDecodingFuzzer SrtReaderFuzzer WebVttReaderFuzzer AssReaderFuzzer
  M3UPlaylistParserFuzzer ChapterParserFuzzer LanguagePackFuzzer LibraryDocumentFuzzer MediaNotesImporterFuzzer
  SettingsDecoderFuzzer TarnReleaseLogReaderFuzzer TarnLogReaderFuzzer ISOMediaHeaderFuzzer MatroskaHeaderFuzzer
  FragmentTimingFuzzer "

# run_fuzzer <name> <work folder>: its exit code; the log and the seed corpus are in the folder.
run_fuzzer() {
  local name=$1 work=$2
  mkdir -p "$work/corpus" "$root/build-fuzz/artifacts"
  for seed in "fuzz/corpus/$name" "fuzz/regressions/$name"; do
    if [ -d "$seed" ]; then cp -r "$seed/." "$work/corpus/" 2>/dev/null || true; fi
  done
  # The media reader starts from real files, made here since no media is committed.
  if [ "$name" = MediaAssetFuzzer ]; then fuzz/make-media-seeds.sh "$work/corpus" >/dev/null 2>&1; fi
  if [ "$name" = ISOMediaHeaderFuzzer ]; then fuzz/make-header-seeds.sh "$work/corpus" >/dev/null 2>&1; fi
  if [ "$name" = MatroskaHeaderFuzzer ]; then fuzz/make-header-seeds.sh "$work/corpus" mkv >/dev/null 2>&1; fi
  if [ "$name" = FragmentTimingFuzzer ]; then fuzz/make-fragment-seeds.sh "$work/corpus" >/dev/null 2>&1; fi
  local size_options=()
  if [[ "$text_readers" == *" $name"[[:space:]]* ]]; then size_options=(-max_len=1048576 -len_control=0); fi
  if [ ! -x "$root/build-fuzz/fuzz/$name" ]; then
    echo "$name was not built" >"$work/log"
    return 1
  fi
  "$root/build-fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=4096 -timeout=20 \
    "${size_options[@]}" -artifact_prefix="$root/build-fuzz/artifacts/$name-" "$work/corpus" >"$work/log" 2>&1
}

# Several targets at once (each runs on one core), as many as the jobs and the memory allow (a target
# stays far below its 4 GB limit unless it finds a fault).
fuzz_run() {
  local fuzzers
  fuzzers=$(sed -n 's/^strevio_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
  local memory_gb at_once
  memory_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
  at_once=$((memory_gb / 3))
  if [ "$at_once" -gt "$jobs" ]; then at_once=$jobs; fi
  if [ "$at_once" -lt 1 ]; then at_once=1; fi
  local scratch
  scratch=$(mktemp -d)
  local running=0 name
  for name in $fuzzers; do
    (
      if run_fuzzer "$name" "$scratch/$name"; then touch "$scratch/$name/ok"; fi
    ) &
    running=$((running + 1))
    if [ "$running" -ge "$at_once" ]; then
      wait -n
      running=$((running - 1))
    fi
  done
  wait
  local passed=0 fuzz_failed=0
  for name in $fuzzers; do
    if [ -f "$scratch/$name/ok" ]; then
      passed=$((passed + 1))
      echo "fuzz $name: ok ($(grep -o 'Done [0-9]* runs' "$scratch/$name/log" | tail -n1))"
    else
      fuzz_failed=$((fuzz_failed + 1))
      tail -n 40 "$scratch/$name/log"
      echo "fuzz $name: FAILED; keep the crashing input from build-fuzz/artifacts in fuzz/regressions/$name/"
    fi
  done
  rm -rf "$scratch"
  stage_note="$passed passed, $fuzz_failed failed, ${fuzz_seconds}s each, $at_once at once"
  [ "$fuzz_failed" -eq 0 ]
}

stage "release" readme_release
stage "build" sanitizer_build
stage "tests" sanitizer_tests
stage "fuzz build" fuzz_build
stage "fuzz" fuzz_run

echo "== summary ($(duration $((SECONDS - started))) in all, $jobs jobs)"
printf '%s\n' "${summary[@]}"
exit "$failed"
