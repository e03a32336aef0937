#pragma once
// Decoding LZFSE streams: raw, LZVN and FSE-coded blocks (both header versions) up to the
// end-of-stream block. Every length, distance and table value is checked against the input and the
// output, so damaged data never reads or writes outside the buffers; the decoder is strict where the
// format leaves room: each block must produce exactly the bytes its header declares. Bytes after the
// end-of-stream block are ignored, as other decoders do. The output grows as it is produced, so what a
// header only claims takes no memory.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Compression/LZFSEDecodingError.h"

namespace platform {

class LZFSEDecoder {
 public:
  struct Result {
    std::string bytes;                        // the decoded bytes; empty when decoding failed
    std::optional<LZFSEDecodingError> error;  // why decoding failed

    explicit operator bool() const { return !error.has_value(); }
  };

  // Never throws on content. Output beyond outputLimit bytes fails with outputLimitExceeded before
  // that much memory is taken.
  static Result decode(std::string_view compressed, std::size_t outputLimit);
};

}  // namespace platform
