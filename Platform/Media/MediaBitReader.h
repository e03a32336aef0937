#pragma once
// Reads the bits of a codec's parameter set (an H.264 or HEVC sequence parameter set): fixed-width fields,
// Exp-Golomb codes, most significant bit first. Emulation-prevention bytes (00 00 03) are removed first.
// A read past the end sets failed() and gives 0, so a parser checks once at the end instead of at every field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class MediaBitReader {
 public:
  // The payload of one NAL unit, its header included; the bytes are unescaped here.
  explicit MediaBitReader(std::string_view nalUnit);

  uint64_t bits(int count);
  bool flag() { return bits(1) != 0; }
  void skip(int count);
  // ue(v): at most 32 leading zeros, else failed.
  uint64_t unsignedGolomb();
  int64_t signedGolomb();
  bool failed() const { return failed_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;  // in bits
  bool failed_ = false;
};

}  // namespace platform
