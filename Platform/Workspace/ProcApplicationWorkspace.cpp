/*
 * Lists, raises and starts applications by way of the process file system and bundle folders.
 * Listing walks the numeric entries under procRoot_, keeps this user's, and hands path and process
 * name to describeExecutable, which consults the bundle's Info.plist. Activation works from the
 * identifiers in such a description; opening reads the same plist to find the executable and
 * passes it to DetachedLaunch.
 */
#include "Platform/Workspace/ProcApplicationWorkspace.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "Platform/Bundle/PropertyList.h"
#include "Platform/Desktop/DesktopApplicationActivation.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Workspace/DetachedLaunch.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// An absent key, a value of another type and an empty string all give nullopt, so a caller can
// fall through to its next choice.
std::optional<std::string> plistString(const PlistDictionary& dictionary, const std::string& key) {
  const auto found = dictionary.find(key);
  if (found == dictionary.end()) return std::nullopt;
  const auto* text = found->second.get<std::string>();
  if (!text || text->empty()) return std::nullopt;
  return *text;
}

std::optional<PlistDictionary> infoDictionary(const std::string& contentsPath) {
  const auto value = PropertyList::readFile(contentsPath + "/Info.plist");
  if (!value) return std::nullopt;
  const auto* dictionary = value->get<PlistDictionary>();
  if (!dictionary) return std::nullopt;
  return *dictionary;
}

// The size test is strict: text equal to the suffix does not match. A folder named just ".app" is
// therefore no bundle, and cutting the suffix off never leaves an empty string.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isAllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Nine digits at most, so the largest value, 999999999, fits a 32-bit pid_t without overflow.
// "1234" gives 1234; "self", "0" and ten-digit names give nullopt.
std::optional<pid_t> parsePid(std::string_view text) {
  if (!isAllDigits(text) || text.size() > 9) return std::nullopt;
  pid_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value <= 0) return std::nullopt;
  return value;
}

}  // namespace

ProcApplicationWorkspace::ProcApplicationWorkspace(std::string procRoot) : procRoot_(std::move(procRoot)) {}

RunningApplication ProcApplicationWorkspace::describeExecutable(pid_t pid, const std::string& executablePath,
                                                                const std::string& processName) {
  RunningApplication application;
  application.processIdentifier = pid;
  // Climbs three parents: /opt/Foo.app/Contents/MacOS/foo yields MacOS, Contents and Foo.app. All
  // three names must match before the path counts as a bundle.
  const fs::path executable(executablePath);
  const fs::path macOS = executable.parent_path();
  const fs::path contents = macOS.parent_path();
  const fs::path bundle = contents.parent_path();
  const std::string bundleName = bundle.filename().string();
  if (!executablePath.empty() && macOS.filename() == "MacOS" && contents.filename() == "Contents" &&
      endsWith(bundleName, ".app")) {
    application.bundlePath = bundle.string();
    std::optional<std::string> name;
    if (const auto info = infoDictionary(contents.string())) {
      application.bundleIdentifier = plistString(*info, "CFBundleIdentifier");
      name = plistString(*info, "CFBundleDisplayName");
      if (!name) name = plistString(*info, "CFBundleName");
    }
    // Four is the length of ".app": Foo.app without a usable name in its plist is called Foo.
    application.localizedName = name ? *name : bundleName.substr(0, bundleName.size() - 4);
    return application;
  }
  // Outside a bundle the executable's file name wins; the process name steps in when the path is
  // empty.
  std::string name = executable.filename().string();
  if (name.empty()) name = processName;
  if (!name.empty()) application.localizedName = name;
  return application;
}

std::vector<RunningApplication> ProcApplicationWorkspace::runningApplications() const {
  std::vector<RunningApplication> applications;
  const uid_t user = ::getuid();
  std::error_code error;
  // The error-code form turns a missing or unreadable procRoot_ into an empty list instead of an
  // exception.
  fs::directory_iterator entries(procRoot_, error);
  if (error) return applications;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const auto pid = parsePid(name);
    if (!pid) continue;
    struct stat status {};
    // A process can end after its entry was read; the failed stat then skips it, just like an
    // entry of another user.
    if (::stat(entry.path().c_str(), &status) != 0 || status.st_uid != user) continue;
    std::error_code linkError;
    // A link that cannot be read leaves the path empty, and the process can still be listed by its
    // name.
    std::string executable = fs::read_symlink(entry.path() / "exe", linkError).string();
    // A replaced or removed executable keeps its old path with this mark.
    constexpr std::string_view deletedMark = " (deleted)";
    if (endsWith(executable, deletedMark)) executable.resize(executable.size() - deletedMark.size());
    const std::string processName = readFirstLine(entry.path().string() + "/comm");
    // Kernel threads and finished processes have neither.
    if (executable.empty() && processName.empty()) continue;
    applications.push_back(describeExecutable(*pid, executable, processName));
  }
  // Directory iteration has no defined order, so sorting is what makes the result stable.
  std::sort(applications.begin(), applications.end(), [](const RunningApplication& a, const RunningApplication& b) {
    return a.processIdentifier < b.processIdentifier;
  });
  return applications;
}

bool ProcApplicationWorkspace::activate(const RunningApplication& application) {
  const pid_t pid = application.processIdentifier;
  if (pid <= 0) return false;
  // Signal 0 only tests for existence. EPERM means the process exists but may not be signalled, so
  // it still counts as running.
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // This process's own windows are the window shell's to raise.
  if (pid == ::getpid()) {
    NotificationCenter::defaultCenter().post(activationRequestNotification, std::any(pid));
    return true;
  }
  // Another process is asked through the desktop, by the bus name its identifier gives it.
  if (!application.bundleIdentifier) return false;
  return DesktopApplicationActivation::activate(*application.bundleIdentifier);
}

bool ProcApplicationWorkspace::openApplication(const std::string& bundlePath, bool /*activates*/) {
  std::error_code error;
  if (bundlePath.empty() || !fs::is_directory(bundlePath, error)) return false;
  const std::string contents = bundlePath + "/Contents";
  const auto info = infoDictionary(contents);
  if (!info) return false;
  const auto executableName = plistString(*info, "CFBundleExecutable");
  // The name must stay inside Contents/MacOS.
  if (!executableName || executableName->find('/') != std::string::npos || *executableName == "." ||
      *executableName == "..") {
    return false;
  }
  const std::string executable = contents + "/MacOS/" + *executableName;
  // Both tests are needed, since a directory can pass the execute check as well.
  if (!fs::is_regular_file(executable, error) || ::access(executable.c_str(), X_OK) != 0) return false;
  // A started program comes to the front by itself; there is nothing to ask of the desktop.
  return DetachedLaunch::spawn(executable, {executable}, {.searchPath = false, .workingDirectory = std::string("/")})
      .has_value();
}

}  // namespace platform
