#pragma once
// The keychain in the desktop's keyring through the Secret Service (libsecret): one item per service and
// account in the default collection, under a schema of our own, labelled so that a person recognises it in
// the keyring manager. Unlocking is left to the desktop's prompt. Every call is bounded: on the main
// queue's thread by the short deadline, elsewhere by the time a person may take to answer an unlock prompt;
// a call past its deadline is cancelled and fails.
#include <chrono>
#include <memory>

#include "Platform/Security/SecretItemBackend.h"

namespace platform {

class SecretServiceBackend : public SecretItemBackend {
 public:
  struct Deadlines {
    std::chrono::milliseconds mainThread{2000};
    std::chrono::milliseconds prompt{120000};
  };

  // The Secret Service of the session bus, when one answers within the deadline; else nullptr with the
  // reason in *why. A session without a bus is not asked at all.
  static std::shared_ptr<SecretServiceBackend> connect(std::chrono::milliseconds deadline, Deadlines deadlines,
                                                       std::string* why = nullptr);

  std::string description() const override { return "Secret Service"; }
  std::optional<std::string> find(const std::string& service, const std::string& account) override;
  bool contains(const std::string& service, const std::string& account) override;
  void store(const std::string& service, const std::string& account, const std::string& secret) override;
  void remove(const std::string& service, const std::string& account) override;

  // The label an item gets in the keyring manager.
  static std::string label(const std::string& service, const std::string& account);

  explicit SecretServiceBackend(Deadlines deadlines) : deadlines_(deadlines) {}

 private:
  std::chrono::milliseconds callDeadline() const;
  Deadlines deadlines_;
};

}  // namespace platform
