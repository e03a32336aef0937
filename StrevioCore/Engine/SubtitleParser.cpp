#include "StrevioCore/Engine/SubtitleParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "Platform/Files/FileBytes.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UTF8.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/SubtitleTextHelpers.h"

namespace strevio::SubtitleParser {
namespace {

using namespace SubtitleTextHelpers;
using platform::TextScanning::firstWhitespaceOffset;
using platform::TextScanning::trimWhitespace;
using platform::TextScanning::trimWhitespaceAndNewlines;

// A line holding nothing but white space (no line breaks). Most lines begin with a printable ASCII
// character, which settles it at once.
bool isBlankLine(std::string_view line) {
  if (line.empty()) return true;
  const auto first = static_cast<unsigned char>(line.front());
  if (first < 0x80 && first != ' ' && first != '\t') return false;
  return platform::TextScanning::skipWhitespace(line, 0) == line.size();
}

constexpr uint64_t kMaximumFileSize = uint64_t{256} << 20;

// Random version-4 identifiers for the cues of one read. One system random UUID per cue costs a system
// call each, which dominated reading large files; instead each read seeds a xoshiro256** generator with
// 244 bits from two system UUIDs and draws the cue identifiers from it.
class FreshCueIds {
 public:
  FreshCueIds() {
    const platform::Uuid a;
    const platform::Uuid b;
    for (std::size_t i = 0; i < 4; ++i) {
      uint64_t word = 0;
      const auto& bytes = i < 2 ? a.bytes() : b.bytes();
      for (std::size_t j = 0; j < 8; ++j) word = (word << 8) | bytes[(i % 2) * 8 + j];
      state_[i] = word;
    }
  }

  platform::Uuid next() {
    std::array<uint8_t, 16> bytes{};
    const uint64_t high = draw();
    const uint64_t low = draw();
    for (std::size_t j = 0; j < 8; ++j) {
      bytes[j] = static_cast<uint8_t>(high >> (56 - 8 * j));
      bytes[8 + j] = static_cast<uint8_t>(low >> (56 - 8 * j));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return platform::Uuid::fromBytes(bytes);
  }

 private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  uint64_t draw() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  std::array<uint64_t, 4> state_{};
};

// ---------------------------------------------------------------------------------------------
// Blocks

// The lines of a text as normalisation gives them (one leading U+FEFF dropped; CR LF, a lone CR and LF
// each end a line), read in place so that large files are not copied. "a\n" has the lines "a" and "".
// The next CR and the next LF are each searched for only once the reader has passed the previous one,
// so every byte is looked at once per kind whichever line ends the text uses.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text) {
    nextLF_ = find('\n', 0);
    nextCR_ = find('\r', 0);
  }

  bool next(std::string_view& line) {
    if (done_) return false;
    if (nextLF_ < position_) nextLF_ = find('\n', position_);
    if (nextCR_ < position_) nextCR_ = find('\r', position_);
    const std::size_t end = std::min(nextLF_, nextCR_);
    line = text_.substr(position_, end - position_);
    if (end == text_.size()) {
      done_ = true;
      return true;
    }
    position_ = end + 1;
    if (end == nextCR_ && nextLF_ == position_ && position_ < text_.size()) ++position_;  // CR LF
    return true;
  }

