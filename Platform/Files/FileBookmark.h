#pragma once
// A remembered file or folder as bytes that can be stored and resolved later: the absolute path with
// the device and inode of the file it named when the bookmark was made. Resolving finds the path
// again; when something else now stands at it (another device or inode) the bookmark is stale and the
// caller makes a new one. A bookmark made for security-scoped access resolves only when asked for that
// access, as on systems whose sandbox grants such access.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::FileBookmark {

struct Resolved {
  std::string path;
  bool isStale = false;
};

// Throws FileError (the path cannot be read: "No such file or directory", ...) or, for a relative path
// or one holding NUL, FileError with EINVAL.
std::vector<uint8_t> make(const std::string& path, bool securityScope);
// nullopt when the bytes are no bookmark, the scope does not match, or nothing exists at the path.
std::optional<Resolved> resolve(const std::vector<uint8_t>& data, bool securityScope);

}  // namespace platform::FileBookmark
