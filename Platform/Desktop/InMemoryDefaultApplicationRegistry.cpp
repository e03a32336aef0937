/*
 * Answers queries about default applications from maps and appends each change request to a
 * vector, so a caller can set the answers beforehand and inspect the calls afterwards. The methods
 * here hold one mutex while they use those containers, and a query sees what an earlier accepted
 * change stored.
 */
#include "Platform/Desktop/InMemoryDefaultApplicationRegistry.h"

namespace platform {
namespace {

// Returns a copy, so the answer stays valid once the caller's lock is released. A missing key
// gives nullopt and, unlike operator[], adds no entry.
template <typename Map>
std::optional<std::string> lookUp(const Map& map, const std::string& key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::optional<std::string> InMemoryDefaultApplicationRegistry::applicationForContentType(const UTType& type) const {
  std::lock_guard lock(mutex_);
  return lookUp(applicationsByType, type.identifier());
}

std::optional<std::string> InMemoryDefaultApplicationRegistry::bundleIdentifierOfApplication(
    const std::string& applicationPath) const {
  std::lock_guard lock(mutex_);
  return lookUp(identifiersByApplication, applicationPath);
}

std::optional<std::string> InMemoryDefaultApplicationRegistry::defaultRoleHandler(
    const std::string& typeIdentifier) const {
  std::lock_guard lock(mutex_);
  return lookUp(roleHandlers, typeIdentifier);
}

void InMemoryDefaultApplicationRegistry::registerApplication(const std::string& path, const std::string& identifier) {
  std::lock_guard lock(mutex_);
  // Registering one path twice leaves two records here but a single map entry with the later
  // identifier.
  registrations.emplace_back(path, identifier);
  identifiersByApplication[path] = identifier;
}

void InMemoryDefaultApplicationRegistry::setDefaultRoleHandler(const std::string& typeIdentifier,
                                                               const std::string& identifier) {
  std::lock_guard lock(mutex_);
  // Recorded before the ignore check, so a request for an ignored type still shows among the
  // calls.
  roleHandlerCalls.emplace_back(typeIdentifier, identifier);
  if (!roleHandlersIgnored.count(typeIdentifier)) roleHandlers[typeIdentifier] = identifier;
}

void InMemoryDefaultApplicationRegistry::setDefaultApplication(
    const std::string& applicationPath, const UTType& type,
    std::function<void(std::optional<std::string> error)> completion) {
  std::optional<std::string> error;
  {
    std::lock_guard lock(mutex_);
    defaultApplicationCalls.emplace_back(applicationPath, type.identifier());
    switch (defaultApplicationAnswer) {
      case DefaultApplicationAnswer::makeDefault:
        applicationsByType[type.identifier()] = applicationPath;
        break;
      case DefaultApplicationAnswer::leaveUnchanged:
        break;
      case DefaultApplicationAnswer::fail:
        error = defaultApplicationError;
        break;
    }
  }
  // Called after the block releases the mutex, which is not recursive: a completion that queries
  // this registry would otherwise deadlock. leaveUnchanged reports no error, just like
  // makeDefault.
  completion(std::move(error));
}

}  // namespace platform
