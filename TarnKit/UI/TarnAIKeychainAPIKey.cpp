#include "TarnKit/UI/TarnAIKeychainAPIKey.h"

#include "TarnKit/Cloud/TarnKeychainError.h"
#include "TarnKit/Cloud/TarnKeychainStore.h"

namespace tarn {

bool TarnAIKeychainAPIKey::hasSavedKey() const { return TarnKeychainStore::exists(service_, account_); }

bool TarnAIKeychainAPIKey::save(const std::string& key) const {
  if (key.empty()) return false;
  try {
    TarnKeychainStore::save(key, service_, account_);
    return true;
  } catch (const TarnKeychainError&) {
    // The keychain's message names the cause, never the key; the card shows its own line.
    return false;
  }
}

bool TarnAIKeychainAPIKey::clear() const {
  TarnKeychainStore::deleteItem(service_, account_);
  return !TarnKeychainStore::exists(service_, account_);
}

}  // namespace tarn
