#pragma once
// Why an LZFSE stream could not be decoded. The message names the cause and the byte of the input
// where the damaged block starts, for example
//   the match distance 7 reaches before the start of the output (block at byte 0)
#include <cstddef>
#include <stdexcept>
#include <string>

namespace platform {

class LZFSEDecodingError : public std::runtime_error {
 public:
  enum class Reason {
    truncated,            // the data ends inside a block or before the end-of-stream block
    unknownBlock,         // a block starts with a magic that is no block kind
    invalidHeader,        // a header field is out of range or the frequency tables are malformed
    invalidPayload,       // the entropy-coded or LZVN instructions are damaged
    invalidDistance,      // a match reaches before the start of the output
    sizeMismatch,         // a block does not produce the number of bytes its header declares
    outputLimitExceeded,  // the output would grow beyond the caller's limit
  };

  LZFSEDecodingError(Reason reason, std::size_t blockOffset, const std::string& cause);

  Reason reason() const { return reason_; }
  // Byte offset in the input of the block that failed.
  std::size_t blockOffset() const { return blockOffset_; }

 private:
  Reason reason_;
  std::size_t blockOffset_;
};

}  // namespace platform
