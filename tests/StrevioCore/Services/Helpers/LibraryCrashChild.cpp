// Child program of the library crash test: opens a store on the folder it is given, says "ready" on
// standard output, then makes the crash script's changes until it is killed (or has made them all, or
// has run for a while).
#include <chrono>
#include <cstdio>
#include <string>

#include "Platform/Concurrency/Clock.h"
#include "StrevioCore/Services/PlaybackLibraryStore.h"
#include "tests/StrevioCore/Services/Helpers/LibraryCrashScript.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: LibraryCrashChild <library folder>\n", stderr);
    return 2;
  }
  platform::ManualClock clock(strevio::test::kFixedDate);
  strevio::PlaybackLibraryStore store(platform::Url::fileURL(argv[1], /*isDirectory=*/true), 5, clock);
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int step = 1; step <= strevio::test::kCrashScriptSteps && std::chrono::steady_clock::now() < deadline; ++step) {
    strevio::test::applyCrashStep(store, step);
  }
  store.flushPendingWrites();
  return 0;
}
