#pragma once
// The owner of the library document "library.json". The whole library lives in memory under one lock;
// readers get copies. Every committed change counts one generation and rewrites the whole document on
// the store's own serial queue, synchronously or asynchronously as the operation prescribes; a queued
// write that finds a newer generation committed when it runs writes nothing, so the newest library is
// the one that reaches the disk.
//
// A document that exists but cannot be read leaves the store on the default library; before the first
// write would replace it, the unreadable file is kept beside it as "library.json.unreadable-<UTC time>"
// (said once on standard error), so the user's data is never overwritten unseen. The document and that
// copy are private files (0600), in folders the store creates 0700.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/DedicatedSerialQueue.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Models/MediaBookmark.h"
#include "StrevioCore/Models/MediaNote.h"
#include "StrevioCore/Models/StrevioMediaItem.h"
#include "StrevioCore/Models/StrevioSettings.h"
#include "StrevioCore/Models/TVChannel.h"
#include "StrevioCore/Services/PlaybackLibrarySnapshot.h"
#include "StrevioCore/Services/PlaybackLibraryStoreReadFailure.h"

namespace strevio {

class PlaybackLibraryStore {
 public:
  static constexpr const char* ioQueueLabel = "com.veyra.strevio.libraryStore.io";

  // Progress positions below this are not worth keeping (exactly this is kept).
  static constexpr double shortestPositionWorthKeeping = 2.0;
  // Only media longer than this can be finished.
  static constexpr double shortestFinishableDuration = 30.0;
  // A position at or beyond this fraction of the duration finishes the medium.
  static constexpr double finishedFraction = 0.97;
  // Asynchronous progress closer than this to the stored position is not committed.
  static constexpr double smallestAsynchronousStep = 0.25;

  // baseDirectory: a folder URL, absent for "$XDG_DATA_HOME/Veyra/Strevio". maxRecentItems below 1
  // becomes 1. Loads the document; never fails and never writes. The clock stamps recent items and the
  // name under which an unreadable document is kept.
  PlaybackLibraryStore(std::optional<platform::Url> baseDirectory, int64_t maxRecentItems,
                       platform::Clock& clock = platform::Clock::system());
  // Asynchronous writes still queued are dropped; flush first to keep them.
  ~PlaybackLibraryStore();
  PlaybackLibraryStore(const PlaybackLibraryStore&) = delete;
  PlaybackLibraryStore& operator=(const PlaybackLibraryStore&) = delete;

  const platform::Url& baseDirectory() const { return baseDirectory_; }
  const platform::Url& libraryFileURL() const { return libraryFileURL_; }
  int64_t maxRecentItems() const { return maxRecentItems_; }
  // The serial queue "com.veyra.strevio.libraryStore.io" that runs every write of the document, one at a
  // time, in submission order, on a thread of its own: synchronous operations called from worker-pool
  // threads (any number of them) never wait for a pool thread. Work given to it must not call the
  // store's synchronous operations.
  platform::DedicatedSerialQueue& ioQueue() { return ioQueue_; }

  // A copy of the whole library.
  PlaybackLibrarySnapshot currentSnapshot() const;
  // Returns when every write submitted before the call has run or been skipped.
  void flushPendingWrites();
  // Flushes, then reads the document again; keeps the library in memory when it cannot be read.
  void reload();
  // Why the document that is there could not be read at the last load or reload; nothing when it was
  // read, when there was none, or once it has been kept aside and replaced.
  std::optional<PlaybackLibraryStoreReadFailure> documentReadFailure() const;

  // --- Reads.
  std::vector<StrevioMediaItem> playlist() const;
  std::vector<StrevioMediaItem> recentItems() const;
  StrevioSettings settings() const;
  std::vector<TVChannel> tvChannels() const;
  std::optional<double> resumePosition(const platform::Url& mediaURL) const;
  std::vector<MediaBookmark> bookmarks(const platform::Url& mediaURL) const;
  std::vector<MediaNote> notes(const platform::Url& mediaURL) const;

