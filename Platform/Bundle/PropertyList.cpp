#include "Platform/Bundle/PropertyList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

namespace platform {
namespace {

// libplist parses and frees containers recursively, so values nested more levels deep than this (the
// top value is level 1) are refused before they reach the library; real lists stay far below it.
constexpr std::size_t kMaximumDepth = 512;
// Binary lists may reference one object from many places, and libplist copies it at each of them:
// a list of a few hundred bytes could otherwise expand to billions of values.
constexpr uint64_t kMaximumValues = uint64_t{1} << 21;
// Property-list dates count from 2001-01-01T00:00:00Z.
constexpr double kReferenceDate = 978307200;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

// Strings are UTF-8 everywhere in the system; libplist passes on whatever bytes a list holds (and
// writes invalid UTF-8 into binary lists as garbage). Each ill-formed sequence becomes U+FFFD.
std::string repairedUtf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t valid = 1;
    while (valid < length && i + valid < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + valid]);
      if (next < (valid == 1 ? low : 0x80) || next > (valid == 1 ? high : 0xBF)) break;
      ++valid;
    }
    if (valid == length) {
      out += text.substr(i, length);
    } else {
      out += kReplacement;
    }
    i += valid;
  }
  return out;
}

// Deepest element nesting of an XML text, counting every element (a slight overestimate is harmless).
std::size_t xmlNestingDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
    if (i + 1 >= text.size()) break;
    char next = text[i + 1];
    if (next == '/') {
      if (depth > 0) --depth;
      continue;
    }
    if (next == '?' || next == '!') continue;
    std::size_t close = text.find('>', i + 1);
    if (close == std::string_view::npos) break;
    if (text[close - 1] == '/') continue;
    deepest = std::max(deepest, ++depth);
  }
  return deepest;
}

uint64_t readBigEndian(std::string_view bytes, std::size_t offset, std::size_t width) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

// Walks the object graph of a binary list before libplist does: it must be well formed, free of
// cycles and of strings holding NUL, no deeper than kMaximumDepth and expand to at most
// kMaximumValues values.
bool binaryListIsSafe(std::string_view bytes) {
  constexpr std::size_t kHeader = 8;
  constexpr std::size_t kTrailer = 32;
  if (bytes.size() < kHeader + kTrailer) return false;
  const std::size_t trailer = bytes.size() - kTrailer;
  const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
  const std::size_t refSize = static_cast<unsigned char>(bytes[trailer + 7]);
  const uint64_t objectCount = readBigEndian(bytes, trailer + 8, 8);
  const uint64_t topObject = readBigEndian(bytes, trailer + 16, 8);
  const uint64_t tableOffset = readBigEndian(bytes, trailer + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
  // Every object a well-formed list holds is reachable and so a value of its own.
  if (objectCount == 0 || objectCount > kMaximumValues || topObject >= objectCount) return false;
  if (tableOffset < kHeader || tableOffset > trailer) return false;
  if (objectCount > (trailer - tableOffset) / offsetSize) return false;

  // The children of an object, as (first reference offset, reference count); count 0 for leaves.
  struct Children {
    std::size_t first = 0;
    uint64_t count = 0;
  };
  auto childrenOf = [&](uint64_t object, Children& children) {
    children = {};
    const uint64_t offset = readBigEndian(bytes, tableOffset + object * offsetSize, offsetSize);
    if (offset < kHeader || offset >= tableOffset) return false;
    const unsigned char marker = static_cast<unsigned char>(bytes[offset]);
    const unsigned kind = marker >> 4;
    const bool container = kind == 0xA || kind == 0xB || kind == 0xC || kind == 0xD;
    const bool text = kind == 0x5 || kind == 0x6;
    if (!container && !text) return true;
    uint64_t count = marker & 0x0F;
    std::size_t position = offset + 1;
    if (count == 0x0F) {
      if (position >= tableOffset) return false;
      const unsigned char intMarker = static_cast<unsigned char>(bytes[position]);
      if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return false;
      const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
      if (width > tableOffset - position - 1) return false;
      count = readBigEndian(bytes, position + 1, width);
      position += 1 + width;
    }
    const std::size_t available = tableOffset - position;
    if (text) {
      // libplist aborts on a string holding NUL, which no list we write contains either.
      const std::size_t unit = kind == 0x5 ? 1 : 2;
      if (count > available / unit) return false;
      std::string_view content = bytes.substr(position, count * unit);
      if (unit == 1) return content.find('\0') == std::string_view::npos;
      for (std::size_t i = 0; i < content.size(); i += 2) {
        if (content[i] == '\0' && content[i + 1] == '\0') return false;
      }
      return true;
    }
    // Arrays, sets and dictionaries hold references; a dictionary its keys, then its values.
    if (kind == 0xD) {
      if (count > std::numeric_limits<uint64_t>::max() / 2) return false;
      count *= 2;
    }
    if (count > available / refSize) return false;
    children = {position, count};
    return true;
  };

  enum class State : uint8_t { unvisited, visiting, done };
  std::vector<State> state(objectCount, State::unvisited);
  std::vector<uint32_t> height(objectCount, 0);
  std::vector<uint64_t> values(objectCount, 0);
  struct Frame {
    uint64_t object;
    Children children;
    uint64_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](uint64_t object) {
    Children children;
    if (!childrenOf(object, children)) return false;
    state[object] = State::visiting;
    stack.push_back({object, children, 0});
    return stack.size() <= kMaximumDepth;
  };
  if (!enter(topObject)) return false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children.count) {
      const uint64_t object = frame.object;
      state[object] = State::done;
      uint32_t tallest = 0;
      uint64_t total = 1;
      for (uint64_t i = 0; i < frame.children.count; ++i) {
        const uint64_t child = readBigEndian(bytes, frame.children.first + i * refSize, refSize);
        tallest = std::max(tallest, height[child]);
        total = std::min(total + values[child], kMaximumValues + 1);
      }
      height[object] = tallest + 1;
      values[object] = total;
      if (total > kMaximumValues) return false;
      stack.pop_back();
      continue;
    }
    const uint64_t child = readBigEndian(bytes, frame.children.first + frame.next * refSize, refSize);
    ++frame.next;
    if (child >= objectCount) return false;
    if (state[child] == State::visiting) return false;
    if (state[child] == State::done) {
      if (stack.size() + height[child] > kMaximumDepth) return false;
      continue;
    }
    if (!enter(child)) return false;
  }
  return true;
}

