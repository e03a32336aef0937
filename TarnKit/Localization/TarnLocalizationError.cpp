/*
 * Builds the two pack errors with their messages ready made; what() names just the file's last
 * path component, while path() keeps the full path.
 */
#include "TarnKit/Localization/TarnLocalizationError.h"

#include <utility>

#include "Platform/Files/FilePaths.h"

namespace tarn {

TarnLocalizationError::TarnLocalizationError(Case errorCase, std::string message, std::string path)
    : std::runtime_error(std::move(message)), case_(errorCase), path_(std::move(path)) {}

TarnLocalizationError TarnLocalizationError::decompressionFailed(std::string path, const std::string& cause) {
  // The message has to be complete before the return below, which moves path away. The closing
  // period is added here, after the cause.
  std::string message =
      "The language pack '" + platform::FilePaths::lastComponent(path) + "' couldn't be decompressed: " + cause + ".";
  return TarnLocalizationError(Case::decompressionFailed, std::move(message), std::move(path));
}

TarnLocalizationError TarnLocalizationError::invalidPack(std::string path) {
  std::string message =
      "The language pack '" + platform::FilePaths::lastComponent(path) + "' is not a valid language pack.";
  return TarnLocalizationError(Case::invalidPack, std::move(message), std::move(path));
}

}  // namespace tarn
