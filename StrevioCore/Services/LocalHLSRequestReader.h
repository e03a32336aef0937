#pragma once
// Collects the bytes of one HTTP request as they arrive, until the blank line that ends its head or
// until a soft limit, past which what came is parsed as it is.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace strevio {

class LocalHLSRequestReader {
 public:
  // Bytes asked for per receive.
  static constexpr std::size_t kReceiveSize = 4096;
  // No further receive once the buffer holds this many bytes.
  static constexpr std::size_t kSoftLimit = 16384;

  // Adds received bytes; true when reading is done (blank line seen or soft limit reached).
  bool append(std::string_view bytes);
  bool isComplete() const { return complete_; }
  // A whole first line (the request line) has arrived.
  bool hasFirstLine() const { return buffer_.find('\n') != std::string::npos; }
  // The request to parse once reading ended (done, or the peer stopped sending); nullopt when nothing
  // was received.
  std::optional<std::string> request() const;

 private:
  std::string buffer_;
  bool complete_ = false;
};

}  // namespace strevio
