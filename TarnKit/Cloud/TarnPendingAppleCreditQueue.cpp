/*
 * Keeps paid but unconfirmed purchases on disk so that they survive a restart. Each public
 * operation takes the lock, runs the one-time cleanup and reads the file into a Loaded, which
 * tells a missing, an unreadable and an undecodable file apart. Changes then edit that list in
 * memory and hand it to persist, which replaces the file. enqueue and remove first ask
 * mayWriteOver, because writing the list of a failed read would erase the receipts that are still
 * in the file.
 */
#include "TarnKit/Cloud/TarnPendingAppleCreditQueue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Json/JsonWriter.h"
#include "TarnKit/Cloud/TarnPendingAppleCreditFile.h"
#include "TarnKit/Utilities/TarnAppLogger.h"

namespace tarn {

namespace {

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// ".pending-apple-<UUID>.tmp": the temporaries that earlier writes of the queue made. A writer that was
// killed left its whole receipts, signed transactions included, in one; no writer makes them any more.
bool isLeftoverTemporaryName(std::string_view name) {
  constexpr std::string_view prefix = ".pending-apple-";
  constexpr std::string_view suffix = ".tmp";
  // The name must be longer than both ends together, 15 + 4 = 19 characters, so that they cannot
  // overlap and the middle is not empty. With a 36-character UUID a full name has 55.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  return platform::Uuid::parse(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())).has_value();
}

void removeLeftoverTemporaries(const std::string& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  // This descriptor belongs to the directory stream and is closed with it by closedir, so it must
  // not be closed separately.
  const int folderFd = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    if (!isLeftoverTemporaryName(entry->d_name)) continue;
    struct stat info {};
    // The entry itself is examined, not what a link points to: a symbolic link or a folder with a
    // matching name is left alone.
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(directory);
}

}  // namespace

TarnPendingAppleCreditQueue& TarnPendingAppleCreditQueue::shared() { return *sharedPointer(); }

std::shared_ptr<TarnPendingAppleCreditQueue> TarnPendingAppleCreditQueue::sharedPointer() {
  // A local static is built once, on first use, even when several threads arrive together. Handing
  // out the shared pointer lets worker closures keep the queue alive.
  static const std::shared_ptr<TarnPendingAppleCreditQueue> queue = std::make_shared<TarnPendingAppleCreditQueue>();
  return queue;
}

TarnPendingAppleCreditQueue::TarnPendingAppleCreditQueue(std::optional<std::string> directory, WarningSink warningSink)
    : warningSink_(std::move(warningSink)) {
  const std::string folder =
      directory ? *directory
                : platform::FilePaths::appending(
                      platform::FilePaths::appending(platform::FilePaths::dataHome(), "Veyra"), "billing");
  filePath_ = platform::FilePaths::appending(folder, fileName);
}

// Changes nothing on disk and takes no lock itself; the callers hold lock_ so that the result
// stays valid until they write. A missing file comes back as a Loaded with no receipts and neither
// mark set.
TarnPendingAppleCreditQueue::Loaded TarnPendingAppleCreditQueue::read() const {
  Loaded loaded;
  std::string bytes;
  try {
    bytes = platform::FileIO::readFile(filePath_);
  } catch (const platform::FileError& error) {
    // Only a missing file is an empty queue; one that cannot be read now may hold paid receipts.
    if (error.errorNumber() != ENOENT) loaded.unreadable = platform::FileIO::describeError(error.errorNumber());
    return loaded;
  }
  if (auto receipts = TarnPendingAppleCreditFile::decode(bytes)) {
    loaded.receipts = std::move(*receipts);
  } else {
    loaded.undecodable = true;
  }
  return loaded;
}

// Must run before persist, since an unreadable or undecodable file comes with an empty list. After
// true, the path holds either a decoded file or none at all.
bool TarnPendingAppleCreditQueue::mayWriteOver(const Loaded& loaded) {
  if (loaded.unreadable) {
    warn(fmt::format("The pending purchases file could not be read ({}); the change was not written.",
                     *loaded.unreadable));
    return false;
  }
  if (!loaded.undecodable) return true;
  const std::string folder = platform::FilePaths::deletingLastComponent(filePath_);
  const std::string stem = platform::FilePaths::appending(folder, "pending-apple-credits.corrupt-" + utcStamp());
  // The stamp counts whole seconds, so a second faulty file within the same second needs a number:
  // first the bare stem with ".json", then "-1.json", up to "-99.json". The existence check
  // matters because rename would replace an earlier kept file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string target = attempt == 0 ? stem + ".json" : fmt::format("{}-{}.json", stem, attempt);
    if (platform::FileIO::exists(target)) continue;
    // A failed rename ends the attempts and leaves the faulty file in place, so the caller gives
    // up its change.
    if (std::rename(filePath_.c_str(), target.c_str()) != 0) break;
    ::chmod(target.c_str(), 0600);  // a failure leaves the permissions the file had
    warn(fmt::format("The pending purchases file did not decode; it was kept as {}.",
                     platform::FilePaths::lastComponent(target)));
    return true;
  }
  warn("The pending purchases file did not decode and could not be moved aside; the change was not written.");
  return false;
}

