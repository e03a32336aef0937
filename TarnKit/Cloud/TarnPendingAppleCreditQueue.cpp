#include "TarnKit/Cloud/TarnPendingAppleCreditQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Writes the bytes to a new file created 0600 (never readable by others at any moment) and syncs it.
bool writeNewPrivateFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + offset, bytes.size() - offset);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    offset += static_cast<std::size_t>(wrote);
  }
  const bool synced = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

TarnPendingAppleCreditQueue& TarnPendingAppleCreditQueue::shared() { return *sharedPointer(); }

std::shared_ptr<TarnPendingAppleCreditQueue> TarnPendingAppleCreditQueue::sharedPointer() {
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

TarnPendingAppleCreditQueue::Loaded TarnPendingAppleCreditQueue::read() const {
  Loaded loaded;
  std::string bytes;
  try {
    bytes = platform::FileIO::readFile(filePath_);
  } catch (const platform::FileError&) {
    return loaded;  // missing or unreadable: an empty queue, and nothing to keep aside
  }
  if (auto receipts = TarnPendingAppleCreditFile::decode(bytes)) {
    loaded.receipts = std::move(*receipts);
  } else {
    loaded.undecodable = true;
  }
  return loaded;
}

bool TarnPendingAppleCreditQueue::setAsideUndecodable(const Loaded& loaded) {
  if (!loaded.undecodable) return true;
  const std::string folder = platform::FilePaths::deletingLastComponent(filePath_);
  const std::string stem = platform::FilePaths::appending(folder, "pending-apple-credits.corrupt-" + utcStamp());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string target = attempt == 0 ? stem + ".json" : fmt::format("{}-{}.json", stem, attempt);
    if (platform::FileIO::exists(target)) continue;
    if (std::rename(filePath_.c_str(), target.c_str()) != 0) break;
    ::chmod(target.c_str(), 0600);  // a failure leaves the permissions the file had
    warn(fmt::format("The pending purchases file did not decode; it was kept as {}.",
                     platform::FilePaths::lastComponent(target)));
    return true;
  }
  warn("The pending purchases file did not decode and could not be moved aside; the change was not written.");
  return false;
}

void TarnPendingAppleCreditQueue::persist(const std::vector<TarnPendingAppleCreditReceipt>& receipts) {
  const std::string folder = platform::FilePaths::deletingLastComponent(filePath_);
  try {
    platform::FileIO::createDirectories(folder, 0700);
  } catch (const platform::FileError&) {
    return;
  }
  ::chmod(folder.c_str(), 0700);  // a failure leaves the folder as it was
  std::string bytes;
  try {
    bytes = TarnPendingAppleCreditFile::encode(receipts);
  } catch (const platform::JsonEncodingError&) {
    return;
  }
  const std::string temporary =
      platform::FilePaths::appending(folder, ".pending-apple-" + platform::Uuid().uuidString() + ".tmp");
  if (!writeNewPrivateFile(temporary, bytes)) return;
  if (std::rename(temporary.c_str(), filePath_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return;
  }
  ::chmod(filePath_.c_str(), 0600);  // a failure leaves the file as it was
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
  return read().receipts;
}

void TarnPendingAppleCreditQueue::enqueue(const TarnPendingAppleCreditReceipt& receipt) {
  std::lock_guard guard(lock_);
  Loaded loaded = read();
  if (!setAsideUndecodable(loaded)) return;
  auto& receipts = loaded.receipts;
  bool replaced = false;
  for (auto& existing : receipts) {
    if (existing.transactionId == receipt.transactionId) {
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
  Loaded loaded = read();
  for (auto& existing : loaded.receipts) {
    if (existing.transactionId == transactionId) {
      if (existing.retryCount < INT64_MAX) existing.retryCount += 1;
      existing.lastError = std::string(error);
      persist(loaded.receipts);
      return;
    }
  }
}

void TarnPendingAppleCreditQueue::remove(std::string_view transactionId) {
  std::lock_guard guard(lock_);
  Loaded loaded = read();
  if (!setAsideUndecodable(loaded)) return;
  std::erase_if(loaded.receipts, [&](const auto& receipt) { return receipt.transactionId == transactionId; });
  persist(loaded.receipts);
}

}  // namespace tarn