 private:
  std::size_t find(char c, std::size_t from) const {
    if (from >= text_.size()) return text_.size();
    const auto* found = static_cast<const char*>(std::memchr(text_.data() + from, c, text_.size() - from));
    return found ? static_cast<std::size_t>(found - text_.data()) : text_.size();
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t nextLF_ = 0;  // the first LF at or after position_, text_.size() when none
  std::size_t nextCR_ = 0;  // the same for CR
  bool done_ = false;
};

// Calls f(head, lines) for every run of non-blank lines. head is the block's text from its first line on,
// as one slice of the input; its line ends may still be CR, which only the keyword test of WebVTT reads,
// and there a CR and an LF are alike.
template <typename F>
void forEachBlock(std::string_view text, F&& f) {
  std::vector<std::string_view> lines;
  auto close = [&] {
    const char* first = lines.front().data();
    const char* last = lines.back().data() + lines.back().size();
    f(std::string_view(first, static_cast<std::size_t>(last - first)), lines);
    lines.clear();
  };
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) {
    if (isBlankLine(line)) {
      if (!lines.empty()) close();
    } else {
      lines.push_back(line);
    }
  }
  if (!lines.empty()) close();
}

// Room for the cues of a text, more than a real file needs (a cue block takes well over 32 bytes). Pages
// of the reserved room that are never written are never touched, so the excess costs no memory.
std::size_t expectedCueCount(std::string_view text) { return text.size() / 32 + 1; }

std::optional<std::size_t> firstArrowLine(const std::vector<std::string_view>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("-->") != std::string_view::npos) return i;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Markup removal

const platform::Regex& srtTagRegex() {
  static const platform::Regex regex("</?(?:i|b|u|s|font|span|ruby|rt)[^>]*>", {.caseInsensitive = true});
  return regex;
}

// Removes "</?(?:i|b|u|s|font|span|ruby|rt)[^>]*>" (case-insensitive) from a line and appends the rest to
// out. Tag names are matched by hand for speed; a tag name that starts with a non-ASCII character, which
// could match through Unicode case folding, hands the line to the regular expression.
void appendWithoutSRTTags(std::string_view line, std::string& out) {
  if (line.find('<') == std::string_view::npos) {
    out.append(line);
    return;
  }
  const std::size_t outStart = out.size();
  std::size_t copyFrom = 0;
  std::size_t searchFrom = 0;
  while (true) {
    const std::size_t open = line.find('<', searchFrom);
    if (open == std::string_view::npos) break;
    std::size_t nameStart = open + 1;
    if (nameStart < line.size() && line[nameStart] == '/') ++nameStart;
    if (nameStart < line.size() && static_cast<unsigned char>(line[nameStart]) >= 0x80) {
      out.resize(outStart);
      out.append(srtTagRegex().replaceAll(line, ""));
      return;
    }
    const std::string_view name = line.substr(nameStart);
    const bool isTag = platform::AsciiText::startsWithIgnoringCase(name, "i") ||
                       platform::AsciiText::startsWithIgnoringCase(name, "b") ||
                       platform::AsciiText::startsWithIgnoringCase(name, "u") ||
                       platform::AsciiText::startsWithIgnoringCase(name, "s") ||
                       platform::AsciiText::startsWithIgnoringCase(name, "font") ||
                       platform::AsciiText::startsWithIgnoringCase(name, "ruby") ||
                       platform::AsciiText::startsWithIgnoringCase(name, "rt");
    if (!isTag) {
      searchFrom = open + 1;
      continue;
    }
    const std::size_t close = line.find('>', nameStart);
    if (close == std::string_view::npos) break;
    out.append(line.substr(copyFrom, open - copyFrom));
    copyFrom = close + 1;
    searchFrom = close + 1;
  }
  out.append(line.substr(copyFrom));
}

// Appends the line without the matches of "<[^>]+>".
void appendWithoutAngleTags(std::string_view line, std::string& out) {
  std::size_t copyFrom = 0;
  std::size_t searchFrom = 0;
  while (true) {
    const std::size_t open = line.find('<', searchFrom);
    if (open == std::string_view::npos) break;
    const std::size_t close = line.find('>', open + 1);
    if (close == std::string_view::npos) break;
    if (close == open + 1) {  // "<>" holds nothing and is kept
      searchFrom = open + 1;
      continue;
    }
    out.append(line.substr(copyFrom, open - copyFrom));
    copyFrom = close + 1;
    searchFrom = close + 1;
  }
  out.append(line.substr(copyFrom));
}

// Removes every match of "\{[^}]*\}".
std::string withoutBraceBlocks(std::string_view text) {
  std::string kept;
  std::size_t copyFrom = 0;
  std::size_t searchFrom = 0;
  while (true) {
    const std::size_t open = text.find('{', searchFrom);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    kept.append(text.substr(copyFrom, open - copyFrom));
    copyFrom = close + 1;
    searchFrom = close + 1;
  }
  kept.append(text.substr(copyFrom));
  return kept;
}

// The text of a block after its timing line: each line cleaned and trimmed of white space, joined by LF,
// the whole trimmed of white space and line breaks.
template <typename CleanLine>
std::string blockText(const std::vector<std::string_view>& lines, std::size_t firstTextLine, CleanLine&& clean,
                      std::string& scratch) {
  if (firstTextLine + 1 == lines.size()) {
    // One text line that needs no cleaning, as most cues are: no copy but the cue's own.
    const std::string_view line = lines[firstTextLine];
    if (platform::TextScanning::findAnyOf<'<', '&'>(line) == line.size()) {
      return std::string(trimWhitespaceAndNewlines(trimWhitespace(line)));
    }
  }
  std::string joined;
  for (std::size_t i = firstTextLine; i < lines.size(); ++i) {
    if (i > firstTextLine) joined.push_back('\n');
    scratch.clear();
    clean(lines[i], scratch);
    joined.append(trimWhitespace(scratch));
  }
  const std::string_view trimmed = trimWhitespaceAndNewlines(joined);
  if (trimmed.size() == joined.size()) return joined;
  return std::string(trimmed);
}

void cleanWebVTTLine(std::string_view line, std::string& out) {
  appendWithoutAngleTags(line, out);
  if (out.find('&') != std::string::npos) {
    out = replacingAll(out, "&amp;", "&");
    out = replacingAll(out, "&lt;", "<");
    out = replacingAll(out, "&gt;", ">");
    out = replacingAll(out, "&nbsp;", " ");
  }
}

// ---------------------------------------------------------------------------------------------
// ASS

bool isASSSectionHeader(std::string_view line) { return !line.empty() && line.front() == '[' && line.back() == ']'; }

// Fields of a dialogue line as slices of the text.
std::vector<std::string_view> splitDialogueFields(std::string_view text, std::size_t maxSplitIndex) {
  std::vector<std::string_view> fields;
  std::size_t fieldStart = 0;
  while (fields.size() < maxSplitIndex) {
    const std::size_t comma = platform::TextScanning::findCharacter(text, ',', fieldStart);
    if (comma == std::string_view::npos) break;
    fields.push_back(trimWhitespace(text.substr(fieldStart, comma - fieldStart)));
    fieldStart = comma + 1;
  }
  fields.push_back(text.substr(fieldStart));
  return fields;
}

std::optional<std::string> assCueText(std::string_view field) {
  std::string text = field.find('{') != std::string_view::npos ? withoutBraceBlocks(field) : std::string(field);
  if (text.find('\\') != std::string::npos) {
    text = replacingAll(text, "\\N", "\n");
    text = replacingAll(text, "\\n", "\n");
    text = replacingAll(text, "\\h", " ");
  }
  const std::string_view trimmed = trimWhitespaceAndNewlines(text);
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.size() == text.size()) return text;
  return std::string(trimmed);
}

