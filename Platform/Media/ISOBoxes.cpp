/*
 * Splits big-endian box data into typed views and throws Damaged as soon as a length does not fit
 * its container. Payloads already in memory go through childrenOf, while forEachFileBox reads only
 * headers from a source and steps over the bodies. Both apply the same size rules. The views copy
 * nothing, so the bytes behind them must outlive each Box and Fields.
 */
#include "Platform/Media/ISOBoxes.h"

#include <algorithm>
#include <string>

namespace platform::ISOBoxes {

uint32_t code(std::string_view text) {
  if (text.size() < 4) throw Damaged{};
  // The unsigned char casts keep bytes from 0x80 up from sign-extending over their neighbours;
  // "moov" gives 0x6d6f6f76.
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

uint64_t Fields::number(std::size_t offset, int width) const {
  // Comparing with what is left, not with offset + width, avoids a sum that could wrap.
  if (offset > bytes_.size() || static_cast<std::size_t>(width) > bytes_.size() - offset) throw Damaged{};
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[offset + i]);
  return value;
}

std::string_view Fields::from(std::size_t offset) const {
  if (offset > bytes_.size()) throw Damaged{};
  return bytes_.substr(offset);
}

std::string_view Fields::slice(std::size_t offset, std::size_t count) const {
  if (offset > bytes_.size() || count > bytes_.size() - offset) throw Damaged{};
  return bytes_.substr(offset, count);
}

std::vector<Box> childrenOf(std::string_view payload) {
  std::vector<Box> boxes;
  std::size_t offset = 0;
  while (offset < payload.size()) {
    // A few writers end a box list with 4 zero bytes.
    if (payload.size() - offset == 4 && Fields(payload).u32(offset) == 0) break;
    const Fields fields(payload);
    uint64_t size = fields.u32(offset);
    std::size_t header = 8;
    if (size == 1) {
      size = fields.u64(offset + 8);
      header = 16;
    } else if (size == 0) {
      size = payload.size() - offset;
    }
    // A size of at least the header also makes each step move forward, so the loop ends. A size of
    // 24 with an 8-byte header leaves a 16-byte body.
    if (size < header || size > payload.size() - offset) throw Damaged{};
    boxes.push_back({payload.substr(offset + 4, 4), payload.substr(offset + header, size - header)});
    offset += size;
  }
  return boxes;
}

const Box* only(const std::vector<Box>& boxes, std::string_view type) {
  const Box* found = nullptr;
  for (const Box& box : boxes) {
    if (box.type != type) continue;
    if (found != nullptr) throw Damaged{};
    // Points into the caller's vector, which must stay alive and unchanged while the result is
    // used.
    found = &box;
  }
  return found;
}

const Box& required(const std::vector<Box>& boxes, std::string_view type) {
  const Box* box = only(boxes, type);
  if (box == nullptr) throw Damaged{};
  return *box;
}

void requireKnown(const std::vector<Box>& boxes, std::initializer_list<std::string_view> known) {
  for (const Box& box : boxes) {
    if (std::find(known.begin(), known.end(), box.type) == known.end()) throw Damaged{};
  }
}

void forEachFileBox(const MediaByteSource& source, int maxCount, const std::function<bool(const FileBox&)>& visit) {
  int64_t offset = 0;
  for (int count = 0; offset < source.size; ++count) {
    if (count >= maxCount) throw Damaged{};
    // Asks for enough to hold a 64-bit size, but a last box of 8 to 15 bytes may yield less; only
    // a size of 1 needs all 16, and u64(8) checks that.
    const std::string header = source.read(offset, 16);
    if (header.size() < 8) throw Damaged{};
    const Fields fields(header);
    uint64_t size = fields.u32(0);
    int64_t headerSize = 8;
    if (size == 1) {
      size = fields.u64(8);
      headerSize = 16;
    } else if (size == 0) {
      size = static_cast<uint64_t>(source.size - offset);
    }
    if (size < static_cast<uint64_t>(headerSize) || size > static_cast<uint64_t>(source.size - offset)) {
      throw Damaged{};
    }
    const FileBox box{std::string_view(header).substr(4, 4), offset + headerSize,
                      static_cast<int64_t>(size) - headerSize};
    if (!visit(box)) return;
    offset += static_cast<int64_t>(size);
  }
}

}  // namespace platform::ISOBoxes
