#pragma once
// Reads a picture file chosen for a feedback report, never more than the attachment limit: the size is
// checked before the file is read whole, so a huge file costs neither the time nor the memory.
#include <cstddef>
#include <string>

namespace tarn {

class TarnFeedbackFileReader {
 public:
  struct Result {
    enum class Outcome { read, tooLarge, unreadable };
    Outcome outcome = Outcome::unreadable;
    std::string bytes;  // the whole file when read

    friend bool operator==(const Result&, const Result&) = default;
  };

  virtual ~TarnFeedbackFileReader() = default;

  // The file's bytes when it holds at most maxBytes; tooLarge for a larger one (its bytes are not
  // read); unreadable when it cannot be opened or read, or is not a regular file.
  virtual Result read(const std::string& path, std::size_t maxBytes) = 0;
};

}  // namespace tarn