// libplist 2.2 reads a binary date before 2001 with a fraction as whole seconds toward zero plus a
// positive fraction (-9.75 comes back as -9 and 750000 µs). Asks once which way this libplist reads it.
bool negativeDateFractionIsMagnitude() {
  static const bool magnitude = [] {
    // "bplist00", the date object (marker 0x33, big-endian double -9.75), its offset 8, and the
    // trailer: 1-byte offsets and references, one object, top object 0, offset table at 17.
    static constexpr char probe[] =
        "bplist00"
        "\x33\xc0\x23\x80\x00\x00\x00\x00\x00"
        "\x08"
        "\x00\x00\x00\x00\x00\x00\x01\x01"
        "\x00\x00\x00\x00\x00\x00\x00\x01"
        "\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x11";
    plist_t raw = nullptr;
    plist_from_bin(probe, sizeof probe - 1, &raw);
    PlistHandle node(raw);
    if (!node || plist_get_node_type(node.get()) != PLIST_DATE) return false;
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(node.get(), &seconds, &microseconds);
    return seconds == -9 && microseconds == 750000;
  }();
  return magnitude;
}

Date dateOf(plist_t node) {
  int32_t seconds = 0;
  int32_t microseconds = 0;
  plist_get_date_val(node, &seconds, &microseconds);
  double fraction = microseconds / 1e6;
  if (seconds < 0 && fraction > 0 && negativeDateFractionIsMagnitude()) fraction = -fraction;
  return Date(kReferenceDate + seconds + fraction);
}

std::optional<PlistValue> valueOf(plist_t node, std::size_t depth) {
  if (depth > kMaximumDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return PlistValue(value != 0);
    }
    case PLIST_UINT: {
      // libplist keeps every integer as 64 bits; negative ones come back in two's complement.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return PlistValue(static_cast<int64_t>(value));
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return PlistValue(static_cast<int64_t>(std::min<uint64_t>(value, std::numeric_limits<int64_t>::max())));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PlistValue(value);
    }
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return PlistValue(text ? repairedUtf8(std::string_view(text, length)) : std::string());
    }
    case PLIST_DATE:
      return PlistValue(dateOf(node));
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      if (!bytes) length = 0;
      return PlistValue(PlistData(bytes, bytes + length));
    }
    case PLIST_ARRAY: {
      PlistArray array;
      const uint32_t size = plist_array_get_size(node);
      array.reserve(size);
      for (uint32_t i = 0; i < size; ++i) {
        plist_t item = plist_array_get_item(node, i);
        if (!item) continue;
        std::optional<PlistValue> value = valueOf(item, depth + 1);
        if (!value) return std::nullopt;
        array.push_back(std::move(*value));
      }
      return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
      PlistDictionary dictionary;
      plist_dict_iter raw = nullptr;
      plist_dict_new_iter(node, &raw);
      std::unique_ptr<void, FreeDeleter> iterator(raw);
      if (!iterator) return std::nullopt;
      while (true) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator.get(), &rawKey, &item);
        std::unique_ptr<char, FreeDeleter> key(rawKey);
        if (!item) break;
        if (!key) continue;
        std::optional<PlistValue> value = valueOf(item, depth + 1);
        if (!value) return std::nullopt;
        dictionary.insert_or_assign(repairedUtf8(key.get()), std::move(*value));
      }
      return PlistValue(std::move(dictionary));
    }
    default:
      return std::nullopt;
  }
}

