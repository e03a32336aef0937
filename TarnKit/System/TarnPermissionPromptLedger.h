#pragma once
// Which one-time permission explanations an application has already shown, kept in the user defaults
// under a key the application chooses as identifier -> seconds since 1970. One lock serialises every
// read-modify-write, so a claim is an atomic test-and-set across the threads of a process.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Foundation/Date.h"

namespace tarn {

class TarnPermissionPromptLedger {
 public:
  TarnPermissionPromptLedger(std::string storageKey, std::shared_ptr<platform::UserDefaults> defaults);

  bool hasPrompted(const std::string& identifier) const;
  void markPrompted(const std::string& identifier, platform::Date date);
  // True exactly once per identifier until it is reset.
  bool claimOneTimePrompt(const std::string& identifier, platform::Date date);
  void reset(const std::string& identifier);
  void resetAll();

 private:
  // Anything but a dictionary of numbers reads as empty. Called under the lock.
  std::map<std::string, double> read() const;
  void write(const std::map<std::string, double>& entries);

  std::shared_ptr<platform::UserDefaults> defaults_;
  std::string storageKey_;
  mutable std::mutex lock_;
};

}  // namespace tarn
