/*
 * Keeps a media library in memory behind one mutex and mirrors it to a JSON file. The file is
 * loaded at creation; after that each change goes through commit, which edits the library under
 * the lock, gives the change a number and hands a copy to a serial queue for writing. Synchronous
 * changes wait for their job, asynchronous ones do not, and a job overtaken by a newer number
 * writes nothing. A file that could not be read is first kept under another name, and if that
 * fails it is not replaced.
 */
#include "StrevioCore/Services/PlaybackLibraryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/TextScanning.h"
#include "StrevioCore/Models/MediaNoteExporter.h"
#include "StrevioCore/Models/TVChannelGuideHelper.h"

namespace strevio {

// Everything a write job needs, held apart from the store so that a queued job can refer to it
// weakly and find out that the store is gone. The path is computed from this->libraryFileURL
// because the parameter of that name has already been moved from; this relies on the URL being
// declared before the path.
struct PlaybackLibraryStore::State {
  State(platform::Url libraryFileURL, platform::Url baseDirectory, platform::Clock& clock)
      : libraryFileURL(std::move(libraryFileURL)),
        baseDirectory(std::move(baseDirectory)),
        libraryPath(this->libraryFileURL.isFileURL() ? this->libraryFileURL.path() : std::string()),
        clock(clock) {}

  // Fixed at creation.
  const platform::Url libraryFileURL;
  // The folder to create before a write.
  const platform::Url baseDirectory;
  const std::string libraryPath;  // empty when the document URL is not a file URL
  platform::Clock& clock;

  // Guards everything below. Never held while the document is written.
  mutable std::mutex lock;
  // The library as the callers see it. It can be ahead of the file while a job is queued or after
  // a write has failed.
  PlaybackLibrarySnapshot snapshot;
  // Number of the latest change. commit raises it in the same hold of the lock in which it copies
  // the snapshot, so an equal number tells a job that its copy is the newest.
  uint64_t persistGeneration = 0;
  // Why the document on disk could not be read when last loaded; while set, it is kept aside before
  // anything replaces it.
  std::optional<PlaybackLibraryStoreReadFailure> unreadableDocument;
  // Set at the first failure to keep the document aside and not cleared again, so that warning
  // appears once in the life of this state although each later job tries anew.
  bool setAsideFailureReported = false;

