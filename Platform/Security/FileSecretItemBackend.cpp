/*
 * Opens the user's keychain file anew for each operation, so that a changed data folder takes
 * effect at the next call.
 */
#include "Platform/Security/FileSecretItemBackend.h"

namespace platform {

SecretItemFile FileSecretItemBackend::file() const {
  // The handler captures this backend, so the returned file must not outlive it.
  return SecretItemFile::user([this](const std::string& message) { notice(message); });
}

std::optional<std::string> FileSecretItemBackend::find(const std::string& service, const std::string& account) {
  return file().find(service, account);
}

bool FileSecretItemBackend::contains(const std::string& service, const std::string& account) {
  try {
    return file().find(service, account).has_value();
  } catch (const SecretItemError&) {
    // An unreadable file also gives false, which keeps the promise not to throw.
    return false;
  }
}

void FileSecretItemBackend::store(const std::string& service, const std::string& account, const std::string& secret) {
  file().store(service, account, secret);
}

void FileSecretItemBackend::remove(const std::string& service, const std::string& account) {
  file().remove(service, account);
}

}  // namespace platform