  // --- Changes. Synchronous ones return after their write has run (or was overtaken by a newer one);
  // asynchronous ones return at once. None throws; a failed write is said on standard error, once for a
  // run of failures, with its cause.

  // An entry with the same media key takes the item's title (and its duration when above 0) in place;
  // otherwise the item is appended.
  std::vector<StrevioMediaItem> addToPlaylist(const StrevioMediaItem& item);
  std::vector<StrevioMediaItem> removeFromPlaylist(const platform::Uuid& id);
  void clearPlaylist();
  // Replaces the first entry with the item's id or media key; commits nothing when none matches.
  void updatePlaylistItem(const StrevioMediaItem& item);
  // To the front, stamped now, earlier entries of the medium removed, cut to maxRecentItems.
  void recordRecent(const StrevioMediaItem& item);

  void setResumePosition(const platform::Url& mediaURL, double seconds);
  void recordPlaybackProgress(const platform::Url& mediaURL, double seconds, double duration);
  void clearResumePosition(const platform::Url& mediaURL);
  void recordPlaybackProgressAsync(const platform::Url& mediaURL, double seconds, double duration);
  void clearResumePositionAsync(const platform::Url& mediaURL);

  std::vector<MediaBookmark> addBookmark(const MediaBookmark& bookmark, const platform::Url& mediaURL);
  std::vector<MediaBookmark> removeBookmark(const platform::Uuid& id, const platform::Url& mediaURL);

  std::vector<MediaNote> upsertNote(const MediaNote& note, const platform::Url& mediaURL);
  std::vector<MediaNote> replaceNotes(const std::vector<MediaNote>& notes, const platform::Url& mediaURL);
  std::vector<MediaNote> removeNote(const platform::Uuid& id, const platform::Url& mediaURL);

  // Renumbered from 1 first; commits nothing when the result equals the stored list.
  void saveTVChannelsAsync(const std::vector<TVChannel>& channels);

  void saveSettings(const StrevioSettings& settings);
  // Commits nothing when the record equals the stored one.
  void saveSettingsAsync(const StrevioSettings& settings);

  // The settings and the last resume position in one synchronous write.
  void saveTerminationState(const StrevioSettings& settings, const std::optional<platform::Url>& resumeURL,
                            double resumeSeconds, double duration);

  // The media key of a URL, StrevioMediaItem::canonicalKey: the standardized, decoded path of a file URL
  // (percent-encoded behind "file://" when it is no UTF-8 text), else the absolute string; in composed
  // form (NFC), so that keys equal under canonical equivalence are one key.
  static std::string mediaKey(const platform::Url& url);

  // Creates the folder (0700, with any missing parents), encodes the snapshot and replaces the document
  // atomically with a private file (0600; temporary file, flushed to disk, renamed). False when any step
  // failed, which leaves the document as it was. Never throws.
  static bool writeSnapshot(const PlaybackLibrarySnapshot& snapshot, const platform::Url& to,
                            const platform::Url& baseDirectory);

 private:
  struct State;

  template <typename Change>
  void commit(bool synchronous, Change&& change);
  void persistSync(PlaybackLibrarySnapshot snapshot, uint64_t generation);
  void persistAsync(PlaybackLibrarySnapshot snapshot, uint64_t generation);
  // The write job: skipped when a newer generation has been committed.
  static void runWriteJob(State& state, const PlaybackLibrarySnapshot& snapshot, uint64_t generation);

  platform::Url baseDirectory_;
  platform::Url libraryFileURL_;
  int64_t maxRecentItems_;
  platform::Clock& clock_;
  // Declared before the state so that the state goes first: queued asynchronous jobs, which outlive the
  // queue object, then find no store and write nothing.
  platform::DedicatedSerialQueue ioQueue_;
  std::shared_ptr<State> state_;
};

}  // namespace strevio
