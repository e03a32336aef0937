#pragma once
// The media probe's own error. Its message is what the user sees.
#include <stdexcept>
#include <string>

namespace strevio {

class MediaProbeError : public std::runtime_error {
 public:
  enum class Kind { fileNotFound, unreadableMedia };

  static MediaProbeError fileNotFound(std::string path);
  static MediaProbeError unreadableMedia(std::string path);

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }

 private:
  MediaProbeError(Kind kind, std::string path);
  Kind kind_;
  std::string path_;
};

}  // namespace strevio
