#pragma once
// A child process that could not be started. The message names the file or folder and the cause:
//   The file 'ffmpeg' couldn't be launched: No such file or directory
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

class ProcessLaunchError : public std::runtime_error {
 public:
  // The executable could not be started (posix_spawn's error).
  static ProcessLaunchError executable(std::string path, int errorNumber);
  // The working folder is missing or is not a folder.
  static ProcessLaunchError workingDirectory(std::string path, int errorNumber);

  // The executable's path, or the working folder's for workingDirectory().
  const std::string& path() const { return path_; }
  int errorNumber() const { return errorNumber_; }

 private:
  ProcessLaunchError(std::string message, std::string path, int errorNumber)
      : std::runtime_error(std::move(message)), path_(std::move(path)), errorNumber_(errorNumber) {}

  std::string path_;
  int errorNumber_;
};

}  // namespace platform
