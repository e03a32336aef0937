#pragma once
// Where this process keeps the keychain's items, chosen once: the desktop's keyring when the session bus has
// a Secret Service that answers within a short deadline, else the private file. A log line says which.
// With the keyring in use, items the file still holds are moved into it, each removed from the file only
// once the keyring has stored it; a failure leaves both as they are and is logged once.
#include <chrono>
#include <memory>

#include "Platform/Security/SecretItemBackend.h"

namespace tarn::TarnKeychainBackend {

constexpr std::chrono::milliseconds probeDeadline{2000};

// The process's backend, chosen at the first call.
std::shared_ptr<platform::SecretItemBackend> current();

// Chooses (probing, migrating and logging) without keeping the choice.
std::shared_ptr<platform::SecretItemBackend> choose(std::chrono::milliseconds deadline = probeDeadline);

// Moves the private file's items into the backend; returns how many moved. Stops at the first failure.
int migrateFileItems(platform::SecretItemBackend& into);

// For tests: use this backend from now on; nullptr chooses again at the next call.
void useForTesting(std::shared_ptr<platform::SecretItemBackend> backend);

}  // namespace tarn::TarnKeychainBackend
