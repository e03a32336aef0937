#pragma once
// Moving a file that cannot be read as what it should be out of the way, so that a fresh one can take its
// place without destroying what the user had: "<path>.<tag>-<UTC stamp>" beside it ("-2", "-3", ... when
// that name is taken).
#include <optional>
#include <string>
#include <string_view>

namespace platform::FileSetAside {

// Renames the regular file at the path; nullopt when there is none or it could not be moved (a folder or
// device is never moved). Returns the new path.
std::optional<std::string> keepAside(const std::string& path, std::string_view tag);

}  // namespace platform::FileSetAside
