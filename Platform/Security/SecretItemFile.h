#pragma once
// Secret texts kept by service and account in one private file of the user's
// ($XDG_DATA_HOME/Veyra/Keychain/items.json: {"<service>": {"<account>": "<secret>"}}), 0600 in a 0700
// folder. Every change rereads the file and replaces it atomically while holding this process's lock
// and an flock beside the file, so writers in several processes never lose each other's items. A
// failed change leaves the file as it was. Errors never carry a secret.
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

class SecretItemError : public std::runtime_error {
 public:
  // The keychain's status codes, so that callers can keep their meaning.
  static constexpr int ioError = -36;
  static constexpr int invalidParameter = -50;
  static constexpr int decodeError = -26275;

  SecretItemError(int status, std::string message) : std::runtime_error(std::move(message)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

class SecretItemFile {
 public:
  explicit SecretItemFile(std::string path);
  // The user's file, in the data folder as it is now.
  static SecretItemFile user();

  const std::string& path() const { return path_; }
  // nullopt for a missing item, a missing or unreadable file, or one that is not an items file.
  std::optional<std::string> find(const std::string& service, const std::string& account) const;
  // Adds or replaces the item. Throws SecretItemError: a secret that is not UTF-8 (invalidParameter),
  // a file that is not an items file (decodeError: it is left alone rather than overwritten), a file
  // that cannot be read or written (ioError).
  void store(const std::string& service, const std::string& account, const std::string& secret);
  // Removes the item if there is one; a file that cannot be changed is left as it is.
  void remove(const std::string& service, const std::string& account);

 private:
  std::string path_;
};

}  // namespace platform
