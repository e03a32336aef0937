/*
 * Builds and takes apart paths, mostly as plain text. A command-line argument passes through
 * expandTilde, makeAbsolute and standardize in that order. The home folder and the XDG folders
 * come from the environment first, with the password database or a fixed folder below home behind
 * them. Failures don't throw here: they give a fallback, the unchanged text or nullopt.
 */
#include "Platform/Files/FilePaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace platform::FilePaths {
namespace {

// A variable set to the empty string counts as unset, so callers may look at front() of a returned
// value without checking its length.
std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// getpwnam_r / getpwuid_r need a caller buffer whose size is only a hint; grow it on ERANGE.
template <typename Lookup>
std::optional<std::string> passwordHome(Lookup lookup) {
  // sysconf gives -1 when there is no fixed limit; 4096 is then the start. With eight attempts the
  // last buffer tried is 4096 * 2^7 = 524288 bytes.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 4096;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<char> buffer(size);
    passwd entry{};
    passwd* result = nullptr;
    int rc = lookup(&entry, buffer.data(), buffer.size(), &result);
    if (rc == ERANGE) {
      size *= 2;
      continue;
    }
    // An unknown user is reported as rc 0 with a null result, so both have to be tested.
    if (rc != 0 || !result || !result->pw_dir || !*result->pw_dir) return std::nullopt;
    // pw_dir points into the local buffer, so the text is copied out before the buffer goes away.
    return std::string(result->pw_dir);
  }
  return std::nullopt;
}

std::string joinHome(const std::string& home, std::string_view rest) {
  // rest is "" or starts with "/"; avoid "//x" when the home folder is "/".
  if (!rest.empty() && !home.empty() && home.back() == '/') rest.remove_prefix(1);
  return home + std::string(rest);
}

// The last component's range in a path without trailing slashes; the path must not be all slashes.
std::string_view trimTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Position of the extension's dot in a last component, or npos.
std::size_t extensionDot(std::string_view component) {
  std::size_t dot = component.rfind('.');
  // A dot at the start or the end marks no extension: ".profile" and "name." give npos, while
  // "a.tar.gz" gives 5, the last dot.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size()) return std::string_view::npos;
  return dot;
}

std::string absoluteXdgFolder(const char* variable, std::string_view fallbackBelowHome) {
  // A relative value is ignored as if the variable were unset, so the result doesn't depend on the
  // working folder through it.
  if (auto value = environmentValue(variable); value && value->front() == '/') return standardize(*value);
  return standardize(joinHome(homeDirectory(), fallbackBelowHome));
}

}  // namespace

std::string homeDirectory() {
  if (auto home = environmentValue("HOME")) return *home;
  uid_t uid = getuid();
  auto home = passwordHome([uid](passwd* entry, char* buffer, std::size_t size, passwd** result) {
    return getpwuid_r(uid, entry, buffer, size, result);
  });
  return home.value_or("/");
}

std::string expandTilde(std::string_view path) {
  if (path.empty() || path.front() != '~') return std::string(path);
  std::size_t slash = path.find('/');
  // For "~ann/x" the slash is at 4, so the user is the 3 characters from 1, "ann", and rest is
  // "/x". Without a slash everything after the tilde is the user.
  std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  if (user.empty()) return joinHome(homeDirectory(), rest);
  std::string name(user);
  auto home = passwordHome([&name](passwd* entry, char* buffer, std::size_t size, passwd** result) {
    return getpwnam_r(name.c_str(), entry, buffer, size, result);
  });
  // The unchanged text has no leading slash, so makeAbsolute later treats it as a name in the
  // working folder.
  if (!home) return std::string(path);
  return joinHome(*home, rest);
}

std::string currentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    // Only ERANGE means that the buffer was too small; a larger one would not help with other
    // errors.
    if (errno != ERANGE) break;
    buffer.resize(buffer.size() * 2);
  }
  // The working folder was removed or cannot be named: the shell's idea of it is the best left.
  if (auto pwd = environmentValue("PWD"); pwd && pwd->front() == '/') return *pwd;
  return "/";
}

std::string makeAbsolute(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  std::string base = currentDirectory();
  if (path.empty()) return base;
  // The base is "/" when the working folder is the root, and a second slash must not follow it.
  if (base.back() != '/') base += '/';
  return base + std::string(path);
}

std::string standardize(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The bound includes path.size(): after a trailing slash, start equals the size and yields one
  // last empty part, which is dropped. Otherwise end + 1 passes the size and ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      // A kept ".." can't be cancelled by the next one: "../../a" stays as it is, while "a/../b"
      // becomes "b". In an absolute path with nothing left to remove the step is dropped, so
      // "/../a" becomes "/a".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);  // a relative path keeps the steps above its start
      }
    } else {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += '/';
    result += parts[i];
  }
  // Reached when the parts of a relative path cancel out, as in "a/..", since an empty text would
  // no longer name the folder.
  if (result.empty()) return ".";
  return result;
}

std::string resolveCommandLinePath(std::string_view argument) {
  // The tilde has to be expanded first: makeAbsolute would put the working folder in front of it,
  // and expandTilde only looks at the first character.
  return standardize(makeAbsolute(expandTilde(argument)));
}

std::optional<std::string> resolvingSymlinks(std::string_view path) {
  std::string text(path);
  // With a null buffer realpath allocates the result with malloc, so it is released with free
  // after copying.
  char* resolved = realpath(text.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

std::string lastComponent(std::string_view path) {
  if (path.empty()) return {};
  path = trimTrailingSlashes(path);
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastComponent(std::string_view path) {
  if (path.empty()) return {};
  path = trimTrailingSlashes(path);
  if (path == "/") return "/";
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // For "/a" the parent text is empty and becomes "/" below; for "/a//b" it is "/a/" and loses its
  // extra slash.
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string extension(std::string_view path) {
  std::string last = lastComponent(path);
  std::size_t dot = extensionDot(last);
  return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

std::string deletingExtension(std::string_view path) {
  std::string_view trimmed = trimTrailingSlashes(path);
  std::size_t slash = trimmed.rfind('/');
  std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  std::size_t dot = extensionDot(last);
  if (dot == std::string_view::npos) return std::string(trimmed);
  // Cuts from the dot to the end: "/a/b.txt" has 8 characters, its last component 5 with the dot
  // at 1, so 8 - (5 - 1) = 4 remain, "/a/b".
  return std::string(trimmed.substr(0, trimmed.size() - (last.size() - dot)));
}

// Leading slashes of the component are dropped, so "/x" is still placed below the path instead of
// replacing it.
std::string appending(std::string_view path, std::string_view component) {
  while (!component.empty() && component.front() == '/') component.remove_prefix(1);
  if (component.empty()) return std::string(path);
  if (path.empty()) return std::string(component);
  std::string result(path);
  if (result.back() != '/') result += '/';
  result += component;
  return result;
}

std::string dataHome() { return absoluteXdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string configHome() { return absoluteXdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string temporaryDirectory() {
  if (auto value = environmentValue("TMPDIR"); value && value->front() == '/') return standardize(*value);
  return "/tmp";
}

}  // namespace platform::FilePaths
