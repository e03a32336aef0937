#pragma once
// The keychain in the user's private file (SecretItemFile::user(), followed as the data folder changes).
#include <vector>

#include "Platform/Security/SecretItemBackend.h"
#include "Platform/Security/SecretItemFile.h"

namespace platform {

class FileSecretItemBackend : public SecretItemBackend {
 public:
  std::string description() const override { return "private file"; }
  std::optional<std::string> find(const std::string& service, const std::string& account) override;
  bool contains(const std::string& service, const std::string& account) override;
  void store(const std::string& service, const std::string& account, const std::string& secret) override;
  void remove(const std::string& service, const std::string& account) override;

  SecretItemFile file() const;
};

}  // namespace platform