// ---------------------------------------------------------------------------------------------
// Reading the file

platform::FileError readError(const std::string& path, int errorNumber, const std::string& cause) {
  return platform::FileError(
      fmt::format("The file '{}' couldn't be read: {}", platform::FilePaths::lastComponent(path), cause), path,
      errorNumber);
}

platform::FileError readError(const std::string& path, int errorNumber) {
  return readError(path, errorNumber, platform::FileIO::describeError(errorNumber));
}

platform::FileError tooLargeError(const std::string& path, uint64_t size) {
  const double mebibytes = static_cast<double>(size) / (1024.0 * 1024.0);
  return readError(path, EFBIG,
                   fmt::format("it is {:.1f} MiB ({} bytes); subtitle files larger than {} MiB are not read", mebibytes,
                               size, kMaximumFileSize >> 20));
}

// The bytes of a subtitle file: read into memory of their own in one go when the file has a size and did
// not grow since it was looked at, else read on into a string.
struct SubtitleBytes {
  platform::FileBytes whole;
  std::string read;
  bool isRead = false;
  std::string_view view() const { return isRead ? std::string_view(read) : whole.view(); }
};

// The file's bytes, refused from its size before anything is read when it is above the limit. Opened
// without blocking, so that a FIFO fails at once instead of waiting for a writer.
SubtitleBytes readSubtitleBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw readError(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw readError(path, errno);
  if (S_ISDIR(info.st_mode)) throw readError(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw readError(path, EINVAL, "Not a regular file");
  const auto size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
  if (size > kMaximumFileSize) throw tooLargeError(path, size);

  auto readSome = [&](char* into, std::size_t room, off_t offset) {
    while (true) {
      const ssize_t got = ::pread(fd, into, room, offset);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw readError(path, errno);
    }
  };
  SubtitleBytes bytes;
  char probe = 0;
  if (size > 0 && readSome(&probe, 1, static_cast<off_t>(size)) == 0) {
    if (!bytes.whole.read(fd, static_cast<std::size_t>(size))) throw readError(path, errno);
    return bytes;
  }

  // No size to go by (files of /proc), or a file that grew since fstat: read on, up to the limit.
  bytes.isRead = true;
  std::string& text = bytes.read;
  text.resize(static_cast<std::size_t>(size));
  std::size_t filled = 0;
  while (filled < text.size()) {
    const std::size_t got = readSome(text.data() + filled, text.size() - filled, static_cast<off_t>(filled));
    if (got == 0) break;
    filled += got;
  }
  text.resize(filled);
  if (filled == size) {
    char more[64 * 1024];
    while (const std::size_t got = readSome(more, sizeof more, static_cast<off_t>(text.size()))) {
      if (text.size() + got > kMaximumFileSize) throw tooLargeError(path, text.size() + got);
      text.append(more, got);
    }
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Decoding

bool hasUTF16Mark(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF);
}

// ASCII text in UTF-16 is half zero bytes; text in any 8-bit encoding has none.
bool isZeroHeavy(std::string_view bytes) {
  if (bytes.empty() || std::memchr(bytes.data(), 0, bytes.size()) == nullptr) return false;
  const auto zeros = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
  return zeros >= bytes.size() / 4 + (bytes.size() % 4 != 0);
}

std::optional<std::string> decodeUTF16(std::string_view bytes) {
  // Without a mark, the zeros of Latin text sit in the high byte of each unit: odd offsets mean
  // little-endian.
  std::size_t zerosAtEven = 0;
  std::size_t zerosAtOdd = 0;
  if (!hasUTF16Mark(bytes)) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0') ++(i % 2 == 0 ? zerosAtEven : zerosAtOdd);
    }
  }
  return platform::TextDecoding::decodeUTF16(bytes, zerosAtOdd > zerosAtEven
                                                        ? platform::TextDecoding::ByteOrder::littleEndian
                                                        : platform::TextDecoding::ByteOrder::bigEndian);
}

