#pragma once
// Where the kit's secret texts live, addressed by a service and an account name: the desktop's keyring
// (SecretServiceBackend) or the private file (FileSecretItemBackend). Both give the same results.
#include <functional>
#include <optional>
#include <string>

#include "Platform/Security/SecretItemError.h"

namespace platform {

class SecretItemBackend {
 public:
  // Told once per event worth a log line (a damaged file kept aside, a keyring that failed); never a secret.
  using NoticeHandler = std::function<void(const std::string& message)>;

  virtual ~SecretItemBackend() = default;
  // For log lines: "Secret Service" or "private file".
  virtual std::string description() const = 0;
  // nullopt when there is no such item. Throws SecretItemError when the store cannot answer (a keyring that
  // stays locked or does not answer in time, a file that cannot be read).
  virtual std::optional<std::string> find(const std::string& service, const std::string& account) = 0;
  // Whether the item is there, without asking the user to unlock anything. Never throws.
  virtual bool contains(const std::string& service, const std::string& account) = 0;
  // Adds or replaces the item in one step: a failure keeps the earlier secret. Throws SecretItemError.
  virtual void store(const std::string& service, const std::string& account, const std::string& secret) = 0;
  // Removes the item if there is one. Throws SecretItemError when it could not be removed.
  virtual void remove(const std::string& service, const std::string& account) = 0;

  void setNoticeHandler(NoticeHandler handler) { notice_ = std::move(handler); }

 protected:
  void notice(const std::string& message) const {
    if (notice_) notice_(message);
  }

 private:
  NoticeHandler notice_;
};

}  // namespace platform
