/*
 * Keeps a two-level JSON object of services and accounts in one file. The three changing methods
 * pass a small edit to changeItems, which locks, rereads, applies the edit and writes the result
 * back. Reading methods take only the process lock and rely on the file being replaced in one
 * step, so they see either the old or the new content. All paths share one validated reader, which
 * tells a missing file from a damaged one.
 */
#include "Platform/Security/SecretItemFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FileLock.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Files/FileSetAside.h"
#include "Platform/Text/UnicodeText.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// One mutex serves every SecretItemFile in the process, whatever its path. It is not recursive, so
// code that runs under it must not call back into these methods.
std::mutex& processLock() {
  static std::mutex m;
  return m;
}

// Readers treat missing and damaged alike, but a change may write over a missing file and must
// first set a damaged one aside.
enum class ReadState { present, missing, damaged };

// The items are an object in every state, so callers can search them without checking the state
// first.
struct ReadItems {
  ReadState state = ReadState::missing;
  Json items = Json::object();
};

// Throws SecretItemError (ioError) when the file is there but cannot be read.
ReadItems readItems(const std::string& path) {
  std::string text;
  try {
    text = FileIO::readFile(path);
  } catch (const FileError& error) {
    if (error.errorNumber() == ENOENT) return {};
    throw SecretItemError(SecretItemError::ioError, fmt::format("The keychain file '{}' couldn't be read: {}", path,
                                                                FileIO::describeError(error.errorNumber())));
  }
  // With exceptions off, a parse failure gives a discarded value, which is not an object; an empty
  // file therefore counts as damaged.
  Json items = Json::parse(text, nullptr, false);
  const auto damaged = [] { return ReadItems{ReadState::damaged, Json::object()}; };
  if (!items.is_object()) return damaged();
  for (const auto& [service, accounts] : items.items()) {
    if (!accounts.is_object()) return damaged();
    for (const auto& [account, secret] : accounts.items()) {
      // One wrong value condemns the whole file: {"mail": {"ann": 5}} is damaged, as is a service
      // that maps to a plain string. Later code can then read each secret as a string without a
      // check.
      if (!secret.is_string()) return damaged();
    }
  }
  return {ReadState::present, std::move(items)};
}

// A folder that an older version or the user left open to others is narrowed to this user alone.
void tightenFolder(const std::string& folder) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a linked folder keeps its mode, as does one owned by
  // another user.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
  // The mask picks the group and other bits: 0750 & 0077 is 0050, so the folder becomes 0700,
  // while 0700 gives 0 and is left alone.
  if ((info.st_mode & 0077) != 0) ::chmod(folder.c_str(), 0700);
}

// Every writer of the folder holds the flock while its temporary exists, so one found while we hold it
// was left by a writer that died: it may hold a partial secret.
void removeLeftoverTemporaries(const std::string& folder) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return;
  const int folderFd = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(".strevio-") || !name.ends_with(".tmp")) continue;
    struct stat info {};
    // Names are resolved against the opened folder, and links are not followed, so only this
    // user's regular files are removed.
    if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(directory);
}

// Runs the change on the items under both locks and writes them back when it says so. A change that
// leaves no item removes the file.
template <typename Change>
void changeItems(const std::string& path, const std::function<void(const std::string&)>& onNotice, bool startAfresh,
                 Change change) {
  // The order matters: the process lock comes first, then the folder is made because the lock file
  // lives in it, and leftovers are cleared only once the flock is held.
  std::lock_guard lock(processLock());
  try {
    const std::string folder = FilePaths::deletingLastComponent(path);
    FileIO::createDirectories(folder, 0700);
    tightenFolder(folder);
    // The lock is a separate file because the items file itself is replaced or removed, and a lock
    // on it would not carry over to its successor.
    FileLock fileLock(path + ".lock");
    removeLeftoverTemporaries(folder);
    ReadItems read = readItems(path);
    if (read.state == ReadState::damaged) {
      if (!startAfresh) return;
      const auto keptAs = FileSetAside::keepAside(path, "unreadable");
      if (!keptAs) {
        throw SecretItemError(SecretItemError::decodeError,
                              fmt::format("The keychain file '{}' is not a keychain items file and couldn't be "
                                          "kept aside",
                                          path));
      }
      // The notice runs while both locks are held, so the handler must not use a SecretItemFile on
      // this thread. The edit then starts from the empty object that the reader gave for the
      // damaged file.
      if (onNotice) {
        onNotice(fmt::format("The keychain file '{}' was not a keychain items file; it is kept as '{}' and a new "
                             "one is started",
                             path, *keptAs));
      }
    }
    // An edit that returns false has changed nothing, so the file is not rewritten.
    if (!change(read.items)) return;
    if (read.items.empty()) {
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw SecretItemError(SecretItemError::ioError,
                              fmt::format("The keychain file '{}' couldn't be removed: {}", path,
                                          FileIO::describeError(errno)));
      }
      return;
    }
    // Reached only with at least one item left; until this call the edit exists in memory alone.
    FileIO::writePrivateFileAtomically(path, read.items.dump());
  } catch (const FileError& error) {
    throw SecretItemError(SecretItemError::ioError, error.what());
  }
}

}  // namespace

