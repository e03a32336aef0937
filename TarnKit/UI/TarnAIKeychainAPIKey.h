#pragma once
// The own API key of an application, kept in the user's keychain under a service and account, in the shape
// the AI settings card's callbacks take: saving and clearing say whether they did. A failed save keeps the
// key saved before. Main thread only.
#include <string>

namespace tarn {

class TarnAIKeychainAPIKey {
 public:
  TarnAIKeychainAPIKey(std::string service, std::string account)
      : service_(std::move(service)), account_(std::move(account)) {}

  bool hasSavedKey() const;
  // Whether the key is now saved.
  bool save(const std::string& key) const;
  // Whether no key is saved afterwards.
  bool clear() const;

 private:
  std::string service_;
  std::string account_;
};

}  // namespace tarn
