/*
 * Appends the block offset to the cause for what(), while reason and offset also stay readable as
 * values.
 */
#include "Platform/Compression/LZFSEDecodingError.h"

namespace platform {

LZFSEDecodingError::LZFSEDecodingError(Reason reason, std::size_t blockOffset, const std::string& cause)
    : std::runtime_error(cause + " (block at byte " + std::to_string(blockOffset) + ")"),
      reason_(reason),
      blockOffset_(blockOffset) {}

}  // namespace platform
