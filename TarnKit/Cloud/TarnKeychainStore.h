#pragma once
// Secret texts of the user addressed by a service and an account name, for the suite's applications.
// The items live in the desktop's keyring, else in the user's private file (see TarnKeychainBackend). Saving replaces
// an item in one atomic step, so a failed save keeps the earlier secret.
#include <optional>
#include <string>

namespace tarn::TarnKeychainStore {

// Throws TarnKeychainError with the keychain's status code.
void save(const std::string& secret, const std::string& service, const std::string& account);
// nullopt for a missing item or one that cannot be read.
std::optional<std::string> load(const std::string& service, const std::string& account);
bool exists(const std::string& service, const std::string& account);
// Removes the item; reports nothing. ("delete" is a word of the language.)
void deleteItem(const std::string& service, const std::string& account);

}  // namespace tarn::TarnKeychainStore
