#pragma once
// The kit's resource bundle: the folder "TarnKit_TarnKit.bundle" of read-only data files that ship
// with the kit. An installation without it still runs; callers treat its files as absent.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Bundle;
}

namespace tarn {

class TarnKitResources {
 public:
  static constexpr const char* bundleName = "TarnKit_TarnKit.bundle";

  // The bundle beside the main bundle, found once on first use; nullopt when the installation has none.
  static const std::optional<TarnKitResources>& module();

  // The folders searched, in order: the main bundle's resources folder (which is also that of the
  // bundle holding the kit's code), then the main bundle's own folder (a command-line tool's folder)
  // when it is another folder. An installed tool has one: <prefix>/share/<name>.
  static std::vector<std::string> candidateFolders(const platform::Bundle& mainBundle);
  // The first candidate folder that holds the resource bundle.
  static std::optional<TarnKitResources> locate(const platform::Bundle& mainBundle);

  explicit TarnKitResources(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // "<name>.<extension>" inside the bundle, when that file exists.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& extension) const;

 private:
  std::string path_;
};

}  // namespace tarn
