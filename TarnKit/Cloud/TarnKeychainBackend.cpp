/*
 * Decides which secret store serves the process and hands the same one to each caller until
 * useForTesting() replaces it. current() calls choose() under a mutex when nothing is chosen yet.
 * choose() tries the keyring first, runs migrateFileItems() only when it answered, and falls back
 * to the private file otherwise.
 */
#include "TarnKit/Cloud/TarnKeychainBackend.h"

#include <mutex>

#include <fmt/format.h>

#include "Platform/Security/FileSecretItemBackend.h"
#include "Platform/Security/SecretServiceBackend.h"
#include "TarnKit/Utilities/TarnAppLogger.h"

namespace tarn::TarnKeychainBackend {
namespace {

constexpr std::string_view kCategory = "keychain";

void logNotice(const std::string& message) { TarnAppLogger::shared("Veyra")->warn(message, kCategory); }

std::mutex& choiceMutex() {
  static std::mutex m;
  return m;
}

// Must be touched only while choiceMutex() is held, as current() and useForTesting() do.
std::shared_ptr<platform::SecretItemBackend>& chosen() {
  static std::shared_ptr<platform::SecretItemBackend> backend;
  return backend;
}

}  // namespace

int migrateFileItems(platform::SecretItemBackend& into) {
  platform::FileSecretItemBackend fileBackend;
  fileBackend.setNoticeHandler(logNotice);
  platform::SecretItemFile file = fileBackend.file();
  // Counts only items that also left the file: with three stored and one of them changed
  // meanwhile, the result is 2.
  int moved = 0;
  try {
    for (const platform::SecretItem& item : file.items()) {
      // Storing comes before removing, so an interruption between the two leaves the item in both
      // places rather than in none.
      into.store(item.service, item.account, item.secret);
      // A change another process made since the read stays in the file, to be moved next time.
      if (file.removeIfUnchanged(item.service, item.account, item.secret)) ++moved;
    }
  } catch (const platform::SecretItemError& error) {
    logNotice(fmt::format("The keychain file's items could not all be moved into the {}; both are left as they are "
                          "({} moved): {}",
                          into.description(), moved, error.what()));
  }
  return moved;
}

std::shared_ptr<platform::SecretItemBackend> choose(std::chrono::milliseconds deadline) {
  std::string why;
  std::shared_ptr<platform::SecretItemBackend> backend =
      platform::SecretServiceBackend::connect(deadline, platform::SecretServiceBackend::Deadlines{}, &why);
  const auto logger = TarnAppLogger::shared("Veyra");
  if (backend) {
    // Set before the migration so that notices raised while items are stored reach the log.
    backend->setNoticeHandler(logNotice);
    logger->info("Keychain items are kept in the desktop's keyring (Secret Service)", kCategory);
    const int moved = migrateFileItems(*backend);
    if (moved > 0) logger->info(fmt::format("Moved {} keychain item(s) from the private file into the keyring", moved), kCategory);
    return backend;
  }
  backend = std::make_shared<platform::FileSecretItemBackend>();
  backend->setNoticeHandler(logNotice);
  logger->info(fmt::format("Keychain items are kept in the private file (no Secret Service: {})", why), kCategory);
  return backend;
}

std::shared_ptr<platform::SecretItemBackend> current() {
  std::lock_guard lock(choiceMutex());
  // The lock is held through the probe and the migration, so other first callers wait and then
  // share this result instead of migrating a second time.
  if (!chosen()) chosen() = choose();
  return chosen();
}

void useForTesting(std::shared_ptr<platform::SecretItemBackend> backend) {
  std::lock_guard lock(choiceMutex());
  chosen() = std::move(backend);
}

}  // namespace tarn::TarnKeychainBackend
