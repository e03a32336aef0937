#pragma once
// The XDG desktop's associations through GIO: a content type is the MIME types of its file-name
// extensions, from a fixed table for the player's own formats and else as the shared MIME database
// guesses them with certainty; an application is a desktop entry, its identifier the entry's
// name without ".desktop"; the recorded handlers are the user's mimeapps.list; registering writes the
// entry $XDG_DATA_HOME/applications/<identifier>.desktop that runs the bundle's executable.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Desktop/DefaultApplicationRegistry.h"

namespace platform {

class GioDefaultApplicationRegistry final : public DefaultApplicationRegistry {
 public:
  std::string runningBundlePath() const override;
  std::optional<std::string> runningBundleIdentifier() const override;
  std::string homeDirectory() const override;
  bool fileExists(const std::string& path) const override;
  std::optional<std::string> applicationForContentType(const UTType& type) const override;
  std::optional<std::string> bundleIdentifierOfApplication(const std::string& applicationPath) const override;
  std::optional<std::string> defaultRoleHandler(const std::string& typeIdentifier) const override;
  void registerApplication(const std::string& bundlePath, const std::string& bundleIdentifier) override;
  void setDefaultRoleHandler(const std::string& typeIdentifier, const std::string& bundleIdentifier) override;
  void setDefaultApplication(const std::string& applicationPath, const UTType& type,
                             std::function<void(std::optional<std::string> error)> completion) override;

  // The MIME types of a type identifier, each once, in the order of its extensions: the fixed table's
  // for an extension it lists, else the database's certain guess.
  static std::vector<std::string> mimeTypes(const std::string& typeIdentifier);

 private:
  std::optional<std::string> desktopEntryPath(const std::string& identifier) const;

  mutable std::mutex mutex_;
  // Bundle folders registered by this object, with the entries written for them.
  std::map<std::string, std::string> registeredEntries_;
};

}  // namespace platform