// UTF-16 is tried only with a byte-order mark or when at least a quarter of the bytes are zero: almost
// any even-length Windows-1254 or Latin-1 file would otherwise "decode" as UTF-16 into unreadable text.
// Zero-heavy data is tried as UTF-16 even before UTF-8, because UTF-16 text without a mark is mostly
// valid UTF-8 full of NUL characters, in which no cue can be found.
// The text of the bytes: the bytes themselves when they are strict UTF-8, else their decoding, kept in
// `storage`.
std::string_view decode(std::string_view bytes, std::string& storage) {
  const bool marked = hasUTF16Mark(bytes);
  const bool zeroHeavy = !marked && isZeroHeavy(bytes);
  auto kept = [&](std::string&& text) -> std::string_view {
    storage = std::move(text);
    return storage;
  };
  if (zeroHeavy) {
    if (auto text = decodeUTF16(bytes)) return kept(std::move(*text));
  }
  // Strict UTF-8 keeps the bytes as they are (a byte-order mark included; the readers drop it).
  if (platform::TextScanning::isValidUTF8(bytes)) return bytes;
  if (marked) {
    if (auto text = decodeUTF16(bytes)) return kept(std::move(*text));
  }
  if (auto text = platform::TextDecoding::decode(bytes, platform::TextEncoding::windows1254)) {
    return kept(std::move(*text));
  }
  if (auto text = platform::TextDecoding::decode(bytes, platform::TextEncoding::isoLatin1)) {
    return kept(std::move(*text));
  }
  return kept(platform::TextDecoding::decodeLossyUTF8(bytes));
}

// ---------------------------------------------------------------------------------------------
// Format detection

// The first `count` user-perceived characters of a slice of the text, or nullopt when the slice is cut
// from a longer text and may end before or inside them.
std::optional<std::string_view> headCharacters(std::string_view slice, std::size_t count, bool sliceIsWhole) {
  std::size_t asciiRun = 0;
  while (asciiRun < slice.size() && asciiRun <= count && static_cast<unsigned char>(slice[asciiRun]) < 0x80) {
    ++asciiRun;
  }
  // count + 1 ASCII bytes are count whole characters: normalised text holds no CR, and an ASCII
  // character after the last one cannot join it.
  if (asciiRun > count) return slice.substr(0, count);
  if (asciiRun == slice.size() && sliceIsWhole) return slice;
  if (!sliceIsWhole && platform::UnicodeText::graphemeCount(slice) <= count) return std::nullopt;
  return slice.substr(0, platform::UnicodeText::graphemePrefix(slice, count).size());
}

bool containsNoCase(std::string_view text, std::string_view lowerNeedle) {
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string lowered;
  if (ascii) {
    lowered.resize(text.size());
    std::transform(text.begin(), text.end(), lowered.begin(), platform::AsciiText::lower);
  } else {
    lowered = platform::UnicodeText::lowercased(text);
  }
  return lowered.find(lowerNeedle) != std::string::npos;
}

