/*
 * Turns three proc files under a root folder into memory, swap and pressure figures. read() loads
 * each file's text and hands it to its parser, which splits it into lines and blank-separated
 * words; takeMeminfo and takeSwaps write into the object, while the pressure parser returns a
 * level. The names from takeSwaps then go through isEncryptedSwapArea, which looks in sys/block
 * under the same root. Sums and unit conversions stop at the int64 maximum instead of wrapping.
 */
#include "Platform/Memory/KernelMemoryFigures.h"

#include <dirent.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

#include "Platform/Files/FileIO.h"
#include "Platform/Numbers/NumberText.h"

namespace platform {

namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

// A failed read becomes nullopt, which is how read() leaves that file's figures at their defaults.
std::optional<std::string> readText(const std::string& path) {
  try {
    return FileIO::readFile(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The path must begin with a slash, because the root's trailing ones are dropped: "/" becomes
// empty and gives "/proc/meminfo".
std::string under(const std::string& root, std::string_view path) {
  std::string joined = root;
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  joined.append(path);
  return joined;
}

// The results are views into the text, so it has to outlive them. A final newline adds no empty
// last line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    result.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  std::size_t index = 0;
  while (index < line.size()) {
    while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) ++index;
    const std::size_t start = index;
    while (index < line.size() && line[index] != ' ' && line[index] != '\t') ++index;
    // Trailing blanks end the scan without a word; leaving that empty one out lets callers use
    // back() on a word unchecked.
    if (index > start) result.push_back(line.substr(start, index - start));
  }
  return result;
}

// A count of KiB as bytes, saturating; nullopt for anything but a non-negative whole number.
std::optional<int64_t> kibibytes(std::string_view word) {
  const auto value = NumberText::parseInt64(word);
  if (!value || *value < 0) return std::nullopt;
  // Comparing before multiplying keeps the product in range: 9007199254740991 KiB is the largest
  // value still multiplied.
  return *value > int64Max / 1024 ? int64Max : *value * 1024;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  // Callers pass non-negative numbers, so an overflow can only be upwards.
  return __builtin_add_overflow(a, b, &sum) ? int64Max : sum;
}

// "\040" and the like, as the kernel escapes blanks in paths.
std::string unescapeOctal(std::string_view text) {
  std::string result;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] == '\\' && index + 3 < text.size()) {
      const std::string_view digits = text.substr(index + 1, 3);
      if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        // Each digit gives three bits: 040 becomes 4 << 3 = 32, a space.
        result.push_back(static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
        index += 3;
        continue;
      }
    }
    result.push_back(text[index]);
  }
  return result;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string trimmedLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

void KernelMemoryFigures::takeMeminfo(std::string_view text) {
  std::optional<int64_t> total, available, free, buffers, cached, zswap;
  for (const std::string_view line : lines(text)) {
    const auto parts = words(line);
    if (parts.size() < 2 || parts[0].back() != ':') continue;
    const std::string_view key = parts[0].substr(0, parts[0].size() - 1);
    const auto value = kibibytes(parts[1]);
    if (!value) continue;
    if (key == "MemTotal") total = value;
    else if (key == "MemAvailable") available = value;
    else if (key == "MemFree") free = value;
    else if (key == "Buffers") buffers = value;
    else if (key == "Cached") cached = value;
    else if (key == "Zswap") zswap = value;
  }
  // Without a total nothing is written, so all three physical fields keep their earlier values.
  if (!total) return;
  physicalTotalBytes = *total;
  int64_t reclaimable = 0;
  if (available) {
    reclaimable = *available;
  } else {
    reclaimable = saturatingAdd(saturatingAdd(free.value_or(0), buffers.value_or(0)), cached.value_or(0));
  }
  // Capping at the total keeps the difference from going negative: total 1000 with reclaimable
  // 1200 gives 0 used.
  physicalUsedBytes = std::clamp<int64_t>(*total - std::min(reclaimable, *total), 0, *total);
  compressedBytes = zswap.value_or(0);
}

