#pragma once
// The changes the crash test's child makes, step by step. The test replays them on a store that cannot
// write, to know every library the child may have written.
#include <string>
#include <vector>

#include "StrevioCore/Services/PlaybackLibraryStore.h"
#include "tests/StrevioCore/Services/LibraryFixtures.h"

namespace strevio::test {

constexpr int kCrashScriptSteps = 300;

inline platform::Url crashMediaURL(int n) {
  return platform::Url::fileURL("/media/crash/clip-" + std::to_string(n) + ".mkv");
}

// Step 1 to kCrashScriptSteps; every step commits a change, synchronous or asynchronous.
inline void applyCrashStep(PlaybackLibraryStore& store, int step) {
  const auto id = static_cast<uint64_t>(step);
  switch (step % 7) {
    case 0:
      store.addToPlaylist(mediaItem(id, crashMediaURL(step % 11), "Clip " + std::to_string(step), step));
      break;
    case 1:
      store.recordPlaybackProgressAsync(crashMediaURL(step % 5), 10.0 + step, 0);
      break;
    case 2:
      store.addBookmark(bookmarkAt(id, step * 1.5), crashMediaURL(step % 4));
      break;
    case 3:
      store.upsertNote(noteAt(id % 9, step * 0.5, "note " + std::to_string(step)), crashMediaURL(step % 3));
      break;
    case 4: {
      StrevioSettings settings;
      settings.volume = (step % 50) / 100.0;
      store.saveSettingsAsync(settings);
      break;
    }
    case 5: {
      std::vector<TVChannel> channels;
      for (int i = 0; i <= step % 4; ++i)
        channels.push_back(channel(1000 + i, 9 - i, "Channel " + std::to_string(step)));
      store.saveTVChannelsAsync(channels);
      break;
    }
    default:
      store.recordRecent(mediaItem(id, crashMediaURL(step % 6), "Recent " + std::to_string(step), 100));
      break;
  }
}

}  // namespace strevio::test
