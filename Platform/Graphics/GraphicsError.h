#pragma once
// A drawing surface, text layout or image encoding that the graphics layer could not make.
#include <stdexcept>
#include <string>

namespace platform {

class GraphicsError : public std::runtime_error {
 public:
  enum class Reason {
    surfaceUnavailable,  // the bitmap could not be created (size out of range, memory)
    encodingFailed,      // a PNG or GIF could not be produced
    invalidImage,        // a picture whose size and buffer disagree, or of another size than expected
  };

  GraphicsError(Reason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

}  // namespace platform
