/*
 * Answers for a Matroska or WebM file by walking its EBML elements up to the first cluster, and
 * gives up with nullopt once a fact is in doubt. read() checks the EBML header, keeps the bodies
 * of the top-level elements it needs, and turns them into a duration and a list of tracks.
 * childrenOf() splits a body into elements, the helpers ending in Of pick one by ID, and
 * describeTrack() passes video and audio entries on to their own functions. Elements are views, so
 * the string they were cut from has to outlive them.
 */
#include "Platform/Media/MatroskaHeaderReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Platform/Media/MediaRational.h"
#include "Platform/Media/CodecConfiguration.h"
#include "Platform/Media/VideoSequenceFacts.h"

namespace platform::MatroskaHeaderReader {
namespace {

// Thrown by the helpers at the first doubt, however deep the nesting. It does not derive from
// std::exception, so read() needs a catch clause of its own for it.
struct NotSure {};

constexpr const char* kFormatName = "matroska,webm";
// 16 MiB, checked in readBody() before the read, so a false size cannot demand a huge buffer.
constexpr int64_t kLargestHeaderElement = 16 << 20;
// Each step of the top-level walk costs a read of the source, so a file made of tiny elements is
// given up after this many.
constexpr int kLargestTopLevelCount = 100000;
// Cannot clash with a real size, which holds at most 56 bits.
constexpr uint64_t kUnknownSize = UINT64_MAX;

enum : uint32_t {
  kEBML = 0x1A45DFA3,
  kDocType = 0x4282,
  kSegment = 0x18538067,
  kInfo = 0x1549A966,
  kTracks = 0x1654AE6B,
  kCluster = 0x1F43B675,
  kSeekHead = 0x114D9B74,
  kSeek = 0x4DBB,
  kSeekID = 0x53AB,
  kSeekPosition = 0x53AC,
  kAttachments = 0x1941A469,
  kAttachedFile = 0x61A7,
  kFileName = 0x466E,
  kFileMimeType = 0x4660,
  kFileData = 0x465C,
  kTimestampScale = 0x2AD7B1,
  kDuration = 0x4489,
  kTrackEntry = 0xAE,
  kTrackType = 0x83,
  kCodecID = 0x86,
  kCodecPrivate = 0x63A2,
  kDefaultDuration = 0x23E383,
  kContentEncodings = 0x6D80,
  kBlockAdditionMapping = 0x41E4,
  kVideo = 0xE0,
  kAudio = 0xE1,
  kPixelWidth = 0xB0,
  kPixelHeight = 0xBA,
  kDisplayWidth = 0x54B0,
  kDisplayHeight = 0x54BA,
  kDisplayUnit = 0x54B2,
  kPixelCropBottom = 0x54AA,
  kPixelCropTop = 0x54BB,
  kPixelCropLeft = 0x54CC,
  kPixelCropRight = 0x54DD,
  kColour = 0x55B0,
  kTransferCharacteristics = 0x55BA,
  kProjection = 0x7670,
  kSamplingFrequency = 0xB5,
  kOutputSamplingFrequency = 0x78B5,
  kChannels = 0x9F,
};

// Needs at least four characters, as the length is not checked. "vp09" gives 0x76703039.
uint32_t code(std::string_view text) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

struct Element {
  uint32_t id = 0;
  std::string_view body;
};

// An element ID (kept with its marker bits, as IDs are written) or a size (without them).
uint64_t variableInteger(std::string_view bytes, std::size_t& at, bool keepMarker, bool* unknown = nullptr) {
  if (at >= bytes.size()) throw NotSure{};
  const auto first = static_cast<unsigned char>(bytes[at]);
  // The leading zero bits of the first byte give the length: 0x1A (0001 1010) starts a four-byte
  // integer, 0x42 (0100 0010) a two-byte one. A zero byte ends at length 9 and is refused.
  int length = 1;
  while (length <= 8 && (first & (0x80 >> (length - 1))) == 0) ++length;
  if (length > 8 || (keepMarker && length > 4)) throw NotSure{};
  if (at + static_cast<std::size_t>(length) > bytes.size()) throw NotSure{};
  // 0x42 0x82 read as an ID gives 0x4282; 0x40 0x22 read as a size loses its marker and gives
  // 0x22, which is 34.
  uint64_t value = keepMarker ? first : (first & (0xFFu >> length));
  // In EBML a size with all value bits set means unknown, so 0xFF is not 127. At length 8 the
  // first byte holds no value bits, and the seven bytes after it decide.
  bool allOnes = (first & (0xFFu >> length)) == (0xFFu >> length);
  for (int i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at + i]);
    value = (value << 8) | byte;
    allOnes = allOnes && byte == 0xFF;
  }
  at += static_cast<std::size_t>(length);
  if (unknown) *unknown = !keepMarker && allOnes;
  return value;
}

