/*
 * Sends each call to the backend that TarnKeychainBackend names as current at that moment, so
 * nothing is kept here between calls. Failures leave in two ways: save turns a backend error into
 * a TarnKeychainError, while load and deleteItem log a warning and carry on.
 */
#include "TarnKit/Cloud/TarnKeychainStore.h"

#include "Platform/Security/SecretItemBackend.h"
#include "TarnKit/Cloud/TarnKeychainBackend.h"
#include "TarnKit/Cloud/TarnKeychainError.h"
#include "TarnKit/Utilities/TarnAppLogger.h"

namespace tarn::TarnKeychainStore {

void save(const std::string& secret, const std::string& service, const std::string& account) {
  try {
    TarnKeychainBackend::current()->store(service, account, secret);
  } catch (const platform::SecretItemError& error) {
    // The status code and the text are both carried over, so callers need not know the backend's
    // own error type.
    throw TarnKeychainError(error.status(), error.what());
  }
}

std::optional<std::string> load(const std::string& service, const std::string& account) {
  try {
    return TarnKeychainBackend::current()->find(service, account);
  } catch (const platform::SecretItemError& error) {
    // Nothing to hand back, but the cause is kept: a locked keyring is not a missing item.
    TarnAppLogger::shared("Veyra")->warn(error.what(), "keychain");
    return std::nullopt;
  }
}

bool exists(const std::string& service, const std::string& account) {
  return TarnKeychainBackend::current()->contains(service, account);
}

void deleteItem(const std::string& service, const std::string& account) {
  try {
    TarnKeychainBackend::current()->remove(service, account);
  } catch (const platform::SecretItemError& error) {
    TarnAppLogger::shared("Veyra")->warn(error.what(), "keychain");
  }
}

}  // namespace tarn::TarnKeychainStore
