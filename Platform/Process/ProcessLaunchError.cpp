/*
 * Turns a failed launch into an error whose text names only the last part of the path, while
 * path() keeps the whole of it.
 */
#include "Platform/Process/ProcessLaunchError.h"

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace platform {

ProcessLaunchError ProcessLaunchError::executable(std::string path, int errorNumber) {
  std::string message = fmt::format("The file '{}' couldn't be launched: {}", FilePaths::lastComponent(path),
                                    FileIO::describeError(errorNumber));
  // The message must be finished before this line, because the path it is formatted from is moved
  // into the error here.
  return ProcessLaunchError(std::move(message), std::move(path), errorNumber);
}

ProcessLaunchError ProcessLaunchError::workingDirectory(std::string path, int errorNumber) {
  std::string message = fmt::format("The folder '{}' couldn't be used as the working folder: {}",
                                    FilePaths::lastComponent(path), FileIO::describeError(errorNumber));
  return ProcessLaunchError(std::move(message), std::move(path), errorNumber);
}

}  // namespace platform