// Splits a body into its direct children, in order, whatever their IDs. They must fill the body
// exactly: leftover bytes that form no whole element throw. An empty body gives an empty list.
std::vector<Element> childrenOf(std::string_view body) {
  std::vector<Element> elements;
  std::size_t at = 0;
  while (at < body.size()) {
    Element element;
    element.id = static_cast<uint32_t>(variableInteger(body, at, true));
    bool unknown = false;
    const uint64_t size = variableInteger(body, at, false, &unknown);
    // A child of unknown size has no end to step to, and one that runs past its parent means
    // damage.
    if (unknown || size > body.size() - at) throw NotSure{};
    element.body = body.substr(at, size);
    at += size;
    elements.push_back(element);
  }
  return elements;
}

// Absence gives null and is left to the caller, but a second element with the ID throws, since
// nothing here tells which would count. The result points into the vector, which must stay alive
// and unchanged while it is used.
const Element* only(const std::vector<Element>& elements, uint32_t id) {
  const Element* found = nullptr;
  for (const Element& element : elements) {
    if (element.id != id) continue;
    if (found != nullptr) throw NotSure{};
    found = &element;
  }
  return found;
}

uint64_t unsignedValue(const Element& element) {
  if (element.body.size() > 8) throw NotSure{};
  uint64_t value = 0;
  // Big-endian: 0x03 0xE8 gives 1000, and an empty body gives 0. The unsigned char keeps bytes
  // from 0x80 up from sign-extending over the bits already read.
  for (unsigned char byte : element.body) value = (value << 8) | byte;
  return value;
}

std::optional<uint64_t> unsignedOf(const std::vector<Element>& elements, uint32_t id) {
  const Element* element = only(elements, id);
  if (element == nullptr) return std::nullopt;
  return unsignedValue(*element);
}

std::optional<double> floatOf(const std::vector<Element>& elements, uint32_t id) {
  const Element* element = only(elements, id);
  if (element == nullptr) return std::nullopt;
  const uint64_t bits = unsignedValue(*element);
  // The bits are already in numeric order, so copying them gives the number on a host of either
  // byte order: 44 7A 00 00 becomes 1000.0.
  if (element->body.size() == 4) {
    float value;
    const auto narrow = static_cast<uint32_t>(bits);
    std::memcpy(&value, &narrow, sizeof value);
    return static_cast<double>(value);
  }
  if (element->body.size() == 8) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  if (element->body.empty()) return 0.0;
  throw NotSure{};
}

