#pragma once
// Reads chosen files from the local file system, through one descriptor: the size it was opened at
// decides, and a file that grows while it is read is still cut off one byte past the limit.
#include "TarnKit/Design/TarnFeedbackFileReader.h"

namespace tarn {

class TarnLocalFeedbackFileReader final : public TarnFeedbackFileReader {
 public:
  Result read(const std::string& path, std::size_t maxBytes) override;
};

}  // namespace tarn
