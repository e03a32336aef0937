#pragma once
// Why a frame could not be rendered; the playback controller reports it as its frame-capture failure.
#include <stdexcept>
#include <string>

namespace strevio {

class MediaInspectionError : public std::runtime_error {
 public:
  enum class Code {
    frameCaptureFailed,  // the message says why: the platform's text, or "PNG encoding failed."
  };
  static MediaInspectionError frameCaptureFailed(const std::string& message) {
    return MediaInspectionError(Code::frameCaptureFailed, message);
  }
  Code code() const { return code_; }

 private:
  MediaInspectionError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
  Code code_;
};

}  // namespace strevio