// A missing element and an empty one look the same to the caller. Text ends at the first zero
// byte, since EBML strings may be padded with zeros.
std::string_view stringOf(const std::vector<Element>& elements, uint32_t id) {
  const Element* element = only(elements, id);
  if (element == nullptr) return {};
  std::string_view text = element->body;
  const std::size_t end = text.find('\0');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// Takes the picture size from the container, checks it against the codec's own parameter set for
// H.264 and HEVC, then scales the width by the display ratio. VP8 and VP9 go without that check.
void describeVideo(const std::vector<Element>& entry, std::string_view codec, MediaTrack& track) {
  const Element* videoElement = only(entry, kVideo);
  if (videoElement == nullptr) throw NotSure{};
  const auto video = childrenOf(videoElement->body);
  const auto width = unsignedOf(video, kPixelWidth);
  const auto height = unsignedOf(video, kPixelHeight);
  // The 65535 bound, repeated for the display size below, also keeps the ratio's products small:
  // 65535 * 65535 is about 4.3e9, far within int64_t.
  if (!width || !height || *width == 0 || *height == 0 || *width > 65535 || *height > 65535) throw NotSure{};
  // A missing crop counts as zero. Any other value would change the shown size, which is not
  // worked out here.
  for (uint32_t crop : {kPixelCropBottom, kPixelCropTop, kPixelCropLeft, kPixelCropRight}) {
    if (unsignedOf(video, crop).value_or(0) != 0) throw NotSure{};
  }
  if (only(video, kProjection) != nullptr) throw NotSure{};
  const uint64_t unit = unsignedOf(video, kDisplayUnit).value_or(0);
  if (unit > 4) throw NotSure{};

  std::optional<uint32_t> transfer;
  if (const Element* colour = only(video, kColour)) {
    if (const auto value = unsignedOf(childrenOf(colour->body), kTransferCharacteristics)) {
      transfer = static_cast<uint32_t>(*value);
    }
  }
  if (codec == "V_MPEG4/ISO/AVC" || codec == "V_MPEGH/ISO/HEVC") {
    const bool hevc = codec == "V_MPEGH/ISO/HEVC";
    const Element* record = only(entry, kCodecPrivate);
    if (record == nullptr) throw NotSure{};
    const auto set = CodecConfiguration::firstSequenceParameterSet(record->body, hevc);
    if (!set) throw NotSure{};
    const auto facts = hevc ? VideoSequenceFacts::fromHEVC(*set) : VideoSequenceFacts::fromH264(*set);
    if (!facts || facts->width != static_cast<int64_t>(*width) || facts->height != static_cast<int64_t>(*height)) {
      throw NotSure{};
    }
    // 2 is the code for "unspecified", so the stream's own value replaces it just as it fills in
    // for a missing one. Other container values win, and for H.264 the stream's value is not
    // consulted.
    if (hevc && (!transfer || *transfer == 2) && facts->transferCharacteristics) {
      transfer = facts->transferCharacteristics;
    }
    track.formatCode = code(hevc ? "hvc1" : "avc1");
  } else if (codec == "V_VP9" || codec == "V_VP8") {
    track.formatCode = code(codec == "V_VP9" ? "vp09" : "vp08");
  } else {
    throw NotSure{};
  }
  track.mediaSubtype = track.formatCode;

  // The module's aspect ratio: the display size against the stored one, reduced within 255.
  double shownWidth = static_cast<double>(*width);
  // Unit 4 means the display units are unknown, so the pixels are taken as square. Units 0 to 3
  // need no telling apart, because only the ratio of the two values is used.
  if (unit < 4) {
    const uint64_t displayWidth = unsignedOf(video, kDisplayWidth).value_or(*width);
    const uint64_t displayHeight = unsignedOf(video, kDisplayHeight).value_or(*height);
    if (displayWidth != 0 && displayHeight != 0) {
      if (displayWidth > 65535 || displayHeight > 65535) throw NotSure{};
      // A 720x576 picture shown at 1024x576 gives 589824:414720, or 64:45, and a width of 720 * 64
      // / 45 = 1024. A display size of 16x9 leads to 64:45 as well.
      const auto ratio = MediaRational::reduced(static_cast<int64_t>(*height * displayWidth),
                                                static_cast<int64_t>(*width * displayHeight), 255);
      if (ratio.first > 0 && ratio.second > 0) {
        shownWidth = shownWidth * static_cast<double>(ratio.first) / static_cast<double>(ratio.second);
      }
    }
  }
  track.naturalSize = MediaSize{shownWidth, static_cast<double>(*height)};

  // In nanoseconds: 40000000 gives 1000000000 / 40000000 = 25 frames per second. Without it the
  // rate would have to be estimated from the blocks, which are not read here.
  const auto frameDuration = unsignedOf(entry, kDefaultDuration);
  if (!frameDuration || *frameDuration == 0 || *frameDuration > INT64_MAX / 2) throw NotSure{};
  const auto rate = MediaRational::reduced(1000000000, static_cast<int64_t>(*frameDuration), 30000);
  if (rate.first <= 0 || rate.second <= 0) throw NotSure{};
  track.nominalFrameRate = static_cast<double>(rate.first) / static_cast<double>(rate.second);
  if (!CodecConfiguration::applyTransfer(track, transfer)) throw NotSure{};
}

// The Audio element must be present, but the sample rate and channel count come from the codec's
// private data, or for Opus from a constant rate.
void describeAudio(const std::vector<Element>& entry, std::string_view codec, MediaTrack& track) {
  const Element* audioElement = only(entry, kAudio);
  if (audioElement == nullptr) throw NotSure{};
  const auto audio = childrenOf(audioElement->body);
  // A separate output rate points to audio such as HE-AAC, whose decoded rate differs from the
  // coded one.
  if (only(audio, kOutputSamplingFrequency) != nullptr) throw NotSure{};
  const Element* privateData = only(entry, kCodecPrivate);
  if (codec == "A_AAC") {
    if (privateData == nullptr) throw NotSure{};
    const auto format = CodecConfiguration::plainAACFormat(privateData->body);
    if (!format) throw NotSure{};
    track.audioFormat = *format;
    track.formatCode = code("mp4a");
    track.mediaSubtype = code("aac ");
  } else if (codec == "A_OPUS") {
    // OpusHead: magic (8), version, channel count.
    if (privateData == nullptr || privateData->body.size() < 19 || privateData->body.substr(0, 8) != "OpusHead") {
      throw NotSure{};
    }
    const auto channels = static_cast<unsigned char>(privateData->body[9]);
    if (channels == 0) throw NotSure{};
    // Opus decodes at 48 kHz whatever input rate its header names, so that field is not read.
    track.audioFormat = MediaAudioFormat{48000, channels};
    track.formatCode = code("Opus");
    track.mediaSubtype = code("opus");
  } else if (codec == "A_FLAC") {
    // "fLaC", then the STREAMINFO block first.
    const std::string_view data = privateData ? privateData->body : std::string_view();
    // 8 bytes cover the marker and the block's own header, 34 the STREAMINFO body. The mask drops
    // the bit that flags the last metadata block, so 0x00 and 0x80 both pass as type 0.
    if (data.size() < 8 + 34 || data.substr(0, 4) != "fLaC" || (static_cast<unsigned char>(data[4]) & 0x7f) != 0) {
      throw NotSure{};
    }
    const auto format = CodecConfiguration::flacStreamInfoFormat(data.substr(8));
    if (!format) throw NotSure{};
    track.audioFormat = *format;
    track.formatCode = code("fLaC");
    track.mediaSubtype = code("flac");
  } else {
    throw NotSure{};
  }
}

// One track of a type or codec not followed here throws and so ends the answer for the whole file,
// rather than giving a list with a track missing.
MediaTrack describeTrack(std::string_view body) {
  const auto entry = childrenOf(body);
  if (only(entry, kContentEncodings) != nullptr || only(entry, kBlockAdditionMapping) != nullptr) throw NotSure{};
  const auto type = unsignedOf(entry, kTrackType);
  const std::string_view codec = stringOf(entry, kCodecID);
  MediaTrack track;
  if (!type) throw NotSure{};
  if (*type == 1) {
    track.kind = MediaTrackKind::video;
    describeVideo(entry, codec, track);
  } else if (*type == 2) {
    track.kind = MediaTrackKind::audio;
    describeAudio(entry, codec, track);
  } else if (*type == 17) {
    track.kind = MediaTrackKind::subtitle;
    // WebVTT is the one subtitle format given a code; the others named below are accepted with
    // both codes left absent.
    if (codec == "D_WEBVTT/SUBTITLES" || codec == "S_TEXT/WEBVTT") {
      track.formatCode = code("wvtt");
      track.mediaSubtype = track.formatCode;
    } else if (codec != "S_TEXT/UTF8" && codec != "S_TEXT/ASS" && codec != "S_TEXT/SSA" && codec != "S_ASS" &&
               codec != "S_SSA" && codec != "S_HDMV/PGS" && codec != "S_VOBSUB") {
      throw NotSure{};
    }
  } else {
    throw NotSure{};
  }
  return track;
}

struct Header {
  int64_t offset = 0;
  uint32_t id = 0;
  uint64_t size = 0;  // kUnknownSize when unknown
  int64_t dataOffset = 0;
};

Header readHeader(const MediaByteSource& source, int64_t offset) {
  // Twelve bytes cover the longest header accepted: four of ID and eight of size.
  const std::string bytes = source.read(offset, 12);
  std::size_t at = 0;
  Header header;
  header.offset = offset;
  header.id = static_cast<uint32_t>(variableInteger(bytes, at, true));
  bool unknown = false;
  header.size = variableInteger(bytes, at, false, &unknown);
  // Otherwise the all-ones value would pass for an ordinary size.
  if (unknown) header.size = kUnknownSize;
  header.dataOffset = offset + static_cast<int64_t>(at);
  return header;
}

std::string readBody(const MediaByteSource& source, const Header& header) {
  if (header.size == kUnknownSize || header.size > static_cast<uint64_t>(kLargestHeaderElement)) throw NotSure{};
  const std::string body = source.read(header.dataOffset, static_cast<std::size_t>(header.size));
  if (body.size() != header.size) throw NotSure{};
  return body;
}

}  // namespace

