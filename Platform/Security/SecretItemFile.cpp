#include "Platform/Security/SecretItemFile.h"

#include <cerrno>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FileLock.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Text/UnicodeText.h"

namespace platform {
namespace {

using Json = nlohmann::json;

std::mutex& processLock() {
  static std::mutex m;
  return m;
}

// The items of the file; an empty object when there is no file. nullopt when the file exists but is
// not an object of objects of strings, or cannot be read.
std::optional<Json> readItems(const std::string& path, int* errorNumber) {
  std::string text;
  try {
    text = FileIO::readFile(path);
  } catch (const FileError& error) {
    if (error.errorNumber() == ENOENT) return Json::object();
    if (errorNumber) *errorNumber = error.errorNumber();
    return std::nullopt;
  }
  Json items = Json::parse(text, nullptr, false);
  if (!items.is_object()) return std::nullopt;
  for (const auto& [service, accounts] : items.items()) {
    if (!accounts.is_object()) return std::nullopt;
    for (const auto& [account, secret] : accounts.items()) {
      if (!secret.is_string()) return std::nullopt;
    }
  }
  return items;
}

template <typename Change>
void changeItems(const std::string& path, Change change) {
  std::lock_guard lock(processLock());
  try {
    FileIO::createDirectories(FilePaths::deletingLastComponent(path), 0700);
    FileLock fileLock(path + ".lock");
    int errorNumber = 0;
    auto items = readItems(path, &errorNumber);
    if (!items) {
      if (errorNumber != 0) {
        throw SecretItemError(SecretItemError::ioError, fmt::format("The keychain file '{}' couldn't be read: {}", path,
                                                                    FileIO::describeError(errorNumber)));
      }
      throw SecretItemError(SecretItemError::decodeError,
                            fmt::format("The keychain file '{}' is not a keychain items file", path));
    }
    if (!change(*items)) return;
    FileIO::writePrivateFileAtomically(path, items->dump());
  } catch (const FileError& error) {
    throw SecretItemError(SecretItemError::ioError, error.what());
  }
}

}  // namespace

SecretItemFile::SecretItemFile(std::string path) : path_(std::move(path)) {}

SecretItemFile SecretItemFile::user() {
  return SecretItemFile(FilePaths::appending(FilePaths::dataHome(), "Veyra/Keychain/items.json"));
}

std::optional<std::string> SecretItemFile::find(const std::string& service, const std::string& account) const {
  std::lock_guard lock(processLock());
  auto items = readItems(path_, nullptr);
  if (!items) return std::nullopt;
  auto accounts = items->find(service);
  if (accounts == items->end()) return std::nullopt;
  auto secret = accounts->find(account);
  if (secret == accounts->end()) return std::nullopt;
  return secret->get<std::string>();
}

void SecretItemFile::store(const std::string& service, const std::string& account, const std::string& secret) {
  for (const std::string* text : {&service, &account, &secret}) {
    if (!UnicodeText::isValidUTF8(*text)) {
      // Which of the three is not said: it may be the secret.
      throw SecretItemError(SecretItemError::invalidParameter, "A keychain item's texts must be UTF-8");
    }
  }
  changeItems(path_, [&](Json& items) {
    items[service][account] = secret;
    return true;
  });
}

void SecretItemFile::remove(const std::string& service, const std::string& account) {
  try {
    changeItems(path_, [&](Json& items) {
      auto accounts = items.find(service);
      if (accounts == items.end() || !accounts->contains(account)) return false;
      accounts->erase(account);
      if (accounts->empty()) items.erase(accounts);
      return true;
    });
  } catch (const SecretItemError&) {
    // Removal reports nothing; the item stays where the file could not be changed.
  }
}

}  // namespace platform
