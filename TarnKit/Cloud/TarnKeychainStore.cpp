#include "TarnKit/Cloud/TarnKeychainStore.h"

#include "Platform/Security/SecretItemFile.h"
#include "TarnKit/Cloud/TarnKeychainError.h"

namespace tarn::TarnKeychainStore {

void save(const std::string& secret, const std::string& service, const std::string& account) {
  try {
    platform::SecretItemFile::user().store(service, account, secret);
  } catch (const platform::SecretItemError& error) {
    throw TarnKeychainError(error.status(), error.what());
  }
}

std::optional<std::string> load(const std::string& service, const std::string& account) {
  return platform::SecretItemFile::user().find(service, account);
}

bool exists(const std::string& service, const std::string& account) {
  // No item here waits for the user's approval, so presence is the whole answer.
  return load(service, account).has_value();
}

void deleteItem(const std::string& service, const std::string& account) {
  platform::SecretItemFile::user().remove(service, account);
}

}  // namespace tarn::TarnKeychainStore