  // Touched only by write jobs, which the queue runs one at a time.
  bool lastWriteFailed = false;
};

namespace {

using Snapshot = PlaybackLibrarySnapshot;

constexpr const char* kLibraryFileName = "library.json";

// An empty string marks a URL that is no file; writeDocument refuses such a location.
std::string filePath(const platform::Url& url) { return url.isFileURL() ? url.path() : std::string(); }

platform::Url defaultBaseDirectory() {
  const std::string veyra = platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra");
  return platform::Url::fileURL(platform::FilePaths::appending(veyra, "Strevio"), /*isDirectory=*/true);
}

using ReadFailure = PlaybackLibraryStoreReadFailure;

// Three results are possible: a snapshot when the document was read, a failure when one is there
// but unusable, and neither when there is no document. The two are never set together.
struct LoadedDocument {
  std::optional<Snapshot> snapshot;
  // A file is there but could not be read or decoded.
  std::optional<ReadFailure> failure;
};

LoadedDocument unreadable(ReadFailure::Kind kind, int errorNumber = 0, std::string detail = {}) {
  return {std::nullopt, ReadFailure{kind, errorNumber, std::move(detail)}};
}

// True for zero bytes too, since nothing other than white space is found in them.
bool isBlank(std::string_view bytes) {
  return bytes.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The document's bytes, read piece by piece from one open file: a document above the largest size is
// refused from its size, and reading stops at the first NUL byte, so that a file of zeros left by a crash
// costs neither the memory nor the time of reading it whole. Opened without blocking, so that a FIFO
// fails at once.
struct DocumentBytes {
  bool absent = false;  // no document (or no folder): a new library, not an unreadable one
  std::string bytes;
  std::optional<ReadFailure> failure;
};

DocumentBytes readDocumentBytes(const std::string& path) {
  // Builds the failed result; the size is filled in only for a document that is too large.
  auto failed = [](ReadFailure::Kind kind, int errorNumber = 0, int64_t size = 0) {
    return DocumentBytes{false, {}, ReadFailure{kind, errorNumber, {}, size}};
  };
  // O_CLOEXEC keeps the descriptor out of programs started by this process, and O_NOCTTY keeps a
  // terminal at this path from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // ENOTDIR means that a parent in the path is not a folder, so no document can exist there
    // either.
    if (errno == ENOENT || errno == ENOTDIR) return {true, {}, std::nullopt};
    return failed(ReadFailure::Kind::fileUnreadable, errno);
  }
  // Closes the descriptor on every way out, exceptions included. The result of a return is built
  // first, so close cannot disturb an errno passed to it.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(ReadFailure::Kind::fileUnreadable, errno);
  // Opening a folder read-only succeeds, so it has to be recognised here.
  if (S_ISDIR(info.st_mode)) return failed(ReadFailure::Kind::fileUnreadable, EISDIR);
  // FileIO's code for a FIFO, socket or device, which the failure describes as "not a regular file".
  if (!S_ISREG(info.st_mode)) return failed(ReadFailure::Kind::fileUnreadable, EINVAL);
  const int64_t largest = ReadFailure::kLargestDocumentBytes;
  // Must come before the reserve below, which would otherwise ask for as much memory as the file
  // claims to need.
  if (info.st_size > largest) return failed(ReadFailure::Kind::tooLarge, 0, info.st_size);

  DocumentBytes document;
  document.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char piece[64 * 1024];
  while (true) {
    // The offset is the number of bytes already kept, so a call repeated after EINTR asks for the
    // same piece again. After one full piece of 65536 bytes the next read starts at 65536.
    const ssize_t got = ::pread(fd, piece, sizeof piece, static_cast<off_t>(document.bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(ReadFailure::Kind::fileUnreadable, errno);
    }
    // The end is where the file really ends, not where fstat put it; a file that shrank or grew in
    // the meantime is still read to its end.
    if (got == 0) return document;
    const std::string_view read(piece, static_cast<std::size_t>(got));
    if (read.find('\0') != std::string_view::npos) return failed(ReadFailure::Kind::holdsNul);
    // It grew past the largest size since fstat.
    const auto size = static_cast<int64_t>(document.bytes.size() + read.size());
    // Tested before the append, so the collected bytes never exceed the limit.
    if (size > largest) return failed(ReadFailure::Kind::tooLarge, 0, size);
    document.bytes.append(read);
  }
}

// Decodes as PlaybackLibrarySnapshot::decodeDocument does, telling why the bytes are no document.
LoadedDocument loadDocument(const std::string& path) {
  // Without a path there is nothing to read: neither a snapshot nor a failure, as for a new
  // library.
  if (path.empty()) return {};
  DocumentBytes document;
  try {
    document = readDocumentBytes(path);
  } catch (const std::exception&) {
    // Reading reports its own errors by value, so what arrives here is an exception such as a
    // failed allocation; it is recorded as ENOMEM.
    return unreadable(ReadFailure::Kind::fileUnreadable, ENOMEM);
  }
  if (document.absent) return {};
  if (document.failure) return {std::nullopt, std::move(document.failure)};
  const std::string bytes = std::move(document.bytes);
  // The checks run from the coarsest to the finest, so the failure names the first thing that is
  // wrong. White space alone is valid UTF-8 and would otherwise be reported as not being JSON.
  if (isBlank(bytes)) return unreadable(ReadFailure::Kind::empty);
  if (!platform::TextScanning::isValidUTF8(bytes)) return unreadable(ReadFailure::Kind::notUTF8);
  const std::optional<nlohmann::json> value = platform::JsonReader::parse(bytes);
  if (!value) return unreadable(ReadFailure::Kind::notJSON);
  if (!value->is_object()) return unreadable(ReadFailure::Kind::notAnObject);
  try {
    return {Snapshot::fromJson(*value), std::nullopt};
  } catch (const std::exception& error) {
    // Keeps the decoder's message, which can name the record through the path built while
    // decoding.
    return unreadable(ReadFailure::Kind::recordUnreadable, 0, error.what());
  }
}

// "20240501T120000Z": the time stamp of a kept document, without characters that trouble file names.
std::string compactTimeStamp(platform::Date date) {
  std::string stamp = date.iso8601();
  // "2024-05-01T12:00:00Z" loses two hyphens and two colons. Documents kept under the same stamp
  // are told apart by the number that keepDocumentAside adds.
  std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
  return stamp;
}

// nothingThere is no failure: the document has vanished, so nothing can be lost by writing a new
// one.
enum class SetAsideOutcome { kept, nothingThere, failed };

// keptPath is filled only for kept, and failure only for failed.
struct SetAside {
  SetAsideOutcome outcome = SetAsideOutcome::failed;
  std::string keptPath;
  std::string failure;
};

// The kept copy holds the user's library as the document does, so it is private too. A hard link shares
// the document's mode, which an older version wrote readable by all: narrow it. Anything but a regular
// file (a FIFO, a symbolic link) holds no library bytes and is left as it is.
bool isPrivateOrNoFile(const std::string& path) {
  // lstat looks at the name itself, so a symbolic link is seen as a link and its target's mode
  // stays untouched.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  // No bits for group or others means there is nothing to narrow. Mode 0644 has 0044 left under
  // this mask and becomes 0600 below; the owner's bits stay as they were.
  if ((info.st_mode & 0077) == 0) return true;
  return ::chmod(path.c_str(), info.st_mode & 0700) == 0;
}

// Keeps the document under a new name beside it. A hard link keeps the old bytes in place until the new
// document replaces them, so there is no moment without a document; where links are not possible the
// bytes are copied.
SetAside keepDocumentAside(const std::string& path, platform::Date now) {
  // For library.json the names tried are library.json.unreadable-20240501T120000Z, then the same
  // with -2, -3 and so on up to -100.
  const std::string base = path + ".unreadable-" + compactTimeStamp(now);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string candidate = attempt == 1 ? base : fmt::format("{}-{}", base, attempt);
    // link never replaces an existing name, so an earlier kept document cannot be overwritten by
    // this step.
    if (::link(path.c_str(), candidate.c_str()) == 0) {
      if (isPrivateOrNoFile(candidate)) return {SetAsideOutcome::kept, candidate, {}};
      // Someone else's file that cannot be made private: copy it into a private file instead.
      ::unlink(candidate.c_str());
    } else {
      // Saved at once, because the calls that follow may change errno.
      const int error = errno;
      if (error == EEXIST) continue;
      // The document, or the folder that held it, is no longer there.
      if (error == ENOENT) return {SetAsideOutcome::nothingThere, {}, {}};
      // link can fail for another reason, such as a file system without hard links, while the name
      // is taken as well. The copy below must not land on that file, so the next name is tried.
      if (platform::FileIO::exists(candidate)) continue;
    }
    try {
      // Reached when no link could be made or the link could not be made private. A failure here
      // ends the search, since another name would not make the document readable.
      const std::string bytes = platform::FileIO::readFile(path);
      platform::FileIO::writePrivateFileAtomically(candidate, bytes);
      return {SetAsideOutcome::kept, candidate, {}};
    } catch (const std::exception& failure) {
      return {SetAsideOutcome::failed, {}, failure.what()};
    }
  }
  return {SetAsideOutcome::failed, {}, "no free name to keep it under"};
}

// Message and line break go out in one call, so that output from another thread does not fall
// between them.
void report(const std::string& message) {
  const std::string line = message + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// The duration must exceed the minimum, so a medium with an unknown length of 0 or a very short
// one never counts as finished. A duration that is not a number fails the comparison and gives
// false too.
bool isFinishedPosition(double seconds, double duration) {
  return duration > PlaybackLibraryStore::shortestFinishableDuration &&
         seconds >= PlaybackLibraryStore::finishedFraction * duration;
}

std::string itemKey(const StrevioMediaItem& item) { return item.canonicalKey(); }

// Points into the given vector, so the result is valid only until that vector is changed, and null
// when no item matches. Only the first match is returned.
StrevioMediaItem* firstWithKey(std::vector<StrevioMediaItem>& items, const std::string& key) {
  for (StrevioMediaItem& item : items) {
    if (itemKey(item) == key) return &item;
  }
  return nullptr;
}

// Updates the position in up to three places: the map, the playlist entry and the recent entry.
// Zero is expressed in the map by having no entry, while the list entries store the number itself.
// The key comes from mediaKey and is compared with itemKey, so both must yield the same text for
// the same medium. The caller holds the lock.
void applyPosition(Snapshot& snapshot, const std::string& key, double seconds) {
  if (seconds <= 0) {
    snapshot.resumePositions.erase(key);
  } else {
    snapshot.resumePositions[key] = seconds;
  }
  if (StrevioMediaItem* entry = firstWithKey(snapshot.playlist, key)) entry->lastPositionSeconds = seconds;
  if (StrevioMediaItem* entry = firstWithKey(snapshot.recentItems, key)) entry->lastPositionSeconds = seconds;
}

// Works on the snapshot it is given without locking, so it can run inside a change passed to
// commit.
void clearPosition(Snapshot& snapshot, const std::string& key) {
  snapshot.resumePositions.erase(key);
  if (StrevioMediaItem* entry = firstWithKey(snapshot.playlist, key)) entry->lastPositionSeconds = 0;
}

// Ascending by time, stable. A time that is not a number (only possible through direct assignment)
// sorts last instead of breaking the ordering.
void sortBookmarks(std::vector<MediaBookmark>& bookmarks) {
  // Comparisons with NaN are always false, which would violate the strict weak ordering that
  // stable_sort requires. Times of 30, NaN and 10 come out as 10, 30, NaN.
  auto rank = [](double seconds) { return std::isnan(seconds) ? std::numeric_limits<double>::infinity() : seconds; };
  std::stable_sort(bookmarks.begin(), bookmarks.end(), [&](const MediaBookmark& a, const MediaBookmark& b) {
    return rank(a.timestampSeconds) < rank(b.timestampSeconds);
  });
}

// Uses find, since operator[] would insert an empty list and does not exist for a const map. The
// result is a copy that the caller may edit freely.
template <typename T>
std::vector<T> listOrEmpty(const std::map<std::string, std::vector<T>>& map, const std::string& key) {
  auto found = map.find(key);
  return found == map.end() ? std::vector<T>() : found->second;
}

// Removes the key for an empty list, so a medium whose last bookmark or note is deleted leaves no
// empty array in the document.
template <typename T>
void storeOrRemove(std::map<std::string, std::vector<T>>& map, const std::string& key, const std::vector<T>& list) {
  if (list.empty()) {
    map.erase(key);
  } else {
    map[key] = list;
  }
}

}  // namespace

// A limit below 2 becomes 1, so zero and negative values are accepted and the newest recent item
// is always kept. An unreadable document does not stop construction: the store starts with the
// default library and remembers the failure for the first write.
PlaybackLibraryStore::PlaybackLibraryStore(std::optional<platform::Url> baseDirectory, int64_t maxRecentItems,
                                           platform::Clock& clock)
    : baseDirectory_(baseDirectory ? std::move(*baseDirectory) : defaultBaseDirectory()),
      libraryFileURL_(baseDirectory_.appendingPathComponent(kLibraryFileName)),
      maxRecentItems_(maxRecentItems < 2 ? 1 : maxRecentItems),
      clock_(clock),
      ioQueue_(ioQueueLabel),
      state_(std::make_shared<State>(libraryFileURL_, baseDirectory_, clock)) {
  LoadedDocument loaded = loadDocument(state_->libraryPath);
  if (loaded.snapshot) state_->snapshot = std::move(*loaded.snapshot);
  state_->unreadableDocument = std::move(loaded.failure);
}

// Queued asynchronous jobs hold the state only weakly: once it is gone they write nothing.
PlaybackLibraryStore::~PlaybackLibraryStore() = default;

// A copy taken under the lock, so its members all belong to the same moment.
PlaybackLibrarySnapshot PlaybackLibraryStore::currentSnapshot() const {
  std::lock_guard guard(state_->lock);
  return state_->snapshot;
}

// The queue runs one job at a time, so an empty synchronous job returns only once the jobs ahead
// of it are done.
void PlaybackLibraryStore::flushPendingWrites() {
  ioQueue_.sync([] {});
}

void PlaybackLibraryStore::reload() {
  // Earlier changes have to reach the file first; otherwise reading it would bring back a state
  // from before them. This comes before the lock because write jobs take the same lock.
  flushPendingWrites();
  std::lock_guard guard(state_->lock);
  LoadedDocument loaded = loadDocument(state_->libraryPath);
  // When there is no document at all, neither branch runs: the library in memory and any
  // remembered failure stay as they are.
  if (loaded.snapshot) {
    state_->snapshot = std::move(*loaded.snapshot);
    state_->unreadableDocument.reset();
  } else if (loaded.failure) {
    // The library in memory stays, and would replace the unreadable document at the next write.
    state_->unreadableDocument = std::move(loaded.failure);
  }
}

std::optional<PlaybackLibraryStoreReadFailure> PlaybackLibraryStore::documentReadFailure() const {
  std::lock_guard guard(state_->lock);
  return state_->unreadableDocument;
}

// Bookmarks, notes and resume positions are filed under this key, so two URLs with the same
// canonical form share them.
std::string PlaybackLibraryStore::mediaKey(const platform::Url& url) {
  return StrevioMediaItem::canonicalKey(url);
}

namespace {

// The document holds history, notes and stream addresses with their credentials: it is written 0600,
// and the folders the store creates (its own and any missing parent) 0700. Folders that are already
// there keep their mode. Gives the cause of a failure, nothing on success; never throws.
std::optional<std::string> writeDocument(const PlaybackLibrarySnapshot& snapshot, const platform::Url& to,
                                         const platform::Url& baseDirectory) {
  const std::string folder = filePath(baseDirectory);
  const std::string document = filePath(to);
  // Refused before anything touches the disk.
  if (folder.empty() || document.empty()) return std::string("the library location is not a file URL");
  try {
    // The folder comes first, since the document is created inside it.
    platform::FileIO::createDirectories(folder, 0700);
    // Encoded completely before the file is touched: a number that cannot be encoded throws here
    // and leaves the old document as it was.
    const std::string bytes = snapshot.encodeDocument();
    platform::FileIO::writePrivateFileAtomically(document, bytes);
    return std::nullopt;
  } catch (const std::exception& failure) {
    // The document keeps its previous content and the library in memory keeps the change; the next
    // write that runs carries it.
    return std::string(failure.what());
  } catch (...) {
    return std::string("unknown error");
  }
}

}  // namespace

// Writes directly, without the queue, the generation check or the keeping aside of an unreadable
// document that runWriteJob adds.
bool PlaybackLibraryStore::writeSnapshot(const PlaybackLibrarySnapshot& snapshot, const platform::Url& to,
                                         const platform::Url& baseDirectory) {
  return !writeDocument(snapshot, to, baseDirectory).has_value();
}

// Runs on the queue. It checks that its snapshot is still the newest, keeps an unreadable document
// aside if there is one, then writes. The lock is taken only for short looks at the state and
// released during file work, so readers do not wait for the disk.
void PlaybackLibraryStore::runWriteJob(State& state, const PlaybackLibrarySnapshot& snapshot, uint64_t generation) {
  bool keepUnreadable = false;
  {
    std::lock_guard guard(state.lock);
    // With changes 5, 6 and 7 queued and 7 the latest number, jobs 5 and 6 return here and only 7
    // writes. Its copy was taken after theirs, so their changes need no write of their own. The
    // order in which the jobs arrive does not matter.
    if (state.persistGeneration != generation) return;
    keepUnreadable = state.unreadableDocument.has_value();
  }
  if (keepUnreadable) {
    const SetAside setAside = keepDocumentAside(state.libraryPath, state.clock.now());
    std::lock_guard guard(state.lock);
    // Returning without clearing unreadableDocument leaves the file untouched and makes the next
    // job try again.
    if (setAside.outcome == SetAsideOutcome::failed) {
      if (!state.setAsideFailureReported) {
        state.setAsideFailureReported = true;
        report(
            fmt::format("Warning: the library document '{}' could not be read and could not be kept aside ({}); "
                        "it is left as it is and library changes are not saved.",
                        state.libraryPath, setAside.failure));
      }
      return;
    }
    // Cleared also when nothing was there, in that case without a message. If it stayed set, the
    // next job would move the freshly written document aside as though it were unreadable.
    state.unreadableDocument.reset();
    if (setAside.outcome == SetAsideOutcome::kept) {
      report(
          fmt::format("Warning: the library document '{}' could not be read; it was kept as '{}' and a new "
                      "library is saved in its place.",
                      state.libraryPath, setAside.keptPath));
    }
  }
  const std::optional<std::string> failure = writeDocument(snapshot, state.libraryFileURL, state.baseDirectory);
  // Said once for a run of failed writes (each job would fail the same way), and again only after a
  // write has succeeded in between.
  if (failure && !state.lastWriteFailed) {
    report(fmt::format("Warning: the library could not be saved to '{}': {}. Changes are kept in memory and "
                       "saved by the next write that succeeds.",
                       state.libraryPath, *failure));
  }
  // Needs no lock, because only jobs on the serial queue use this field.
  state.lastWriteFailed = failure.has_value();
}

void PlaybackLibraryStore::persistSync(PlaybackLibrarySnapshot snapshot, uint64_t generation) {
  State& state = *state_;
  // Capturing by reference is possible because sync returns only after the job has run, while the
  // snapshot and the state are still alive.
  ioQueue_.sync([&] { runWriteJob(state, snapshot, generation); });
}

void PlaybackLibraryStore::persistAsync(PlaybackLibrarySnapshot snapshot, uint64_t generation) {
  // A strong reference would keep the state alive for as long as jobs are queued, and they would
  // go on writing after the store is gone.
  std::weak_ptr<State> weakState = state_;
  // Shared, so that copying the job copies a pointer and not the whole library.
  auto shared = std::make_shared<const PlaybackLibrarySnapshot>(std::move(snapshot));
  ioQueue_.async([weakState, shared, generation] {
    // Held for the length of the job, so the state cannot disappear in the middle of a write.
    const std::shared_ptr<State> state = weakState.lock();
    if (!state) return;
    try {
      runWriteJob(*state, *shared, generation);
    } catch (...) {
      // Nothing escapes a queued job (it would end the process); a failed write keeps the old document.
    }
  });
}

// The single way in which the library is changed after loading, apart from reload. The change runs
// under the lock and returns whether there is something to save; on false no number is used and no
// job is queued. It must not call the store's own locking methods, because the mutex is not
// recursive.
template <typename Change>
void PlaybackLibraryStore::commit(bool synchronous, Change&& change) {
  std::unique_lock guard(state_->lock);
  if (!change(state_->snapshot)) return;
  // Number and copy are taken in the same hold of the lock, so no other change can slip in between
  // them.
  const uint64_t generation = ++state_->persistGeneration;
  PlaybackLibrarySnapshot copy = state_->snapshot;
  // Has to happen before persisting: a synchronous job takes this lock itself, and waiting for it
  // with the lock held would never end.
  guard.unlock();
  if (synchronous) {
    persistSync(std::move(copy), generation);
  } else {
    persistAsync(std::move(copy), generation);
  }
}

// --- Reads.

std::vector<StrevioMediaItem> PlaybackLibraryStore::playlist() const {
  // The list is copied while the lock is held; later changes do not reach the copy the caller
  // gets.
  std::lock_guard guard(state_->lock);
  return state_->snapshot.playlist;
}

std::vector<StrevioMediaItem> PlaybackLibraryStore::recentItems() const {
  std::lock_guard guard(state_->lock);
  return state_->snapshot.recentItems;
}

StrevioSettings PlaybackLibraryStore::settings() const {
  std::lock_guard guard(state_->lock);
  return state_->snapshot.settings;
}

std::vector<TVChannel> PlaybackLibraryStore::tvChannels() const {
  std::lock_guard guard(state_->lock);
  return state_->snapshot.tvChannels;
}

// Nothing means that no position is stored for this medium, which is how applyPosition records a
// position of zero.
std::optional<double> PlaybackLibraryStore::resumePosition(const platform::Url& mediaURL) const {
  const std::string key = mediaKey(mediaURL);
  std::lock_guard guard(state_->lock);
  auto found = state_->snapshot.resumePositions.find(key);
  if (found == state_->snapshot.resumePositions.end()) return std::nullopt;
  return found->second;
}

std::vector<MediaBookmark> PlaybackLibraryStore::bookmarks(const platform::Url& mediaURL) const {
  const std::string key = mediaKey(mediaURL);
  std::vector<MediaBookmark> list;
  {
    std::lock_guard guard(state_->lock);
    list = listOrEmpty(state_->snapshot.bookmarksByMedia, key);
  }
  // Sorted on reading as well as on adding, since lists loaded from a document are taken in the
  // order they have there, and joined ones simply follow each other. Working on the copy keeps the
  // sort outside the lock.
  sortBookmarks(list);
  return list;
}

std::vector<MediaNote> PlaybackLibraryStore::notes(const platform::Url& mediaURL) const {
  const std::string key = mediaKey(mediaURL);
  std::vector<MediaNote> list;
  {
    std::lock_guard guard(state_->lock);
    list = listOrEmpty(state_->snapshot.notesByMedia, key);
  }
  // Ordered on the way out for the same reason as the bookmarks.
  return MediaNoteExporter::sortedNotes(list);
}

// --- Playlist and recent items.

std::vector<StrevioMediaItem> PlaybackLibraryStore::addToPlaylist(const StrevioMediaItem& item) {
  const std::string key = itemKey(item);
  std::vector<StrevioMediaItem> result;
  commit(true, [&](Snapshot& snapshot) {
    // A medium already in the playlist keeps its place, its id and its last position; only the
    // title and a known duration are taken over. No second entry is added.
    if (StrevioMediaItem* entry = firstWithKey(snapshot.playlist, key)) {
      entry->title = item.title;
      // A duration of 0 does not erase a known one: 5400 stored and 0 given stays 5400.
      if (item.durationSeconds > 0) entry->durationSeconds = item.durationSeconds;
    } else {
      snapshot.playlist.push_back(item);
    }
    // Copied while the lock is still held, so the returned list is exactly the one this change
    // produced.
    result = snapshot.playlist;
    return true;
  });
  return result;
}

std::vector<StrevioMediaItem> PlaybackLibraryStore::removeFromPlaylist(const platform::Uuid& id) {
  std::vector<StrevioMediaItem> result;
  commit(true, [&](Snapshot& snapshot) {
    // An id that is not in the list removes nothing, but the library is still written and the list
    // returned.
    std::erase_if(snapshot.playlist, [&](const StrevioMediaItem& entry) { return entry.id() == id; });
    result = snapshot.playlist;
    return true;
  });
  return result;
}

void PlaybackLibraryStore::clearPlaylist() {
  commit(true, [](Snapshot& snapshot) {
    snapshot.playlist.clear();
    return true;
  });
}

void PlaybackLibraryStore::updatePlaylistItem(const StrevioMediaItem& item) {
  const std::string key = itemKey(item);
  commit(true, [&](Snapshot& snapshot) {
    for (StrevioMediaItem& entry : snapshot.playlist) {
      // The first entry that matches by id or by key is replaced whole, including its position and
      // duration. Matching by key finds the medium even if the caller's item carries a different
      // id.
      if (entry.id() == item.id() || itemKey(entry) == key) {
        entry = item;
        return true;
      }
    }
    // Without a match the item is not added, and nothing is written.
    return false;
  });
}

void PlaybackLibraryStore::recordRecent(const StrevioMediaItem& item) {
  const std::string key = itemKey(item);
  StrevioMediaItem stamped = item;
  stamped.addedAt = clock_.now();
  commit(true, [&](Snapshot& snapshot) {
    // Old entries of the same medium go first, so it appears once and moves to the front. With a
    // limit of 3 and the list A, B, C, recording B gives B, A, C, and recording D then gives D, B,
    // A.
    std::erase_if(snapshot.recentItems, [&](const StrevioMediaItem& entry) { return itemKey(entry) == key; });
    snapshot.recentItems.insert(snapshot.recentItems.begin(), stamped);
    // At least 1 by the constructor, so the cast is exact and the item just inserted survives the
    // trimming.
    const auto limit = static_cast<std::size_t>(maxRecentItems_);
    if (snapshot.recentItems.size() > limit) {
      snapshot.recentItems.erase(snapshot.recentItems.begin() + static_cast<std::ptrdiff_t>(limit),
                                 snapshot.recentItems.end());
    }
    return true;
  });
}

// --- Resume positions.

void PlaybackLibraryStore::setResumePosition(const platform::Url& mediaURL, double seconds) {
  // A number that is not finite cannot be encoded as JSON; once stored, it would make every later
  // write of the library fail.
  if (!std::isfinite(seconds)) return;
  const std::string key = mediaKey(mediaURL);
  // Negative input counts as zero, which removes the stored position: -5 has the same effect as 0.
  const double kept = std::max(seconds, 0.0);
  commit(true, [&](Snapshot& snapshot) {
    applyPosition(snapshot, key, kept);
    return true;
  });
}

void PlaybackLibraryStore::recordPlaybackProgress(const platform::Url& mediaURL, double seconds, double duration) {
  if (!std::isfinite(seconds)) return;
  // Tested before the lower limit, so a finished medium is cleared and starts from the beginning
  // next time.
  if (isFinishedPosition(seconds, duration)) {
    clearResumePosition(mediaURL);
    return;
  }
  // Too early to be worth keeping. A position stored before is left alone, so briefly opening a
  // medium does not lose the old place.
  if (seconds < shortestPositionWorthKeeping) return;
  const std::string key = mediaKey(mediaURL);
  commit(true, [&](Snapshot& snapshot) {
    applyPosition(snapshot, key, seconds);
    return true;
  });
}

void PlaybackLibraryStore::clearResumePosition(const platform::Url& mediaURL) {
  const std::string key = mediaKey(mediaURL);
  commit(true, [&](Snapshot& snapshot) {
    clearPosition(snapshot, key);
    return true;
  });
}

void PlaybackLibraryStore::recordPlaybackProgressAsync(const platform::Url& mediaURL, double seconds, double duration) {
  if (!std::isfinite(seconds)) return;
  if (isFinishedPosition(seconds, duration)) {
    clearResumePositionAsync(mediaURL);
    return;
  }
  if (seconds < shortestPositionWorthKeeping) return;
  const std::string key = mediaKey(mediaURL);
  commit(false, [&](Snapshot& snapshot) {
    auto stored = snapshot.resumePositions.find(key);
    // Compared with the stored position, not with the last one reported, so small steps add up
    // until they count. Were the step 5 and 100 stored, 103 would be dropped and 106 saved. This
    // spares a write for each small advance during playback.
    if (stored != snapshot.resumePositions.end() && std::abs(stored->second - seconds) < smallestAsynchronousStep) {
      return false;
    }
    applyPosition(snapshot, key, seconds);
    return true;
  });
}

void PlaybackLibraryStore::clearResumePositionAsync(const platform::Url& mediaURL) {
  const std::string key = mediaKey(mediaURL);
  commit(false, [&](Snapshot& snapshot) {
    // Unlike the synchronous form, this one reports whether anything changed, so repeated calls
    // for a medium already cleared queue no further writes.
    bool changed = snapshot.resumePositions.erase(key) > 0;
    StrevioMediaItem* entry = firstWithKey(snapshot.playlist, key);
    if (entry && entry->lastPositionSeconds != 0) {
      entry->lastPositionSeconds = 0;
      changed = true;
    }
    return changed;
  });
}

// --- Bookmarks.

std::vector<MediaBookmark> PlaybackLibraryStore::addBookmark(const MediaBookmark& bookmark,
                                                             const platform::Url& mediaURL) {
  const std::string key = mediaKey(mediaURL);
  std::vector<MediaBookmark> result;
  commit(true, [&](Snapshot& snapshot) {
    // Bookmarks are not matched by id: each call adds one. Because the sort is stable, a new
    // bookmark at a time already taken follows the older ones there.
    std::vector<MediaBookmark> list = listOrEmpty(snapshot.bookmarksByMedia, key);
    list.push_back(bookmark);
    sortBookmarks(list);
    snapshot.bookmarksByMedia[key] = list;
    result = std::move(list);
    return true;
  });
  return result;
}

std::vector<MediaBookmark> PlaybackLibraryStore::removeBookmark(const platform::Uuid& id,
                                                                const platform::Url& mediaURL) {
  const std::string key = mediaKey(mediaURL);
  std::vector<MediaBookmark> result;
  commit(true, [&](Snapshot& snapshot) {
    std::vector<MediaBookmark> list = listOrEmpty(snapshot.bookmarksByMedia, key);
    std::erase_if(list, [&](const MediaBookmark& bookmark) { return bookmark.id() == id; });
    // Runs also when the id was not found; the list is then stored as it was, or the key stays
    // absent.
    storeOrRemove(snapshot.bookmarksByMedia, key, list);
    result = std::move(list);
    return true;
  });
  return result;
}

// --- Notes.

std::vector<MediaNote> PlaybackLibraryStore::upsertNote(const MediaNote& note, const platform::Url& mediaURL) {
  const std::string key = mediaKey(mediaURL);
  std::vector<MediaNote> result;
  commit(false, [&](Snapshot& snapshot) {
    std::vector<MediaNote> list = listOrEmpty(snapshot.notesByMedia, key);
    // The id decides between replacing and adding, so saving an edited note again does not
    // duplicate it.
    auto existing =
        std::find_if(list.begin(), list.end(), [&](const MediaNote& stored) { return stored.id == note.id; });
    if (existing != list.end()) {
      *existing = note;
    } else {
      list.push_back(note);
    }
    // Sorted after a replacement too, since the edit may have changed what the order depends on.
    list = MediaNoteExporter::sortedNotes(list);
    // Copied into the map before the move below empties the list.
    snapshot.notesByMedia[key] = list;
    result = std::move(list);
    return true;
  });
  return result;
}

std::vector<MediaNote> PlaybackLibraryStore::replaceNotes(const std::vector<MediaNote>& notes,
                                                          const platform::Url& mediaURL) {
  const std::string key = mediaKey(mediaURL);
  // Sorted before the lock is taken; the same list is stored and returned. An empty one removes
  // the medium's entry.
  const std::vector<MediaNote> sorted = MediaNoteExporter::sortedNotes(notes);
  commit(false, [&](Snapshot& snapshot) {
    storeOrRemove(snapshot.notesByMedia, key, sorted);
    return true;
  });
  return sorted;
}

// The returned list already lacks the note, although the write may still be waiting in the queue.
std::vector<MediaNote> PlaybackLibraryStore::removeNote(const platform::Uuid& id, const platform::Url& mediaURL) {
  const std::string key = mediaKey(mediaURL);
  std::vector<MediaNote> result;
  commit(false, [&](Snapshot& snapshot) {
    std::vector<MediaNote> list = listOrEmpty(snapshot.notesByMedia, key);
    std::erase_if(list, [&](const MediaNote& note) { return note.id == id; });
    storeOrRemove(snapshot.notesByMedia, key, list);
    result = std::move(list);
    return true;
  });
  return result;
}

// --- TV channels and settings.

void PlaybackLibraryStore::saveTVChannelsAsync(const std::vector<TVChannel>& channels) {
  // Renumbered first, so that the comparison below sets the numbered list against the stored one.
  // Comparing the caller's raw list could report a difference that only lies in the numbers.
  std::vector<TVChannel> numbered = TVChannelGuideHelper::renumbered(channels);
  commit(false, [&](Snapshot& snapshot) {
    if (snapshot.tvChannels == numbered) return false;
    snapshot.tvChannels = std::move(numbered);
    return true;
  });
}

// Writes even when the settings are unchanged and returns after the job has run; saveSettingsAsync
// skips equal settings and does not wait.
void PlaybackLibraryStore::saveSettings(const StrevioSettings& settings) {
  commit(true, [&](Snapshot& snapshot) {
    snapshot.settings = settings;
    return true;
  });
}

void PlaybackLibraryStore::saveSettingsAsync(const StrevioSettings& settings) {
  commit(false, [&](Snapshot& snapshot) {
    if (snapshot.settings == settings) return false;
    snapshot.settings = settings;
    return true;
  });
}

// Settings and position go into one commit, so a single document holds both, and the call is
// synchronous so that the job has run before the caller goes on to end.
void PlaybackLibraryStore::saveTerminationState(const StrevioSettings& settings,
                                                const std::optional<platform::Url>& resumeURL, double resumeSeconds,
                                                double duration) {
  const std::optional<std::string> key = resumeURL ? std::optional(mediaKey(*resumeURL)) : std::nullopt;
  commit(true, [&](Snapshot& snapshot) {
    snapshot.settings = settings;
    // Without a URL or a finite position only the settings are saved.
    if (key && std::isfinite(resumeSeconds)) {
      // The same rules as recordPlaybackProgress, applied to the snapshot directly, since that
      // method would take the lock already held here. A position that is too short leaves the
      // stored one alone.
      if (isFinishedPosition(resumeSeconds, duration)) {
        clearPosition(snapshot, *key);
      } else if (resumeSeconds >= shortestPositionWorthKeeping) {
        applyPosition(snapshot, *key, resumeSeconds);
      }
    }
    return true;
  });
}

}  // namespace strevio
