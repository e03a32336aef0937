/*
 * Derives the folders around an executable from its resolved path, then answers Info.plist and
 * resource lookups from what it found. forExecutable tries the app layout, then the installed
 * share folder, then the bare executable folder, and reads Info.plist once while doing so. The
 * lookups afterwards work on those stored results, and only pathForResource goes back to the disk.
 * File system errors count as "not there" instead of being thrown.
 */
#include "Platform/Bundle/Bundle.h"

#include <filesystem>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// The path need not exist: weakly_canonical resolves links in the part that does and normalizes
// the rest. If that fails, the path is only tidied as text and its links stay unresolved.
fs::path resolvedPath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : resolved;
}

bool isRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool isDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// <prefix>/share/<name> for <prefix>/bin/<name>.
fs::path installedFolder(const fs::path& executable) {
  return executable.parent_path().parent_path() / "share" / executable.filename();
}

// The Contents folder of <name>.app/Contents/MacOS/<exe>, else empty: an installation's <prefix>/bin/<exe>
// has <prefix> above its folder, and a file named Info.plist there is none of the tool's.
fs::path contentsFolder(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  const fs::path contents = folder.parent_path();
  if (folder.filename() != "MacOS" || contents.filename() != "Contents" || contents == folder) return {};
  return contents;
}

// A resource name is one file name: nothing that climbs out of the resources folder.
bool isPlainFileName(const std::string& name) {
  // A NUL would end the path early in the system call, so a different file from the one named
  // would be tested.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

const Bundle& Bundle::main() {
  // Built on the first call and kept for the life of the process, so later changes on disk are not
  // seen.
  static const Bundle bundle = [] {
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return forExecutable(error ? std::string() : executable.string());
  }();
  return bundle;
}

std::string Bundle::installedResourcesPath(const std::string& executablePath) {
  return installedFolder(resolvedPath(executablePath)).string();
}

// Judges by folder names alone, so it gives a path even when Contents holds no Info.plist, a case
// forExecutable does not accept as the app layout.
std::optional<std::string> Bundle::bundleContentsPath(const std::string& executablePath) {
  const fs::path contents = contentsFolder(resolvedPath(executablePath));
  if (contents.empty()) return std::nullopt;
  return contents.string();
}

Bundle Bundle::forExecutable(const std::string& executablePath) {
  Bundle bundle;
  if (executablePath.empty()) return bundle;
  const fs::path executable = resolvedPath(executablePath);
  const fs::path executableFolder = executable.parent_path();
  const fs::path contents = contentsFolder(executable);
  bundle.executablePath_ = executable.string();
  const fs::path infoPlist = contents.empty() ? fs::path() : contents / "Info.plist";
  // Without a regular Info.plist the search goes on: for X.app/Contents/MacOS/x the next candidate
  // is X.app/Contents/share/x.
  if (!contents.empty() && isRegularFile(infoPlist)) {
    bundle.bundlePath_ = contents.parent_path().string();
    // Recorded without checking that the folder exists; pathForResource tests each file when
    // asked.
    bundle.resourcesPath_ = (contents / "Resources").string();
    // An unreadable or damaged Info.plist leaves the dictionary empty; the layout is still a bundle.
    if (std::optional<PlistValue> info = PropertyList::readFile(infoPlist.string())) {
      if (const PlistDictionary* dictionary = info->get<PlistDictionary>()) bundle.info_ = *dictionary;
    }
  } else if (const fs::path installed = installedFolder(executable); isDirectory(installed)) {
    bundle.bundlePath_ = installed.string();
    bundle.resourcesPath_ = installed.string();
    // The folder alone decides this layout, so a missing or unreadable Info.plist just leaves the
    // dictionary empty.
    if (std::optional<PlistValue> info = PropertyList::readFile((installed / "Info.plist").string())) {
      if (const PlistDictionary* dictionary = info->get<PlistDictionary>()) bundle.info_ = *dictionary;
    }
  } else {
    // resourcesPath_ stays unset here, which makes every pathForResource call return nullopt.
    bundle.bundlePath_ = executableFolder.string();
  }
  return bundle;
}

// A value of another type, such as a number, is reported like a missing key and is not converted.
std::optional<std::string> Bundle::stringValue(const std::string& key) const {
  auto found = info_.find(key);
  if (found == info_.end()) return std::nullopt;
  if (const std::string* text = found->second.get<std::string>()) return *text;
  return std::nullopt;
}

std::optional<std::string> Bundle::bundleIdentifier() const {
  std::optional<std::string> identifier = stringValue("CFBundleIdentifier");
  if (identifier && identifier->empty()) return std::nullopt;
  return identifier;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& extension) const {
  if (!resourcesPath_) return std::nullopt;
  const std::string fileName = extension.empty() ? name : name + "." + extension;
  // Both parts are checked separately, before the disk is touched: an empty name is refused even
  // with an extension, while "icon" and "png" pass and give "icon.png".
  if (!isPlainFileName(name) || (!extension.empty() && !isPlainFileName(extension))) return std::nullopt;
  fs::path candidate = fs::path(*resourcesPath_) / fileName;
  std::error_code error;
  if (!fs::exists(candidate, error)) return std::nullopt;
  return candidate.string();
}

}  // namespace platform
