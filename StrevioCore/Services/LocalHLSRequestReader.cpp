#include "StrevioCore/Services/LocalHLSRequestReader.h"

namespace strevio {

bool LocalHLSRequestReader::append(std::string_view bytes) {
  if (complete_) return true;
  // The blank line may straddle two receives: look from three bytes before the new ones.
  const std::size_t from = buffer_.size() >= 3 ? buffer_.size() - 3 : 0;
  buffer_.append(bytes);
  if (buffer_.find("\r\n\r\n", from) != std::string::npos || buffer_.size() >= kSoftLimit) complete_ = true;
  return complete_;
}

std::optional<std::string> LocalHLSRequestReader::request() const {
  if (buffer_.empty()) return std::nullopt;
  return buffer_;
}

}  // namespace strevio
