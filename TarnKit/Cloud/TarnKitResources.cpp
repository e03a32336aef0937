#include "TarnKit/Cloud/TarnKitResources.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace tarn {

std::vector<std::string> TarnKitResources::candidateFolders(const platform::Bundle& mainBundle) {
  std::vector<std::string> folders;
  // The kit is linked into the executable, so the bundle holding its code is the main bundle itself
  // and its resources folder is already the first candidate.
  if (const auto& resources = mainBundle.resourcesPath()) folders.push_back(*resources);
  // An installed tool's bundle folder is its resources folder (<prefix>/share/<name>): listed once.
  if (folders.empty() || folders.front() != mainBundle.bundlePath()) folders.push_back(mainBundle.bundlePath());
  return folders;
}

std::optional<TarnKitResources> TarnKitResources::locate(const platform::Bundle& mainBundle) {
  for (const std::string& folder : candidateFolders(mainBundle)) {
    std::string candidate = platform::FilePaths::appending(folder, bundleName);
    if (platform::FileIO::isDirectory(candidate)) return TarnKitResources(std::move(candidate));
  }
  return std::nullopt;
}

const std::optional<TarnKitResources>& TarnKitResources::module() {
  static const std::optional<TarnKitResources> found = locate(platform::Bundle::main());
  return found;
}

std::optional<std::string> TarnKitResources::pathForResource(const std::string& name,
                                                             const std::string& extension) const {
  const std::string file = platform::FilePaths::appending(path_, extension.empty() ? name : name + "." + extension);
  if (!platform::FileIO::status(file).isRegularFile) return std::nullopt;
  return file;
}

}  // namespace tarn