SecretItemFile::SecretItemFile(std::string path, std::function<void(const std::string&)> onNotice)
    : path_(std::move(path)), onNotice_(std::move(onNotice)) {}

SecretItemFile SecretItemFile::user(std::function<void(const std::string&)> onNotice) {
  return SecretItemFile(FilePaths::appending(FilePaths::dataHome(), "Veyra/Keychain/items.json"),
                        std::move(onNotice));
}

std::optional<std::string> SecretItemFile::find(const std::string& service, const std::string& account) const {
  std::lock_guard lock(processLock());
  const ReadItems read = readItems(path_);
  auto accounts = read.items.find(service);
  if (accounts == read.items.end()) return std::nullopt;
  auto secret = accounts->find(account);
  if (secret == accounts->end()) return std::nullopt;
  return secret->get<std::string>();
}

std::vector<SecretItem> SecretItemFile::items() const {
  std::lock_guard lock(processLock());
  const ReadItems read = readItems(path_);
  std::vector<SecretItem> all;
  // nlohmann's objects iterate in key order.
  for (const auto& [service, accounts] : read.items.items()) {
    for (const auto& [account, secret] : accounts.items()) all.push_back({service, account, secret.get<std::string>()});
  }
  return all;
}

void SecretItemFile::store(const std::string& service, const std::string& account, const std::string& secret) {
  // Checked before any lock is taken or file touched, since the JSON writer throws its own
  // exception type on invalid UTF-8.
  for (const std::string* text : {&service, &account, &secret}) {
    if (!UnicodeText::isValidUTF8(*text)) {
      // Which of the three is not said: it may be the secret.
      throw SecretItemError(SecretItemError::invalidParameter, "A keychain item's texts must be UTF-8");
    }
  }
  changeItems(path_, onNotice_, true, [&](Json& items) {
    // Indexing creates a missing service or account, so the same line adds and replaces.
    items[service][account] = secret;
    return true;
  });
}

void SecretItemFile::remove(const std::string& service, const std::string& account) {
  changeItems(path_, onNotice_, false, [&](Json& items) {
    auto accounts = items.find(service);
    if (accounts == items.end() || !accounts->contains(account)) return false;
    accounts->erase(account);
    // No empty service is kept, so removing "ann" from {"mail": {"ann": "x"}} leaves {} and
    // changeItems then deletes the file.
    if (accounts->empty()) items.erase(accounts);
    return true;
  });
}

bool SecretItemFile::removeIfUnchanged(const std::string& service, const std::string& account,
                                       const std::string& secret) {
  // Stays false when the file is damaged, the item is missing or the secret differs. The
  // comparison and the removal happen under the same locks, so no other writer that takes them can
  // slip in between.
  bool removed = false;
  changeItems(path_, onNotice_, false, [&](Json& items) {
    auto accounts = items.find(service);
    if (accounts == items.end()) return false;
    auto found = accounts->find(account);
    if (found == accounts->end() || *found != secret) return false;
    accounts->erase(found);
    if (accounts->empty()) items.erase(accounts);
    removed = true;
    return true;
  });
  return removed;
}

}  // namespace platform
