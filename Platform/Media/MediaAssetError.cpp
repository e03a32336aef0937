#include "Platform/Media/MediaAssetError.h"

#include <fmt/format.h>

#include "Platform/Files/FilePaths.h"

namespace platform {

MediaAssetError::MediaAssetError(Reason reason, std::string path, const std::string& cause)
    : std::runtime_error(
          fmt::format("The file '{}' couldn't be opened as media: {}", FilePaths::lastComponent(path), cause)),
      reason_(reason),
      path_(std::move(path)) {}

}  // namespace platform
