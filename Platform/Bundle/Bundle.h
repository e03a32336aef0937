#pragma once
// The application bundle around the running executable. The main bundle is found from
// /proc/self/exe (symbolic links resolved): when the executable sits in Contents/MacOS/ and Contents/
// holds Info.plist (the <name>.app/Contents/MacOS/<exe> layout), Contents/ is the contents folder and
// its Resources/ is the resources folder. Otherwise, for an installed <prefix>/bin/<exe> whose <prefix>/share/<exe>/
// folder exists, that folder is the bundle and its resources folder, and holds Info.plist. Otherwise
// the executable's folder is the bundle, with no Info.plist and no resources.
#include <optional>
#include <string>

#include "Platform/Bundle/PropertyList.h"

namespace platform {

class Bundle {
 public:
  static const Bundle& main();
  // The bundle of an executable path (made absolute, symbolic links resolved), by the rule above.
  static Bundle forExecutable(const std::string& executablePath);
  // <prefix>/share/<exe> for <prefix>/bin/<exe> (made absolute, symbolic links resolved), whether or
  // not it exists: where an installation keeps Info.plist and the resources.
  static std::string installedResourcesPath(const std::string& executablePath);
  // <name>.app/Contents for <name>.app/Contents/MacOS/<exe> (made absolute, symbolic links resolved);
  // nullopt for an executable anywhere else, whose folder's parent is no bundle whatever it holds.
  static std::optional<std::string> bundleContentsPath(const std::string& executablePath);

  const std::string& executablePath() const { return executablePath_; }
  // The .app folder for the bundle layout, <prefix>/share/<exe> for an installation, else the
  // executable's folder.
  const std::string& bundlePath() const { return bundlePath_; }
  const std::optional<std::string>& resourcesPath() const { return resourcesPath_; }
  const PlistDictionary& infoDictionary() const { return info_; }
  std::optional<std::string> stringValue(const std::string& key) const;
  // CFBundleIdentifier, when there is one and it is not empty.
  std::optional<std::string> bundleIdentifier() const;
  // A resource file "<name>.<ext>" ("<name>" for an empty extension) in the resources folder, when it
  // exists. A name or extension holding "/" (or being "." or "..") finds nothing outside the folder.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& extension) const;

 private:
  std::string executablePath_;
  std::string bundlePath_;
  std::optional<std::string> resourcesPath_;
  PlistDictionary info_;
};

}  // namespace platform