bool hasDialogueLine(std::string_view text) {
  constexpr std::string_view kDialogue = "Dialogue:";
  if (text.starts_with(kDialogue)) return true;
  std::size_t position = 0;
  while ((position = text.find(kDialogue, position + 1)) != std::string_view::npos) {
    const char before = text[position - 1];
    if (before == '\n' || before == '\r') return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Timestamps

// The usual "hh:mm:ss,mmm" (or ".mmm") form: nothing to trim, two-digit pieces, three fraction digits.
bool isPlainTimestamp(std::string_view text) {
  if (text.size() != 12 || text[2] != ':' || text[5] != ':' || (text[8] != ',' && text[8] != '.')) return false;
  auto isDigit = [&](std::size_t i) { return static_cast<unsigned char>(text[i] - '0') <= 9; };
  return isDigit(0) && isDigit(1) && isDigit(3) && isDigit(4) && isDigit(6) && isDigit(7) && isDigit(9) &&
         isDigit(10) && isDigit(11);
}

// The number of an SRT block's number line, as NumberText::parseInt64 reads it; plain digit runs, which
// is what the line holds, are read without the general parser.
std::optional<int64_t> blockNumber(std::string_view line) {
  const std::string_view word = trimWhitespace(line);
  if (!word.empty() && word.size() <= 18) {
    int64_t value = 0;
    bool digits = true;
    for (char c : word) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      value = value * 10 + (c - '0');
    }
    if (digits) return value;
  }
  return platform::NumberText::parseInt64(word);
}

// The seconds of a plain timestamp, with the same arithmetic as the general reading of parseTimestamp.
double plainTimestampSeconds(std::string_view text) {
  auto digit = [&](std::size_t i) { return static_cast<unsigned>(text[i] - '0'); };
  const double hours = digit(0) * 10 + digit(1);
  const double minutes = digit(3) * 10 + digit(4);
  const double seconds = digit(6) * 10 + digit(7);
  const double fraction = static_cast<double>(digit(9) * 100 + digit(10) * 10 + digit(11)) / 1000;
  return hours * 3600 + minutes * 60 + seconds + fraction;
}

// The WebVTT reader for vtt, the ASS reader for ass, the SRT reader for everything else.
std::vector<SubtitleCue> parseCues(std::string_view text, SubtitleFormat format) {
  switch (format) {
    case SubtitleFormat::vtt:
      return parseWebVTT(text);
    case SubtitleFormat::ass:
      return parseASS(text);
    default:
      return parseSRT(text);
  }
}

}  // namespace

// -----------------------------------------------------------------------------------------------

SubtitleTrack parseFile(const platform::Url& url) {
  std::vector<SubtitleCue> cues;
  SubtitleFormat format = SubtitleFormat::srt;
  {
    // The cues hold their own copies: the file's text goes at the end of this block.
    const SubtitleBytes bytes = readSubtitleBytes(url.path());
    std::string decoded;
    const std::string_view text = decode(bytes.view(), decoded);
    format = SubtitleFormat::detect(url).value_or(detectFormat(text));
    cues = parseCues(text, format);
  }
  std::string name = platform::FilePaths::deletingExtension(url.lastPathComponent());
  return SubtitleTrack(platform::Uuid(), std::move(name), inferLanguageCode(url), format, std::move(cues), 0, url);
}

SubtitleTrack parse(std::string_view text, SubtitleFormat format, std::string trackName, std::string languageCode,
                    std::optional<platform::Url> sourceURL) {
  std::vector<SubtitleCue> cues = parseCues(text, format);
  return SubtitleTrack(platform::Uuid(), std::move(trackName), std::move(languageCode), format, std::move(cues), 0,
                       std::move(sourceURL));
}

std::vector<SubtitleCue> parseSRT(std::string_view text) {
  std::vector<SubtitleCue> cues;
  cues.reserve(expectedCueCount(text));
  FreshCueIds ids;
  std::string scratch;
  forEachBlock(text, [&](std::string_view, const std::vector<std::string_view>& lines) {
    const auto arrow = firstArrowLine(lines);
    if (!arrow) return;
    const auto timing = detail::parseArrowTimingLine(lines[*arrow]);
    if (!timing) return;
    std::string cueText = blockText(lines, *arrow + 1, appendWithoutSRTTags, scratch);
    if (cueText.empty()) return;
    int64_t index = static_cast<int64_t>(cues.size()) + 1;
    if (*arrow > 0) {
      if (auto number = blockNumber(lines[*arrow - 1])) index = *number;
    }
    cues.emplace_back(ids.next(), index, timing->start, timing->end, std::move(cueText));
  });
  detail::sortAndNormalize(cues);
  return cues;
}

