#pragma once
// What the player asks of the desktop about default applications: which application opens a content
// type, which handler the user's associations record for a type identifier, registering the player's
// application, and making it the default. Answers are asked of the desktop when the call runs; an
// implementation keeps no answers of its own beyond what registration recorded.
//
// An "application path" is what the desktop names an application by: for the XDG desktop, the path of
// its desktop entry; for a registered bundle, the bundle folder.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Types/UTType.h"

namespace platform {

class DefaultApplicationRegistry {
 public:
  virtual ~DefaultApplicationRegistry() = default;

  // The running program's bundle folder and its identifier (absent or empty outside an application).
  virtual std::string runningBundlePath() const = 0;
  virtual std::optional<std::string> runningBundleIdentifier() const = 0;
  virtual std::string homeDirectory() const = 0;
  virtual bool fileExists(const std::string& path) const = 0;

  // The application that opens the type by default, or nothing.
  virtual std::optional<std::string> applicationForContentType(const UTType& type) const = 0;
  // The identifier of the application at a path, or nothing.
  virtual std::optional<std::string> bundleIdentifierOfApplication(const std::string& applicationPath) const = 0;
  // The handler the user's associations name for a type identifier, or nothing.
  virtual std::optional<std::string> defaultRoleHandler(const std::string& typeIdentifier) const = 0;

  // Makes the application bundle known to the desktop under the identifier. Failures are not reported:
  // the default check that follows decides.
  virtual void registerApplication(const std::string& bundlePath, const std::string& bundleIdentifier) = 0;
  // Records the identifier's application as the handler of the type identifier; failures not reported.
  virtual void setDefaultRoleHandler(const std::string& typeIdentifier, const std::string& bundleIdentifier) = 0;
  // Asks the desktop to make the application the type's default; completion is called once, with an
  // error description or without.
  virtual void setDefaultApplication(const std::string& applicationPath, const UTType& type,
                                     std::function<void(std::optional<std::string> error)> completion) = 0;

  // The desktop of this session (the XDG associations through GIO).
  static std::shared_ptr<DefaultApplicationRegistry> system();
};

}  // namespace platform
