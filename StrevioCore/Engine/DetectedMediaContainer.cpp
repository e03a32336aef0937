/*
 * Recognises a media container from the first bytes of a file and answers fixed questions about
 * each kind from a table. sniff() tests signatures in order and the first match wins; the file
 * extension counts only where the bytes leave the choice open. A container's value_ indexes kCases
 * directly, so the rows must stay in the order of those values. JSON reading finds a kind by its
 * raw value through allCases().
 */
#include "StrevioCore/Engine/DetectedMediaContainer.h"

#include <algorithm>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio {
namespace {

struct CaseInfo {
  // toJson() writes this text and fromJson() looks it up, so changing it makes values written
  // earlier unreadable.
  std::string_view rawValue;
  std::string_view displayLabel;
  bool nativelyPlayable;
  bool audioOnly;
};

// A new kind needs a row here, an entry in allCases() and a higher array size in both.
constexpr std::array<CaseInfo, 15> kCases{{
    {"mp4", "MP4", true, false},
    {"mov", "MOV", true, false},
    {"matroska", "MKV", false, false},
    {"webm", "WebM", false, false},
    {"avi", "AVI", false, false},
    {"mpegTS", "MPEG-TS", true, false},
    {"flv", "FLV", false, false},
    {"ogg", "OGG", false, true},
    {"asf", "WMV/ASF", false, false},
    {"mpegPS", "MPEG", false, false},
    {"mp3", "MP3", true, true},
    {"flac", "FLAC", true, true},
    {"wav", "WAV", true, true},
    {"zeroFilledHead", "EMPTY HEADER", false, false},
    {"unknown", "MEDIA", false, false},
}};

constexpr std::size_t kSniffWindow = 4096;
constexpr std::size_t kZeroHeadMinimum = 512;
constexpr std::size_t kEbmlTextWindow = 128;

uint8_t byteAt(std::string_view bytes, std::size_t index) { return static_cast<uint8_t>(bytes[index]); }

// substr() stops at the end of the data, so input shorter than the prefix compares unequal instead
// of being read past its end.
bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// Printable or not, every byte below 0x80 is ASCII; anything else fails the decoding.
std::optional<std::string> asciiText(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<uint8_t>(c) >= 0x80) return std::nullopt;
  }
  return std::string(bytes);
}

}  // namespace

const std::array<DetectedMediaContainer, 15>& DetectedMediaContainer::allCases() {
  static const std::array<DetectedMediaContainer, 15> cases{
      mp4, mov, matroska, webm, avi, mpegTS, flv, ogg, asf, mpegPS, mp3, flac, wav, zeroFilledHead, unknown,
  };
  return cases;
}

std::optional<DetectedMediaContainer> DetectedMediaContainer::fromRawValue(std::string_view rawValue) {
  for (DetectedMediaContainer container : allCases()) {
    // Case matters: "mp4" is found, "MP4" is not.
    if (container.rawValue() == rawValue) return container;
  }
  return std::nullopt;
}

std::string_view DetectedMediaContainer::rawValue() const { return kCases[value_].rawValue; }
std::string_view DetectedMediaContainer::displayLabel() const { return kCases[value_].displayLabel; }
bool DetectedMediaContainer::isNativelyPlayableByAVPlayer() const { return kCases[value_].nativelyPlayable; }
bool DetectedMediaContainer::isAudioOnlyContainer() const { return kCases[value_].audioOnly; }