std::vector<SubtitleCue> parseWebVTT(std::string_view text) {
  std::vector<SubtitleCue> cues;
  cues.reserve(expectedCueCount(text));
  FreshCueIds ids;
  std::string scratch;
  forEachBlock(text, [&](std::string_view block, const std::vector<std::string_view>& lines) {
    const std::string_view head = trimWhitespaceAndNewlines(block);
    for (std::string_view keyword : {"WEBVTT", "NOTE", "STYLE", "REGION"}) {
      if (upperCasedStartsWith(head, keyword)) return;
    }
    const auto arrow = firstArrowLine(lines);
    if (!arrow) return;
    const auto timing = detail::parseArrowTimingLine(lines[*arrow]);
    if (!timing) return;
    std::string cueText = blockText(lines, *arrow + 1, cleanWebVTTLine, scratch);
    if (cueText.empty()) return;
    cues.emplace_back(ids.next(), static_cast<int64_t>(cues.size()) + 1, timing->start, timing->end,
                      std::move(cueText));
  });
  detail::sortAndNormalize(cues);
  return cues;
}

std::vector<SubtitleCue> parseASS(std::string_view text) {
  std::vector<SubtitleCue> cues;
  FreshCueIds ids;
  bool inEvents = false;
  std::size_t startColumn = 1;
  std::size_t endColumn = 2;
  std::size_t textColumn = 9;
  LineReader reader(text);
  std::string_view rawLine;
  while (reader.next(rawLine)) {
    const std::string_view line = trimWhitespace(rawLine);
    if (line.empty() || line.front() == ';') continue;
    if (isASSSectionHeader(line)) {
      inEvents = platform::AsciiText::equalsIgnoringCase(line, "[events]");
      continue;
    }
    if (platform::AsciiText::startsWithIgnoringCase(line, "format:")) {
      if (!inEvents) continue;
      std::vector<std::string> names;
      std::string_view rest = line.substr(7);
      std::size_t from = 0;
      while (from <= rest.size()) {
        const std::size_t comma = std::min(platform::TextScanning::findCharacter(rest, ',', from), rest.size());
        if (comma > from)
          names.push_back(platform::AsciiText::lowercased(trimWhitespace(rest.substr(from, comma - from))));
        from = comma + 1;
      }
      auto column = [&](std::string_view name, std::size_t& target) {
        const auto found = std::find(names.begin(), names.end(), name);
        if (found != names.end()) target = static_cast<std::size_t>(found - names.begin());
      };
      column("start", startColumn);
      column("end", endColumn);
      column("text", textColumn);
      continue;
    }
    if (!platform::AsciiText::startsWithIgnoringCase(line, "dialogue:")) continue;

    const auto fields = splitDialogueFields(trimWhitespace(line.substr(9)), textColumn);
    if (fields.size() <= std::max({startColumn, endColumn, textColumn})) continue;
    const auto start = parseTimestamp(fields[startColumn]);
    const auto end = parseTimestamp(fields[endColumn]);
    if (!start || !end) continue;
    auto cueText = assCueText(fields[textColumn]);
    if (!cueText) continue;
    cues.emplace_back(ids.next(), static_cast<int64_t>(cues.size()) + 1, *start, *end, std::move(*cueText));
  }
  detail::sortAndNormalize(cues);
  return cues;
}

SubtitleFormat detectFormat(std::string_view text) {
  // Only the head is normalised and segmented: a growing slice, cut at a code point boundary, until it
  // surely holds the first 512 characters.
  std::string scratch;
  std::string_view head;
  for (std::size_t window = 2048;; window *= 4) {
    const bool whole = window >= text.size();
    std::size_t cut = std::min(window, text.size());
    while (!whole && cut > 0 && platform::UTF8::isContinuationByte(text[cut])) --cut;
    const std::string_view normalized = detail::normalizeLineEnds(text.substr(0, cut), scratch);
    if (auto characters = headCharacters(normalized, 512, whole)) {
      head = *characters;
      break;
    }
  }
  if (containsNoCase(head, "webvtt")) return SubtitleFormat::vtt;
  if (containsNoCase(head, "[script info]") || containsNoCase(head, "[events]")) return SubtitleFormat::ass;
  const std::string_view body = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
  if (hasDialogueLine(body)) return SubtitleFormat::ass;
  return SubtitleFormat::srt;
}

