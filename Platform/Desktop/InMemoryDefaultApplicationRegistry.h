#pragma once
// A desktop held in memory, for running the default-player rules without touching the user's
// associations: every answer is a field to set, every change a call recorded in order.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Desktop/DefaultApplicationRegistry.h"

namespace platform {

class InMemoryDefaultApplicationRegistry final : public DefaultApplicationRegistry {
 public:
  enum class DefaultApplicationAnswer { makeDefault, leaveUnchanged, fail };

  std::string bundlePath = "/usr/local/bin";
  std::optional<std::string> bundleIdentifier;
  std::string home = "/home/user";
  std::set<std::string> existingPaths;
  // Keyed by type identifier, compared as given.
  std::map<std::string, std::string> applicationsByType;
  std::map<std::string, std::string> identifiersByApplication;
  std::map<std::string, std::string> roleHandlers;
  // Type identifiers for which setting a role handler is accepted but changes nothing.
  std::set<std::string> roleHandlersIgnored;
  DefaultApplicationAnswer defaultApplicationAnswer = DefaultApplicationAnswer::makeDefault;
  std::string defaultApplicationError = "The operation couldn’t be completed.";

  std::vector<std::pair<std::string, std::string>> registrations;
  std::vector<std::pair<std::string, std::string>> roleHandlerCalls;
  std::vector<std::pair<std::string, std::string>> defaultApplicationCalls;

  std::string runningBundlePath() const override { return bundlePath; }
  std::optional<std::string> runningBundleIdentifier() const override { return bundleIdentifier; }
  std::string homeDirectory() const override { return home; }
  bool fileExists(const std::string& path) const override { return existingPaths.count(path) > 0; }
  std::optional<std::string> applicationForContentType(const UTType& type) const override;
  std::optional<std::string> bundleIdentifierOfApplication(const std::string& applicationPath) const override;
  std::optional<std::string> defaultRoleHandler(const std::string& typeIdentifier) const override;
  void registerApplication(const std::string& bundlePath, const std::string& bundleIdentifier) override;
  void setDefaultRoleHandler(const std::string& typeIdentifier, const std::string& bundleIdentifier) override;
  void setDefaultApplication(const std::string& applicationPath, const UTType& type,
                             std::function<void(std::optional<std::string> error)> completion) override;

 private:
  mutable std::mutex mutex_;
};

}  // namespace platform