// Expects lock_ to be held and mayWriteOver to have been considered. The text is encoded in full
// before the file is touched, so a receipt that cannot be encoded leaves the previous file whole.
// Failures return silently, and the caller is not told that the change was lost.
void TarnPendingAppleCreditQueue::persist(const std::vector<TarnPendingAppleCreditReceipt>& receipts) {
  const std::string folder = platform::FilePaths::deletingLastComponent(filePath_);
  try {
    platform::FileIO::createDirectories(folder, 0700);
  } catch (const platform::FileError&) {
    return;
  }
  ::chmod(folder.c_str(), 0700);  // a failure leaves the folder as it was
  removeLeftoverTemporaries(folder);
  std::string bytes;
  try {
    bytes = TarnPendingAppleCreditFile::encode(receipts);
  } catch (const platform::JsonEncodingError&) {
    return;
  }
  try {
    platform::FileIO::writePrivateFileAtomically(filePath_, bytes);
  } catch (const platform::FileError&) {
    return;  // the previous file stays as it was
  }
  ::chmod(filePath_.c_str(), 0600);  // a failure leaves the file as it was
}

void TarnPendingAppleCreditQueue::startOnce() {
  // The flag is read and set without its own protection, which is enough because the public
  // operations call this after taking lock_.
  if (started_) return;
  started_ = true;
  removeLeftoverTemporaries(platform::FilePaths::deletingLastComponent(filePath_));
}

void TarnPendingAppleCreditQueue::warn(const std::string& message) const {
  if (warningSink_) {
    warningSink_(message);
  } else {
    TarnAppLogger::shared("Veyra")->warn(message, "billing");
  }
}

std::vector<TarnPendingAppleCreditReceipt> TarnPendingAppleCreditQueue::all() {
  std::lock_guard guard(lock_);
  startOnce();
  return read().receipts;
}

void TarnPendingAppleCreditQueue::enqueue(const TarnPendingAppleCreditReceipt& receipt) {
  std::lock_guard guard(lock_);
  startOnce();
  // The lock covers reading, changing and writing as one step. If it were released in between, two
  // threads could start from the same list and the later write would drop the other's receipt.
  Loaded loaded = read();
  if (!mayWriteOver(loaded)) return;
  auto& receipts = loaded.receipts;
  bool replaced = false;
  for (auto& existing : receipts) {
    if (existing.transactionId == receipt.transactionId) {
      // The whole receipt is replaced, so retryCount and lastError also take the new values. A
      // transaction queued again with a count of 0 starts counting afresh, at its old place in the
      // order.
      existing = receipt;
      replaced = true;
      break;
    }
  }
  if (!replaced) receipts.push_back(receipt);
  persist(receipts);
}

void TarnPendingAppleCreditQueue::recordFailure(std::string_view transactionId, std::string_view error) {
  std::lock_guard guard(lock_);
  startOnce();
  Loaded loaded = read();
  // An undecodable file is not moved aside here: its list is empty, the loop finds nothing and no
  // write follows.
  if (loaded.unreadable) (void)mayWriteOver(loaded);  // says why the failure is not recorded
  for (auto& existing : loaded.receipts) {
    if (existing.transactionId == transactionId) {
      // The count stops at the largest value, since going past it would be signed overflow, which
      // is undefined.
      if (existing.retryCount < INT64_MAX) existing.retryCount += 1;
      existing.lastError = std::string(error);
      persist(loaded.receipts);
      return;
    }
  }
}

void TarnPendingAppleCreditQueue::remove(std::string_view transactionId) {
  std::lock_guard guard(lock_);
  startOnce();
  Loaded loaded = read();
  if (!mayWriteOver(loaded)) return;
  // Removing the last receipt does not delete the file; an empty array is written in its place.
  std::erase_if(loaded.receipts, [&](const auto& receipt) { return receipt.transactionId == transactionId; });
  persist(loaded.receipts);
}

}  // namespace tarn