std::string inferLanguageCode(const platform::Url& url) {
  const std::string base = platform::FilePaths::deletingExtension(url.lastPathComponent());
  std::vector<std::string_view> pieces;
  std::string_view rest = base;
  std::size_t from = 0;
  while (from <= rest.size()) {
    const std::size_t dot = std::min(rest.find('.', from), rest.size());
    if (dot > from) pieces.push_back(rest.substr(from, dot - from));
    from = dot + 1;
  }
  if (pieces.size() < 2) return "und";
  const std::string candidate = platform::UnicodeText::lowercased(pieces.back());
  const std::size_t length = platform::UnicodeText::graphemeCount(candidate);
  if (length < 2 || length > 3) return "und";
  // Each character must be a letter: its base, that is, so that a letter written with a combining mark
  // (the decomposed names some systems give files) counts as the letter it is.
  std::string_view unread = candidate;
  while (!unread.empty()) {
    const std::size_t clusterSize = platform::UnicodeText::graphemePrefix(unread, 1).size();
    if (clusterSize == 0 || !platform::UnicodeText::isLetter(platform::UTF8::decodeStep(unread, 0).codePoint)) {
      return "und";
    }
    unread.remove_prefix(clusterSize);
  }
  return candidate;
}

namespace {

// A whole word as a decimal floating-point number; plain digit runs, which is what timestamps hold,
// are read without the general parser.
std::optional<double> wholeNumber(std::string_view word) {
  if (!word.empty() && word.size() <= 15) {
    uint64_t value = 0;
    bool digits = true;
    for (char c : word) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digits) return static_cast<double>(value);
  }
  return platform::NumberText::parseDouble(word);
}

}  // namespace

std::optional<double> parseTimestamp(std::string_view raw) {
  if (isPlainTimestamp(raw)) return plainTimestampSeconds(raw);
  const std::string_view trimmed = trimWhitespaceAndNewlines(raw);
  if (trimmed.empty()) return std::nullopt;
  std::string text(trimmed);
  std::replace(text.begin(), text.end(), ',', '.');

  std::string_view pieces[3];
  std::size_t count = 0;
  const std::string_view all = text;
  std::size_t from = 0;
  while (from <= all.size()) {
    const std::size_t colon = std::min(all.find(':', from), all.size());
    if (colon > from) {
      if (count == 3) return std::nullopt;
      pieces[count++] = all.substr(from, colon - from);
    }
    from = colon + 1;
  }
  if (count != 2 && count != 3) return std::nullopt;

  double hours = 0;
  if (count == 3) {
    auto value = wholeNumber(pieces[0]);
    if (!value) return std::nullopt;
    hours = *value;
  }
  const auto minutes = wholeNumber(pieces[count - 2]);
  if (!minutes) return std::nullopt;

  const std::string_view secondsPiece = pieces[count - 1];
  const std::size_t dot = secondsPiece.find('.');
  const auto seconds = wholeNumber(secondsPiece.substr(0, dot));
  if (!seconds) return std::nullopt;

  double fraction = 0;
  if (dot != std::string_view::npos) {
    const std::string_view after = secondsPiece.substr(dot + 1);
    std::size_t run = 0;
    while (run < after.size() && after[run] >= '0' && after[run] <= '9') ++run;
    // A digit of another script continues the run, which then reads as no number.
    const bool foreignDigit = run < after.size() && static_cast<unsigned char>(after[run]) >= 0x80 &&
                              platform::UnicodeText::isDigit(platform::UTF8::decodeStep(after, run).codePoint);
    if (run > 0 && !foreignDigit) {
      const std::string_view digits = after.substr(0, run);
      if (run <= 15) {
        double value = 0;
        double scale = 1;
        for (char c : digits) {
          value = value * 10 + (c - '0');
          scale *= 10;
        }
        fraction = value / scale;
      } else {
        fraction = platform::NumberText::parseDouble("0." + std::string(digits)).value_or(0);
      }
    }
  }

  const double total = hours * 3600 + *minutes * 60 + *seconds + fraction;
  if (!std::isfinite(total) || total < 0) return std::nullopt;
  return total;
}

std::string decodeSubtitleString(std::string_view bytes) {
  std::string storage;
  const std::string_view text = decode(bytes, storage);
  return text.data() == storage.data() ? std::move(storage) : std::string(text);
}

