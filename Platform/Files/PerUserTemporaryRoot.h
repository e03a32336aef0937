#pragma once
// The one folder per user under which work folders that would otherwise sit in a shared /tmp are made
// (bridge sessions and the like): "$TMPDIR/<name>" when TMPDIR is set to an absolute path, else
// "/tmp/<name>-<uid>". It is created 0700 and checked before every use, so that another user cannot
// plant a symbolic link or a folder of their own there and have our files written, or deleted, through it.
#include <optional>
#include <string>
#include <string_view>

namespace platform::PerUserTemporaryRoot {

// Where the root is, without touching the file system.
std::string location(std::string_view name);

// The root, created 0700 when missing. An existing entry must be a directory (not a symbolic link)
// owned by this user; its mode is tightened to 0700 when it grants others any access. Throws FileError
// ("couldn't be created") naming the folder and the cause: ELOOP for a symbolic link, ENOTDIR for
// another kind of file, EPERM for a folder owned by someone else.
std::string ensure(std::string_view name);

// The root when it exists and passes the same checks; nullopt when it is missing or fails them.
// Creates nothing.
std::optional<std::string> existing(std::string_view name);

// The same two operations for a root at a given path (a runtime folder, say), whose parent must exist.
std::string ensureAt(const std::string& path);
std::optional<std::string> existingAt(const std::string& path);

}  // namespace platform::PerUserTemporaryRoot
