#pragma once
// Secret texts kept by service and account in one private file of the user's
// ($XDG_DATA_HOME/Veyra/Keychain/items.json: {"<service>": {"<account>": "<secret>"}}), 0600 in a 0700
// folder: the keychain where no desktop keyring answers. Every change rereads the file and replaces it
// atomically while holding this process's lock and an flock beside the file, so writers in several
// processes never lose each other's items. A failed change leaves the file as it was. Errors never carry
// a secret.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Security/SecretItemError.h"

namespace platform {

struct SecretItem {
  std::string service;
  std::string account;
  std::string secret;
};

class SecretItemFile {
 public:
  explicit SecretItemFile(std::string path, std::function<void(const std::string&)> onNotice = {});
  // The user's file, in the data folder as it is now.
  static SecretItemFile user(std::function<void(const std::string&)> onNotice = {});

  const std::string& path() const { return path_; }
  // nullopt for a missing item or file, or a damaged file. Throws SecretItemError (ioError) when the
  // file is there but cannot be read.
  std::optional<std::string> find(const std::string& service, const std::string& account) const;
  // Every item, ordered by service then account; empty for a missing or damaged file. Throws as find.
  std::vector<SecretItem> items() const;
  // Adds or replaces the item. A damaged file is kept aside ("items.json.unreadable-<stamp>", told to the
  // notice handler) and a fresh one started. Throws SecretItemError: a secret that is not UTF-8
  // (invalidParameter), a damaged file that cannot be kept aside (decodeError: nothing is written over
  // it), a file that cannot be read or written (ioError).
  void store(const std::string& service, const std::string& account, const std::string& secret);
  // Removes the item if there is one, and the file once it holds none. Throws SecretItemError (ioError)
  // when the file cannot be changed; a damaged file is left as it is.
  void remove(const std::string& service, const std::string& account);
  // Removes the item only while it still holds this secret, so that a change another process made in the
  // meantime is kept. Returns whether it was removed.
  bool removeIfUnchanged(const std::string& service, const std::string& account, const std::string& secret);

 private:
  std::string path_;
  std::function<void(const std::string&)> onNotice_;
};

}  // namespace platform
