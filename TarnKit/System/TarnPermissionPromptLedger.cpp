/*
 * Keeps the shown prompts as one dictionary in the user defaults. Nothing is cached: each query
 * loads the dictionary, and each change to an entry loads it, edits the copy and stores the whole
 * back. The public methods take the lock that read and write rely on; it is not recursive, so they
 * must not call one another.
 */
#include "TarnKit/System/TarnPermissionPromptLedger.h"

namespace tarn {

TarnPermissionPromptLedger::TarnPermissionPromptLedger(std::string storageKey,
                                                       std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)), storageKey_(std::move(storageKey)) {}

std::map<std::string, double> TarnPermissionPromptLedger::read() const {
  std::map<std::string, double> entries;
  auto stored = defaults_->dictionary(storageKey_);
  if (!stored) return entries;
  for (const auto& [identifier, value] : *stored) {
    if (const auto* seconds = value.get<double>()) {
      entries.emplace(identifier, *seconds);
    } else if (const auto* whole = value.get<int64_t>()) {
      entries.emplace(identifier, static_cast<double>(*whole));
    } else {
      // One value of another type discards the whole ledger, so the next markPrompted stores only
      // its own entry.
      return {};
    }
  }
  return entries;
}

void TarnPermissionPromptLedger::write(const std::map<std::string, double>& entries) {
  platform::PlistDictionary stored;
  for (const auto& [identifier, seconds] : entries) stored.emplace(identifier, seconds);
  defaults_->set(storageKey_, std::move(stored));
}

bool TarnPermissionPromptLedger::hasPrompted(const std::string& identifier) const {
  std::lock_guard lock(lock_);
  return read().count(identifier) > 0;
}

void TarnPermissionPromptLedger::markPrompted(const std::string& identifier, platform::Date date) {
  std::lock_guard lock(lock_);
  auto entries = read();
  entries[identifier] = date.timeIntervalSince1970();
  write(entries);
}

bool TarnPermissionPromptLedger::claimOneTimePrompt(const std::string& identifier, platform::Date date) {
  std::lock_guard lock(lock_);
  auto entries = read();
  // Test and write share one lock hold; hasPrompted followed by markPrompted would let two threads
  // both find the prompt unshown.
  if (entries.count(identifier)) return false;
  entries[identifier] = date.timeIntervalSince1970();
  write(entries);
  return true;
}

void TarnPermissionPromptLedger::reset(const std::string& identifier) {
  std::lock_guard lock(lock_);
  auto entries = read();
  entries.erase(identifier);
  write(entries);
}

void TarnPermissionPromptLedger::resetAll() {
  std::lock_guard lock(lock_);
  // Drops the key itself, whereas reset leaves a dictionary behind even when its last entry goes.
  defaults_->remove(storageKey_);
}

}  // namespace tarn
