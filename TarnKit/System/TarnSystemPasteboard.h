#pragma once
// The desktop clipboard for the kit's views: the platform's system pasteboard with its copy tools run through the
// kit's process runner. A host installs it with platform::Pasteboard::replaceGeneral().
#include <memory>
#include <optional>
#include <string>

#include "Platform/Pasteboard/SystemPasteboard.h"

namespace tarn::TarnSystemPasteboard {

// `searchPath` as the platform's pasteboard takes it (by default this process's PATH).
std::shared_ptr<platform::SystemPasteboard> make(std::optional<std::string> searchPath = std::nullopt);

}  // namespace tarn::TarnSystemPasteboard
