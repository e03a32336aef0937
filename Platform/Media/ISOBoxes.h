#pragma once
// The box structure of ISO base media files (MP4, MOV, fragmented MP4) for the readers that take them
// apart without the media module: big-endian fields read with bounds checks, and the list of boxes that
// fills a payload. Anything that does not fit throws ISOBoxes::Damaged, which each reader turns into its
// own "no answer".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "Platform/Media/MediaByteSource.h"

namespace platform::ISOBoxes {

// A field or box that runs past its container, or a box the reader cannot follow.
struct Damaged {};

// A four-character code as the 32-bit number it is stored as.
uint32_t code(std::string_view text);

// Big-endian fields of a box body, every read checked.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : bytes_(bytes) {}
  uint64_t number(std::size_t offset, int width) const;
  uint32_t u8(std::size_t offset) const { return static_cast<uint32_t>(number(offset, 1)); }
  uint32_t u16(std::size_t offset) const { return static_cast<uint32_t>(number(offset, 2)); }
  uint32_t u32(std::size_t offset) const { return static_cast<uint32_t>(number(offset, 4)); }
  uint64_t u64(std::size_t offset) const { return number(offset, 8); }
  int32_t s32(std::size_t offset) const { return static_cast<int32_t>(u32(offset)); }
  std::string_view from(std::size_t offset) const;
  std::string_view slice(std::size_t offset, std::size_t count) const;
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

struct Box {
  std::string_view type;
  std::string_view body;
};

// The boxes that fill a payload exactly; a size that runs past it or cannot be a box is damage.
std::vector<Box> childrenOf(std::string_view payload);

// The one box of the type, null when there is none; two where one belongs are damage.
const Box* only(const std::vector<Box>& boxes, std::string_view type);
// The one box of the type; none is damage too.
const Box& required(const std::vector<Box>& boxes, std::string_view type);
// Every child is one the reader knows to leave its facts alone, or one it reads.
void requireKnown(const std::vector<Box>& boxes, std::initializer_list<std::string_view> known);

// A box at the top level of a file: its type and where its body lies.
struct FileBox {
  std::string_view type;  // valid during the visit only
  int64_t bodyOffset = 0;
  int64_t bodySize = 0;
};

// Visits the top-level boxes of a file in order, reading only their headers, until the visit returns false.
// A header that runs past the file, or more than maxCount boxes, is damage; a failed read throws as the
// source does.
void forEachFileBox(const MediaByteSource& source, int maxCount, const std::function<bool(const FileBox&)>& visit);

}  // namespace platform::ISOBoxes
