/*
 * Strips the escape bytes once in the constructor, then serves all reads from that copy through
 * one bit position. Running out of data sets a sticky flag that no method clears.
 */
#include "Platform/Media/MediaBitReader.h"

namespace platform {

MediaBitReader::MediaBitReader(std::string_view nalUnit) {
  bytes_.reserve(nalUnit.size());
  int zeros = 0;
  for (unsigned char byte : nalUnit) {
    // 00 00 03 01 is stored as 00 00 01. Resetting the count lets a directly following 00 00 03 be
    // unescaped too.
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    bytes_.push_back(static_cast<char>(byte));
  }
}

uint64_t MediaBitReader::bits(int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    if (position_ >= bytes_.size() * 8) {
      failed_ = true;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes_[position_ / 8]);
    value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1u);
    ++position_;
  }
  return value;
}

void MediaBitReader::skip(int count) {
  if (position_ + static_cast<std::size_t>(count) > bytes_.size() * 8) {
    failed_ = true;
    position_ = bytes_.size() * 8;
    return;
  }
  position_ += static_cast<std::size_t>(count);
}

uint64_t MediaBitReader::unsignedGolomb() {
  int zeros = 0;
  while (!failed_ && bits(1) == 0) {
    // The limit also keeps the shift below within 64 bits.
    if (++zeros > 32) {
      failed_ = true;
      return 0;
    }
  }
  if (failed_) return 0;
  // The bits 00101 have two leading zeros, so this gives 3 + 1 = 4.
  return ((uint64_t{1} << zeros) - 1) + bits(zeros);
}

int64_t MediaBitReader::signedGolomb() {
  const uint64_t code = unsignedGolomb();
  const auto magnitude = static_cast<int64_t>((code + 1) / 2);
  // Odd codes are positive and even ones negative or zero: 1, 2, 3, 4 become 1, -1, 2, -2.
  return (code & 1) ? magnitude : -magnitude;
}

}  // namespace platform
