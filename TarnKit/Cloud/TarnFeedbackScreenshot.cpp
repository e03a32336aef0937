/*
 * Measures the bytes held in memory and leaves the wording to the shared formatter.
 */
#include "TarnKit/Cloud/TarnFeedbackScreenshot.h"

#include <cstdint>

#include "TarnKit/Utilities/TarnByteFormatter.h"

namespace tarn {

std::string TarnFeedbackScreenshot::formattedSize() const {
  return TarnByteFormatter::format(static_cast<int64_t>(data.size()));
}

}  // namespace tarn