plist_t nodeOf(const PlistValue& value, PlistFormat format, std::size_t depth);

struct NodeBuilder {
  PlistFormat format;
  std::size_t depth;

  static void requireWritable(const std::string& text) {
    if (text.find('\0') != std::string::npos) {
      throw PropertyListError("A property list string cannot contain a NUL character");
    }
    if (repairedUtf8(text) != text) throw PropertyListError("A property list string must be UTF-8");
  }

  plist_t operator()(const std::string& text) const {
    requireWritable(text);
    return plist_new_string(text.c_str());
  }
  plist_t operator()(int64_t number) const { return plist_new_uint(static_cast<uint64_t>(number)); }
  plist_t operator()(double number) const { return plist_new_real(number); }
  plist_t operator()(bool flag) const { return plist_new_bool(flag ? 1 : 0); }
  plist_t operator()(const Date& date) const {
    // The library takes whole seconds in 32 bits, about 1933 to 2069; later or earlier dates are
    // written as the nearest end of that range.
    double sinceReference = date.timeIntervalSince1970() - kReferenceDate;
    if (std::isnan(sinceReference)) sinceReference = 0;
    sinceReference = std::clamp(sinceReference, double{std::numeric_limits<int32_t>::min()},
                                double{std::numeric_limits<int32_t>::max()});
    double whole = std::floor(sinceReference);
    // XML holds whole seconds, and libplist would round a date before 2001 toward zero: drop the
    // fraction here so that every date is rounded down.
    int32_t microseconds = 0;
    if (format == PlistFormat::binary) {
      microseconds = static_cast<int32_t>(std::clamp(std::round((sinceReference - whole) * 1e6), 0.0, 999999.0));
    }
    return plist_new_date(static_cast<int32_t>(whole), microseconds);
  }
  plist_t operator()(const PlistData& data) const {
    return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
  }
  plist_t operator()(const PlistArray& array) const {
    PlistHandle node(plist_new_array());
    for (const PlistValue& item : array) plist_array_append_item(node.get(), nodeOf(item, format, depth + 1));
    return node.release();
  }
  plist_t operator()(const PlistDictionary& dictionary) const {
    PlistHandle node(plist_new_dict());
    for (const auto& [key, item] : dictionary) {
      requireWritable(key);
      plist_dict_set_item(node.get(), key.c_str(), nodeOf(item, format, depth + 1));
    }
    return node.release();
  }
};

plist_t nodeOf(const PlistValue& value, PlistFormat format, std::size_t depth) {
  if (depth > kMaximumDepth) throw PropertyListError("The property list is nested too deeply to be written");
  return std::visit(NodeBuilder{format, depth}, value.storage());
}

std::optional<std::string> readRegularFile(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return bytes;
}

}  // namespace

namespace PropertyList {

std::optional<PlistValue> parse(std::string_view bytes) {
  // libplist takes 32-bit lengths.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  const auto length = static_cast<uint32_t>(bytes.size());
  plist_t raw = nullptr;
  if (plist_is_binary(bytes.data(), length)) {
    if (!binaryListIsSafe(bytes)) return std::nullopt;
    plist_from_bin(bytes.data(), length, &raw);
  } else {
    // XML never holds NUL, and libplist would abort on a string with one. One more level for the
    // <plist> element around the top value.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    if (xmlNestingDepth(bytes) > kMaximumDepth + 1) return std::nullopt;
    plist_from_xml(bytes.data(), length, &raw);
  }
  PlistHandle root(raw);
  if (!root) return std::nullopt;
  return valueOf(root.get(), 1);
}

std::optional<PlistValue> readFile(const std::string& path) {
  std::optional<std::string> bytes = readRegularFile(path);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

std::string serialize(const PlistValue& value, PlistFormat format) {
  PlistHandle root(nodeOf(value, format, 1));
  char* raw = nullptr;
  uint32_t length = 0;
  std::string bytes;
  if (format == PlistFormat::binary) {
    plist_to_bin(root.get(), &raw, &length);
    if (raw) bytes.assign(raw, length);
    plist_to_bin_free(raw);
  } else {
    plist_to_xml(root.get(), &raw, &length);
    if (raw) bytes.assign(raw, length);
    plist_to_xml_free(raw);
  }
  if (bytes.empty()) throw PropertyListError("The property list could not be written");
  return bytes;
}

}  // namespace PropertyList
}  // namespace platform