std::optional<SubtitleCue> activeCue(double time, const std::vector<SubtitleCue>& cues, double offset) {
  if (cues.empty() || !std::isfinite(time)) return std::nullopt;
  const double t = std::isfinite(offset) ? time - offset : time;
  if (!(t >= 0)) return std::nullopt;
  // Last cue whose start is at most t. Written out (rather than std::upper_bound) so that a list that
  // is not sorted can only give a wrong answer, never undefined behaviour.
  std::size_t low = 0;
  std::size_t high = cues.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (cues[middle].startTime <= t) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return std::nullopt;
  const std::size_t found = low - 1;
  if (t <= cues[found].endTime) return cues[found];
  constexpr std::size_t kLookBack = 8;
  for (std::size_t step = 1; step <= kLookBack && step <= found; ++step) {
    const SubtitleCue& earlier = cues[found - step];
    if (earlier.startTime <= t && t <= earlier.endTime) return earlier;
  }
  return std::nullopt;
}

std::optional<SubtitleCue> activeCue(double time, const SubtitleTrack& track) {
  return activeCue(time, track.cues, track.offsetSeconds);
}

std::pair<std::optional<SubtitleCue>, std::optional<SubtitleCue>> dualActiveCues(double time,
                                                                                 const SubtitleTrack* primary,
                                                                                 const SubtitleTrack* secondary) {
  return {primary ? activeCue(time, *primary) : std::nullopt, secondary ? activeCue(time, *secondary) : std::nullopt};
}

std::string exportSRT(const std::vector<SubtitleCue>& cues) { return writeCueBlocks(cues, CueBlockStyle::srt); }

std::string formatSRTTimestamp(double seconds) {
  std::string out;
  appendTimestamp(out, seconds, ',');
  return out;
}

// -----------------------------------------------------------------------------------------------

namespace detail {

std::string_view normalizeLineEnds(std::string_view text, std::string& storage) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t carriageReturn = text.find('\r');
  if (carriageReturn == std::string_view::npos) return text;
  storage.clear();
  storage.reserve(text.size());
  std::size_t copyFrom = 0;
  while (carriageReturn != std::string_view::npos) {
    storage.append(text.substr(copyFrom, carriageReturn - copyFrom));
    storage.push_back('\n');
    copyFrom = carriageReturn + 1;
    if (copyFrom < text.size() && text[copyFrom] == '\n') ++copyFrom;
    carriageReturn = text.find('\r', copyFrom);
  }
  storage.append(text.substr(copyFrom));
  return storage;
}

std::vector<std::string> splitBlocks(std::string_view normalizedText) {
  std::vector<std::string> blocks;
  forEachBlock(normalizedText, [&](std::string_view, const std::vector<std::string_view>& lines) {
    std::string block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) block.push_back('\n');
      block.append(lines[i]);
    }
    blocks.push_back(std::move(block));
  });
  return blocks;
}

std::optional<Timing> parseArrowTimingLine(std::string_view line) {
  // The usual "hh:mm:ss,mmm --> hh:mm:ss,mmm": nothing to trim and no settings after the end.
  if (line.size() == 29 && line.substr(12, 5) == " --> ") {
    const std::string_view startText = line.substr(0, 12);
    const std::string_view endText = line.substr(17);
    if (isPlainTimestamp(startText) && isPlainTimestamp(endText)) {
      const double start = plainTimestampSeconds(startText);
      return Timing{start, std::max(start, plainTimestampSeconds(endText))};
    }
  }
  const std::size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return std::nullopt;
  const std::string_view startText = trimWhitespace(line.substr(0, arrow));
  std::string_view endText = trimWhitespace(line.substr(arrow + 3));
  endText = endText.substr(0, firstWhitespaceOffset(endText));
  const auto start = parseTimestamp(startText);
  if (!start) return std::nullopt;
  const auto end = parseTimestamp(endText);
  if (!end) return std::nullopt;
  return Timing{*start, std::max(*start, *end)};
}

std::vector<std::string> splitASSDialogue(std::string_view text, std::size_t maxSplitIndex) {
  std::vector<std::string> fields;
  for (std::string_view field : splitDialogueFields(text, maxSplitIndex)) fields.emplace_back(field);
  return fields;
}

void sortAndNormalize(std::vector<SubtitleCue>& cues) {
  sortCuesInTrackOrder(cues);
  for (std::size_t i = 0; i < cues.size(); ++i) {
    SubtitleCue& cue = cues[i];
    const bool sane = std::isfinite(cue.startTime) && cue.startTime >= 0 && std::isfinite(cue.endTime) &&
                      cue.endTime >= cue.startTime;
    if (sane) {
      cue.index = static_cast<int64_t>(i) + 1;  // what the initialiser would give, without moving the text
    } else {
      cue = SubtitleCue(cue.id(), static_cast<int64_t>(i) + 1, cue.startTime, cue.endTime, std::move(cue.text));
    }
  }
}

}  // namespace detail
}  // namespace strevio::SubtitleParser