std::vector<std::string> KernelMemoryFigures::takeSwaps(std::string_view text) {
  std::vector<std::string> names;
  int64_t total = 0;
  int64_t used = 0;
  for (const std::string_view line : lines(text)) {
    const auto parts = words(line);
    // Filename Type Size Used Priority; the header and broken lines carry no figures.
    if (parts.size() < 5) continue;
    // Columns are counted from the end, so with five words Size is index 2 and Used index 3. The
    // header also has five words and drops out because "Size" is not a number.
    const auto size = kibibytes(parts[parts.size() - 3]);
    const auto inUse = kibibytes(parts[parts.size() - 2]);
    if (!size || !inUse) continue;
    total = saturatingAdd(total, *size);
    used = saturatingAdd(used, *inUse);
    names.push_back(unescapeOctal(parts[0]));
  }
  swapTotalBytes = total;
  swapUsedBytes = used;
  return names;
}

std::string KernelMemoryFigures::pressureLevelFromStallInformation(std::string_view text) {
  double some = 0;
  double full = 0;
  for (const std::string_view line : lines(text)) {
    const auto parts = words(line);
    if (parts.size() < 2 || !startsWith(parts[1], "avg10=")) continue;
    const auto value = NumberText::parseFiniteDouble(parts[1].substr(6));
    if (!value) continue;
    if (parts[0] == "some") some = *value;
    else if (parts[0] == "full") full = *value;
  }
  // The full share is tested first, so it wins when both reach 10; some 12.5 with full 3 gives
  // "warning".
  if (full >= 10) return "critical";
  if (some >= 10) return "warning";
  return "normal";
}

bool KernelMemoryFigures::isEncryptedSwapArea(const std::string& root, std::string_view name) {
  if (startsWith(name, "/dev/zram")) return true;
  std::string device;
  if (startsWith(name, "/dev/dm-")) {
    // Dropping "/dev/" leaves the sys/block folder name, such as "dm-0".
    device = std::string(name.substr(5));
  } else if (startsWith(name, "/dev/mapper/")) {
    const std::string mapped(name.substr(12));
    const std::string block = under(root, "/sys/block");
    if (DIR* directory = ::opendir(block.c_str())) {
      while (const dirent* entry = ::readdir(directory)) {
        const std::string candidate = entry->d_name;
        if (!startsWith(candidate, "dm-")) continue;
        const auto dmName = readText(block + "/" + candidate + "/dm/name");
        // A mapper name is not a sys/block folder name, so the dm-N whose dm/name matches is
        // searched for. The file's text is trimmed because a trailing newline would defeat the
        // comparison.
        if (dmName && trimmedLine(*dmName) == mapped) {
          device = candidate;
          break;
        }
      }
      ::closedir(directory);
    }
  }
  // Names of other kinds and unmatched mapper names arrive here empty and count as unencrypted;
  // refusing a slash keeps the lookup to a direct child of sys/block.
  if (device.empty() || device.find('/') != std::string::npos) return false;
  const auto uuid = readText(under(root, "/sys/block/" + device + "/dm/uuid"));
  return uuid && startsWith(*uuid, "CRYPT-");
}

KernelMemoryFigures KernelMemoryFigures::read(const std::string& root) {
  KernelMemoryFigures figures;
  if (const auto meminfo = readText(under(root, "/proc/meminfo"))) figures.takeMeminfo(*meminfo);
  if (const auto swaps = readText(under(root, "/proc/swaps"))) {
    const auto names = figures.takeSwaps(*swaps);
    // One unencrypted area makes this false, while an empty list gives true.
    figures.swapEncrypted =
        std::all_of(names.begin(), names.end(), [&](const std::string& name) { return isEncryptedSwapArea(root, name); });
  }
  if (const auto pressure = readText(under(root, "/proc/pressure/memory")))
    figures.pressureLevel = pressureLevelFromStallInformation(*pressure);
  return figures;
}

}  // namespace platform