DetectedMediaContainer DetectedMediaContainer::sniff(std::string_view head,
                                                     std::optional<std::string_view> underlyingExtension) {
  if (head.empty()) return unknown;
  const std::string_view b = head.substr(0, kSniffWindow);
  // At least 512 bytes are required, so a shorter run of zeros ends as unknown. Bytes past the
  // first 4096 are not looked at.
  if (head.size() >= kZeroHeadMinimum && std::all_of(b.begin(), b.end(), [](char c) { return c == 0; })) {
    return zeroFilledHead;
  }
  const std::size_t n = b.size();
  // A missing extension becomes empty text, which matches none of the names below. Those names
  // have no leading dot.
  const std::string extension =
      underlyingExtension ? platform::UnicodeText::lowercased(*underlyingExtension) : std::string();

  const bool frameSyncOnly = n < 4;
  if (frameSyncOnly) {
    if (n == 3 && b == "ID3") return mp3;
    // Guarantees the two bytes that the frame sync test at the end reads.
    if (n < 2) return unknown;
  } else {
    if (startsWith(b, "\x1A\x45\xDF\xA3")) {
      // Matroska and WebM share this signature, so the text "webm" near the start tells them
      // apart; without it the answer is matroska.
      const std::string text = platform::AsciiText::lowercased(b.substr(0, kEbmlTextWindow));
      return text.find("webm") != std::string::npos ? webm : matroska;
    }
    if (n >= 12) {
      // In an MP4 or QuickTime file the first four bytes are the box size and the next four its
      // type, followed in "ftyp" by the brand.
      if (const auto boxType = asciiText(b.substr(4, 4))) {
        if (*boxType == "ftyp") {
          // A brand that is not ASCII becomes empty and so counts as mp4.
          const std::string brand = platform::AsciiText::lowercased(asciiText(b.substr(8, 4)).value_or(""));
          return startsWith(brand, "qt") ? mov : mp4;
        }
        // These boxes carry no brand, so the extension decides.
        if (*boxType == "moov" || *boxType == "wide" || *boxType == "free") return extension == "mov" ? mov : mp4;
      }
      if (startsWith(b, "RIFF")) {
        // Bytes 4 to 7 of a RIFF file hold its size, and the form type follows. Other forms fall
        // through to the later tests.
        const std::string_view form = b.substr(8, 4);
        if (form == "AVI ") return avi;
        if (form == "WAVE") return wav;
      }
    }
    if (startsWith(b, "fLaC")) return flac;
    if (startsWith(b, "OggS")) return ogg;
    if (startsWith(b, "FLV\x01")) return flv;
    if (n >= 8) {
      if (startsWith(b, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) return asf;
      // Transport-stream sync bytes of three 188-byte packets, then of 192-byte packets behind a
      // four-byte time code.
      if (n >= 377 && byteAt(b, 0) == 0x47 && byteAt(b, 188) == 0x47 && byteAt(b, 376) == 0x47) return mpegTS;
      // The sync bytes lie at 4, 4 + 192 = 196 and 4 + 384 = 388, hence the minimum of 389 bytes.
      if (n >= 389 && byteAt(b, 4) == 0x47 && byteAt(b, 196) == 0x47 && byteAt(b, 388) == 0x47) return mpegTS;
    }
    if (startsWith(b, "ID3")) return mp3;
    // The explicit length is needed because the literal begins with a zero byte: without it the
    // view would be empty and match any input.
    if (startsWith(b, std::string_view("\x00\x00\x01\xBA", 4)) ||
        startsWith(b, std::string_view("\x00\x00\x01\xB3", 4))) {
      return mpegPS;
    }
  }
  // An untagged MPEG audio frame sync is too weak a sign alone; only a matching name confirms it.
  if (byteAt(b, 0) == 0xFF && byteAt(b, 1) >= 0xE0 && (byteAt(b, 1) & 0x06) != 0 &&
      (extension == "mp3" || extension == "aac")) {
    // FF FB gets here, as FB is at least E0 and FB & 06 is 02; for FF F1 that mask gives 0 and the
    // result is unknown.
    return mp3;
  }
  return unknown;
}

nlohmann::json DetectedMediaContainer::toJson() const { return std::string(rawValue()); }

DetectedMediaContainer DetectedMediaContainer::fromJson(const nlohmann::json& value, const std::string& path) {
  const std::string where = path.empty() ? "value" : path;
  if (!value.is_string()) throw platform::JsonDecodingError(where + ": expected a media container string");
  // Unrecognised text throws; only the literal "unknown" yields that kind.
  if (auto container = fromRawValue(value.get_ref<const std::string&>())) return *container;
  throw platform::JsonDecodingError(where + ": '" + value.get<std::string>() + "' is not a media container");
}

}  // namespace strevio

std::size_t std::hash<strevio::DetectedMediaContainer>::operator()(
    const strevio::DetectedMediaContainer& container) const noexcept {
  // Equal containers have the same raw value and therefore the same hash.
  return std::hash<std::string_view>{}(container.rawValue());
}