// Other EBML files share these four bytes, so the document type checked in read() decides. A
// failed read gives false.
bool looksLikeMatroska(const MediaByteSource& source) {
  try {
    const std::string head = source.read(0, 4);
    return head == std::string("\x1A\x45\xDF\xA3", 4);
  } catch (...) {
    return false;
  }
}

std::optional<MediaAsset> read(const MediaByteSource& source, const std::string& path) {
  try {
    if (!looksLikeMatroska(source)) return std::nullopt;
    const Header ebml = readHeader(source, 0);
    // Kept in a variable of its own because the children and docType are views into it.
    const std::string ebmlBody = readBody(source, ebml);
    const auto ebmlChildren = childrenOf(ebmlBody);
    const std::string_view docType = stringOf(ebmlChildren, kDocType);
    if (docType != "matroska" && docType != "webm") return std::nullopt;

    // The segment has to follow the EBML header directly.
    const int64_t segmentOffset = ebml.dataOffset + static_cast<int64_t>(ebml.size);
    const Header segment = readHeader(source, segmentOffset);
    if (segment.id != kSegment) return std::nullopt;
    // A segment that claims to run past the end of the file is cut to the file's size.
    const int64_t segmentEnd = segment.size == kUnknownSize
                                   ? source.size
                                   : std::min<int64_t>(source.size, segment.dataOffset + static_cast<int64_t>(segment.size));
    // The level-1 elements before the first cluster, as the module's demuxer reads them; what it finds
    // beyond through the seek head (attachments, tracks) is not followed here.
    std::optional<std::string> info, tracks, attachments, seekHead;
    int64_t offset = segment.dataOffset;
    int64_t firstCluster = segmentEnd;
    for (int count = 0; offset < segmentEnd; ++count) {
      if (count >= kLargestTopLevelCount) return std::nullopt;
      const Header child = readHeader(source, offset);
      // Tested before the unknown-size check below, because live recordings may have clusters of
      // unknown size, and the walk ends here anyway.
      if (child.id == kCluster) {
        firstCluster = offset;
        break;
      }
      std::optional<std::string>* slot = child.id == kInfo          ? &info
                                         : child.id == kTracks      ? &tracks
                                         : child.id == kAttachments ? &attachments
                                         : child.id == kSeekHead    ? &seekHead
                                                                    : nullptr;
      if (slot != nullptr) {
        if (*slot) return std::nullopt;
        *slot = readBody(source, child);
      }
      if (child.size == kUnknownSize) return std::nullopt;
      // Even an empty element moves the offset on by at least two bytes, one of ID and one of
      // size, so the walk cannot stall.
      offset = child.dataOffset + static_cast<int64_t>(child.size);
    }
    if (!info || !tracks) return std::nullopt;
    if (seekHead) {
      for (const Element& seek : childrenOf(*seekHead)) {
        if (seek.id != kSeek) continue;
        const auto entry = childrenOf(seek.body);
        const Element* id = only(entry, kSeekID);
        const auto position = unsignedOf(entry, kSeekPosition);
        if (id == nullptr || !position) return std::nullopt;
        const uint64_t target = unsignedValue(*id);
        const bool read = target == kInfo || target == kTracks || target == kAttachments || target == kSeekHead;
        // Seek positions count from the start of the segment's data: with data at 52, position
        // 5000 means offset 5052. A target at or after the first cluster is one this walk did not
        // reach.
        if (read && segment.dataOffset + static_cast<int64_t>(*position) >= firstCluster) return std::nullopt;
      }
    }
    const auto infoChildren = childrenOf(*info);
    // The default tick is 1000000 ns, one millisecond, so a duration of 5000.5 ticks comes to
    // 5000500 microseconds.
    const uint64_t scale = unsignedOf(infoChildren, kTimestampScale).value_or(1000000);
    const auto duration = floatOf(infoChildren, kDuration);
    // Written as a negated comparison so that NaN fails too.
    if (scale == 0 || !duration || !(*duration > 0) || !std::isfinite(*duration)) return std::nullopt;
    // As the module's demuxer computes it, in doubles, then cut to whole microseconds.
    const double microseconds = *duration * static_cast<double>(scale) * 1000 / 1000000;
    // Just under the int64_t maximum of about 9.22e18; the cast below would be undefined beyond
    // that.
    if (!(microseconds < 9.2e18)) return std::nullopt;
    const auto wholeMicroseconds = static_cast<int64_t>(microseconds);

    std::vector<MediaTrack> described;
    bool hasMedia = false;
    for (const Element& element : childrenOf(*tracks)) {
      if (element.id != kTrackEntry) continue;
      described.push_back(describeTrack(element.body));
      const MediaTrackKind kind = described.back().kind;
      hasMedia = hasMedia || kind == MediaTrackKind::video || kind == MediaTrackKind::audio;
    }
    // Subtitles alone do not make a media file here.
    if (!hasMedia) return std::nullopt;
    // Each complete attachment is a stream of its own to the module, after the tracks; a picture becomes
    // cover art with a code of its own, which is not followed here.
    if (attachments) {
      for (const Element& file : childrenOf(*attachments)) {
        if (file.id != kAttachedFile) continue;
        const auto fields = childrenOf(file.body);
        const Element* data = only(fields, kFileData);
        const std::string_view mime = stringOf(fields, kFileMimeType);
        // An incomplete attachment is passed over without a track, and does not end the answer.
        if (stringOf(fields, kFileName).empty() || mime.empty() || data == nullptr || data->body.empty()) continue;
        if (mime.substr(0, 6) == "image/") return std::nullopt;
        MediaTrack attached;
        attached.kind = MediaTrackKind::other;
        described.push_back(attached);
      }
    }
    return MediaAsset::described(path, kFormatName, static_cast<double>(wholeMicroseconds) / 1e6, std::move(described));
  } catch (const NotSure&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::MatroskaHeaderReader
