#pragma once
// A PNG file that could not be read; the message names the file and the cause.
#include <stdexcept>
#include <string>

namespace platform {

class PNGCodecError : public std::runtime_error {
 public:
  PNGCodecError(const std::string& path, const std::string& cause)
      : std::runtime_error("The image could not be read: " + cause + " (" + path + ")"), path_(path), cause_(cause) {}
  const std::string& path() const { return path_; }
  const std::string& cause() const { return cause_; }

 private:
  std::string path_;
  std::string cause_;
};

}  // namespace platform
