/*
 * Describes an MP4 or MOV file from its index box alone, and gives nullopt wherever a value would
 * be in doubt. read() walks the top-level boxes to find one moov, loads it, and passes each trak
 * to readTrack, which checks header and edits, condenses the sample table, settles the track's
 * kind and has the video or audio details filled in. Helpers throw NotSure at the first thing they
 * do not follow, so one doubtful track drops the whole answer. Box views point into the loaded
 * index, which must stay alive until the tracks are read.
 */
#include "Platform/Media/ISOMediaHeaderReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <set>
#include <string_view>
#include <vector>

#include "Platform/Media/CodecConfiguration.h"
#include "Platform/Media/ISOBoxes.h"
#include "Platform/Media/VideoSequenceFacts.h"

namespace platform::ISOMediaHeaderReader {
namespace {

// Thrown inside the reader for anything it does not follow, damage included; read() turns it into nullopt.
using NotSure = ISOBoxes::Damaged;
using ISOBoxes::Box;
using ISOBoxes::childrenOf;
using ISOBoxes::code;
using ISOBoxes::Fields;
using ISOBoxes::only;
using ISOBoxes::required;
using ISOBoxes::requireKnown;

constexpr int64_t kLargestIndex = 64 << 20;  // the module reads no further either
constexpr int kLargestTopLevelBoxCount = 4096;
constexpr const char* kFormatName = "mov,mp4,m4a,3gp,3g2,mj2";

uint64_t gcd(uint64_t a, uint64_t b) { return std::gcd(a, b); }

// A reduced fraction that must fit the limit; one that does not would be approximated, so not sure.
std::pair<uint64_t, uint64_t> reduced(uint64_t numerator, uint64_t denominator, uint64_t limit) {
  const uint64_t divisor = gcd(numerator, denominator);
  // The divisor is 0 only when both values are. A denominator of 0 alone would pass as 1/0, so
  // callers rule it out first.
  if (divisor == 0) throw NotSure{};
  numerator /= divisor;
  denominator /= divisor;
  if (numerator > limit || denominator > limit) throw NotSure{};
  return {numerator, denominator};
}

// Rounds numerator * multiplier / denominator to the nearest integer, halves away from zero.
__extension__ typedef unsigned __int128 Wide;

uint64_t rescaled(uint64_t value, uint64_t multiplier, uint64_t denominator) {
  // Adding half the denominator turns truncation into rounding: 2 ticks at a timescale of 3 give
  // (2000000 + 1) / 3 = 666667 microseconds. The denominator must not be 0, which readMovieHeader
  // ensures for the timescale.
  const Wide product = static_cast<Wide>(value) * multiplier + denominator / 2;
  const Wide result = product / denominator;
  if (result > INT64_MAX) throw NotSure{};
  return static_cast<uint64_t>(result);
}

struct MovieHeader {
  uint64_t timescale = 0;
  uint64_t duration = 0;
};

MovieHeader readMovieHeader(std::string_view body) {
  const Fields f(body);
  MovieHeader header;
  std::size_t matrix = 0;
  if (f.u8(0) == 1) {
    header.timescale = f.u32(20);
    header.duration = f.u64(24);
    // After the duration come the rate (4), volume (2) and reserved bytes (10), so the matrix
    // starts at 48 here and at 36 in version 0.
    matrix = 32 + 4 + 2 + 10;
  } else if (f.u8(0) == 0) {
    header.timescale = f.u32(12);
    header.duration = f.u32(16);
    matrix = 20 + 4 + 2 + 10;
  } else {
    throw NotSure{};
  }
  // A movie-wide matrix combines with every track's: not followed.
  static constexpr std::array<uint32_t, 9> identity = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (std::size_t i = 0; i < 9; ++i) {
    if (f.u32(matrix + 4 * i) != identity[i]) throw NotSure{};
  }
  // A 32-bit duration of all ones means unknown, and the timescale is a divisor in rescaled, so
  // neither that nor a 0 may pass.
  if (header.timescale == 0 || header.duration == 0 || header.duration == UINT32_MAX) throw NotSure{};
  return header;
}

struct TrackHeader {
  uint32_t trackId = 0;
  MediaTransform transform;
};

TrackHeader readTrackHeader(std::string_view body) {
  const Fields f(body);
  TrackHeader header;
  std::size_t matrix = 0;
  if (f.u8(0) == 1) {
    header.trackId = f.u32(20);
    // The terms are the fields before the matrix in order, from version and flags to volume and a
    // reserved pair; they add up to 52 here and 40 in version 0.
    matrix = 4 + 8 + 8 + 4 + 4 + 8 + 8 + 2 + 2 + 2 + 2;
  } else if (f.u8(0) == 0) {
    header.trackId = f.u32(12);
    matrix = 4 + 4 + 4 + 4 + 4 + 4 + 8 + 2 + 2 + 2 + 2;
  } else {
    throw NotSure{};
  }
  const int32_t a = f.s32(matrix), b = f.s32(matrix + 4), u = f.s32(matrix + 8);
  const int32_t c = f.s32(matrix + 12), d = f.s32(matrix + 16), v = f.s32(matrix + 20);
  const int32_t x = f.s32(matrix + 24), y = f.s32(matrix + 28), w = f.s32(matrix + 32);
  // Upright, quarter turns and flips only: a scaling matrix changes the aspect ratio too.
  for (int32_t entry : {a, b, c, d}) {
    if (entry != 0 && entry != 0x10000 && entry != -0x10000) throw NotSure{};
  }
  // The third column is in 2.30 fixed point, so 0x40000000 is 1.0; anything but 0, 0, 1 would be a
  // perspective.
  if (u != 0 || v != 0 || w != 0x40000000) throw NotSure{};
  // Each row must have exactly one non-zero entry, in different columns, which leaves a with d or
  // b with c. A quarter turn such as a = 0, b = 1, c = -1, d = 0 passes; a = b = 1 does not.
  if ((a != 0) == (b != 0) || (c != 0) == (d != 0) || (a != 0) == (c != 0)) throw NotSure{};
  constexpr double one = 65536.0;
  header.transform = {a / one, b / one, c / one, d / one, x / one, y / one};
  return header;
}

// At most one edit, optionally after an empty one, at normal speed.
void requirePlainEdits(const std::vector<Box>& children) {
  const Box* edits = only(children, "edts");
  if (edits == nullptr) return;
  const auto boxes = childrenOf(edits->body);
  requireKnown(boxes, {"elst"});
  const Fields f(required(boxes, "elst").body);
  const uint32_t version = f.u8(0);
  if (version > 1) throw NotSure{};
  const uint32_t count = f.u32(4);
  if (count == 0 || count > 2) throw NotSure{};
  const std::size_t entrySize = version == 1 ? 20 : 12;
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 8 + i * entrySize;
    const int64_t mediaTime = version == 1 ? static_cast<int64_t>(f.u64(at + 8)) : f.s32(at + 4);
    const uint32_t rate = f.u32(at + (version == 1 ? 16 : 8));
    const bool empty = mediaTime == -1;
    // Of two entries the first must be empty, a mere delay before the start. The last must show
    // media at a rate of 1.0, which is 0x10000 in 16.16 fixed point, so a lone empty edit is
    // refused.
    if (i + 1 < count && !empty) throw NotSure{};
    if (i + 1 == count && (empty || rate != 0x10000)) throw NotSure{};
  }
}

// What readTrack keeps of an stbl. sampleCount comes from the size table and the timed sums from
// stts, so they are separate counts.
struct SampleTable {
  std::string_view entryType;
  std::string_view entry;  // the first sample entry's body, after its 8-byte header
  uint64_t sampleCount = 0;
  uint64_t timedSamples = 0;
  uint64_t timedDuration = 0;
};

SampleTable readSampleTable(std::string_view body) {
  const auto boxes = childrenOf(body);
  // Listing the boxes that may be present means an unfamiliar one ends in no answer instead of
  // being overlooked; most of these are accepted without being read.
  requireKnown(boxes, {"stsd", "stts", "stss", "ctts", "cslg", "stsc", "stsz", "stz2", "stco", "co64", "sgpd",
                       "sbgp", "sdtp", "stps", "subs", "saiz", "saio"});
  SampleTable table;
  const Fields stsd(required(boxes, "stsd").body);
  if (stsd.u32(4) != 1) throw NotSure{};  // several descriptions: not followed
  const auto entries = childrenOf(stsd.from(8));
  if (entries.size() != 1) throw NotSure{};
  table.entryType = entries[0].type;
  table.entry = entries[0].body;

  const Fields stts(required(boxes, "stts").body);
  const uint32_t count = stts.u32(4);
  // The read at 4 has shown 8 bytes to be present, so the subtraction cannot wrap, and each entry
  // takes 8 bytes.
  if (count > (stts.size() - 8) / 8) throw NotSure{};
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t samples = stts.u32(8 + 8 * i);
    const uint64_t delta = stts.u32(12 + 8 * i);
    table.timedSamples += samples;
    table.timedDuration += samples * delta;
  }
  if (const Box* sizes = only(boxes, "stsz")) {
    table.sampleCount = Fields(sizes->body).u32(8);
  } else {
    // A track with only the compact stz2 table is not followed.
    throw NotSure{};
  }
  return table;
}

// The sample entry's child boxes after its fixed part.
std::vector<Box> entryChildren(const SampleTable& table, std::size_t fixedSize) {
  return childrenOf(Fields(table.entry).from(fixedSize));
}

std::optional<uint32_t> colourBoxTransfer(const std::vector<Box>& children) {
  const Box* colour = only(children, "colr");
  if (colour == nullptr) return std::nullopt;
  const Fields f(colour->body);
  const std::string_view kind = f.slice(0, 4);
  // After the 4-byte kind come 2 bytes of primaries, then the transfer at 6.
  if (kind == "nclx" || kind == "nclc") return f.u16(6);
  if (kind == "prof" || kind == "rICC") return std::nullopt;
  throw NotSure{};
}

std::string_view sequenceParameterSet(std::string_view record, bool hevc) {
  const auto set = CodecConfiguration::firstSequenceParameterSet(record, hevc);
  if (!set) throw NotSure{};
  return *set;
}

void describeVideo(const SampleTable& table, MediaTrack& track) {
  // Visual sample entry: 6 reserved, data reference, 16 pre-defined/reserved, width, height, ...
  const Fields f(table.entry);
  const uint32_t storedWidth = f.u16(24);
  const uint32_t storedHeight = f.u16(26);
  const auto children = entryChildren(table, 78);
  requireKnown(children, {"avcC", "hvcC", "vpcC", "pasp", "colr", "btrt", "fiel", "mdcv", "clli", "dvcC", "dvvC",
                          "dvwC", "clap", "chrm", "gama", "uuid"});
  const std::string_view type = table.entryType;
  std::optional<VideoSequenceFacts> facts;
  std::optional<uint32_t> transfer = colourBoxTransfer(children);
  if (type == "avc1" || type == "avc3" || type == "hvc1" || type == "hev1") {
    const bool hevc = type[0] == 'h';
    const Box& record = required(children, hevc ? "hvcC" : "avcC");
    facts = hevc ? VideoSequenceFacts::fromHEVC(sequenceParameterSet(record.body, true))
                 : VideoSequenceFacts::fromH264(sequenceParameterSet(record.body, false));
    if (!facts) throw NotSure{};
    // The module takes the container's transfer; for HEVC without one, the parameter set's. An H.264
    // stream's own is not read there, so it is not here either.
    if (hevc && (!transfer || *transfer == 2) && facts->transferCharacteristics) {
      // A container code of 2 means unspecified and so counts as none, letting the parameter set's
      // code take its place.
      transfer = facts->transferCharacteristics;
    }
  } else if (type == "vp09") {
    const Fields config(required(children, "vpcC").body);
    if (config.u8(0) != 1) throw NotSure{};
    // The body is version and flags (4), profile, level, a packed byte, primaries, then the
    // transfer at 8. A colr box of any accepted kind takes precedence, even one that names no
    // transfer.
    if (!only(children, "colr")) transfer = config.u8(4 + 4);
    facts = VideoSequenceFacts{};
    facts->width = storedWidth;
    facts->height = storedHeight;
  } else {
    throw NotSure{};
  }
  // Sample entry and stream must agree on the picture size. For vp09 the facts were copied from
  // the entry, so only the parameter set codecs can fail here.
  if (facts->width != storedWidth || facts->height != storedHeight) throw NotSure{};

  // The container's aspect ratio comes first; without one the stream's.
  // The container's aspect ratio; a stream that says another one (or says one the container does not)
  // leaves it to the module.
  uint64_t aspectNumerator = 0;
  uint64_t aspectDenominator = 0;
  // A stream with square pixels or no ratio counts as saying nothing, so it does not contradict a
  // pasp box; one with 4:3 needs a pasp of the same reduced ratio.
  const bool streamSays = facts->sampleAspectNumerator != 0 && facts->sampleAspectDenominator != 0 &&
                          facts->sampleAspectNumerator != facts->sampleAspectDenominator;
  if (const Box* aspect = only(children, "pasp")) {
    const Fields ratio(aspect->body);
    const uint64_t num = ratio.u32(0), den = ratio.u32(4);
    if (num != 0 && den != 0) {
      const auto container = reduced(num, den, 32767);
      if (streamSays && reduced(facts->sampleAspectNumerator, facts->sampleAspectDenominator, INT32_MAX) != container) {
        throw NotSure{};
      }
      aspectNumerator = container.first;
      aspectDenominator = container.second;
    }
  }
  // A pasp with a 0 in it was passed over above and counts as missing, so a stream ratio then has
  // nothing to confirm it.
  if (aspectNumerator == 0 && streamSays) throw NotSure{};
  double width = static_cast<double>(facts->width);
  if (aspectNumerator != 0 && aspectDenominator != 0) {
    const auto ratio = reduced(aspectNumerator, aspectDenominator, INT32_MAX);
    // The width is stretched and the height kept: 1440 by 1080 at 4:3 becomes 1440 * 4 / 3 = 1920
    // by 1080.
    width = width * static_cast<double>(ratio.first) / static_cast<double>(ratio.second);
  }
  track.naturalSize = MediaSize{width, static_cast<double>(facts->height)};
  if (!CodecConfiguration::applyTransfer(track, transfer)) throw NotSure{};
  // Has to follow applyTransfer, which sets the same flag: these boxes mean HDR whatever the
  // transfer says.
  if (only(children, "dvcC") || only(children, "dvvC") || only(children, "dvwC")) track.containsHDRVideo = true;
}

// MPEG-4 descriptors: a tag byte and a length of up to four 7-bit groups.
std::string_view descriptor(const Fields& f, std::size_t& at, uint32_t expectedTag) {
  if (f.u8(at) != expectedTag) throw NotSure{};
  ++at;
  uint64_t length = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t byte = f.u8(at++);
    // Each byte adds 7 bits and a set top bit announces another: 0x80 0x80 0x80 0x22 and a lone
    // 0x22 both give 34.
    length = (length << 7) | (byte & 0x7f);
    if ((byte & 0x80) == 0) break;
  }
  const std::size_t start = at;
  at += length;
  return f.slice(start, length);
}

// Three descriptors lie one inside the next: the stream's (0x03), the decoder's (0x04) and the
// decoder-specific data (0x05), which holds the AudioSpecificConfig. Each is read from the body of
// the one around it, so a length cannot reach past its parent.
void describeAAC(std::string_view esds, MediaTrack& track) {
  const Fields f(esds);
  std::size_t at = 4;  // version and flags
  const std::string_view es = descriptor(f, at, 0x03);
  const Fields esFields(es);
  const uint32_t flags = esFields.u8(2);
  // The body opens with a 2-byte id and the flags; each flag tested adds a field before the next
  // descriptor: 2 bytes, a length byte with its text, or 2 bytes.
  std::size_t inner = 3;
  if (flags & 0x80) inner += 2;
  if (flags & 0x40) inner += 1 + esFields.u8(inner);
  if (flags & 0x20) inner += 2;
  const std::string_view config = descriptor(esFields, inner, 0x04);
  const Fields configFields(config);
  if (configFields.u8(0) != 0x40) throw NotSure{};  // MPEG-4 audio only
  // Fixed fields come first: object type (1), stream type (1), buffer size (3) and two bit rates
  // (4 each).
  std::size_t specificAt = 13;
  const std::string_view specific = descriptor(configFields, specificAt, 0x05);
  const auto format = CodecConfiguration::plainAACFormat(specific);
  if (!format) throw NotSure{};
  track.audioFormat = *format;
  track.mediaSubtype = code("aac ");
}

void describeAudio(const SampleTable& table, MediaTrack& track) {
  const Fields f(table.entry);
  // Sound sample entry: version 0, or QuickTime's version 1 (16 more bytes, the codec's boxes in "wave");
  // version 2 lays its fields out otherwise.
  const uint32_t version = f.u16(8);
  if (version > 1) throw NotSure{};
  auto children = entryChildren(table, version == 1 ? 44 : 28);
  requireKnown(children, {"esds", "dOps", "dfLa", "dac3", "btrt", "chnl", "SA3D", "sgpd", "wave", "chan"});
  if (const Box* wave = only(children, "wave")) {
    auto inner = childrenOf(wave->body);
    // The last name is the four zero bytes that end a wave list; it needs an explicit length,
    // because a plain literal would stop at the first zero.
    requireKnown(inner, {"frma", "mp4a", "esds", std::string_view("\0\0\0\0", 4)});
    for (const Box& box : inner) {
      // Lifts the esds to the level where MP4 has it. An esds in both places then makes two, which
      // the mp4a branch refuses. push_back may move the vector, so wave must not be used after
      // this.
      if (box.type == "esds") children.push_back(box);
    }
  }
  const std::string_view type = table.entryType;
  if (type == "mp4a") {
    describeAAC(required(children, "esds").body, track);
  } else if (type == "Opus") {
    const Fields opus(required(children, "dOps").body);
    if (opus.u8(0) != 0) throw NotSure{};
    const uint32_t channels = opus.u8(1);
    if (channels == 0) throw NotSure{};
    // Opus decodes at 48 kHz whatever the input rate was, so the rate stored in the box is not
    // used.
    track.audioFormat = MediaAudioFormat{48000, channels};
    track.mediaSubtype = code("opus");
  } else if (type == "fLaC") {
    const Fields flac(required(children, "dfLa").body);
    // Version/flags, then metadata blocks; the first is STREAMINFO.
    if (flac.u32(0) != 0 || (flac.u8(4) & 0x7f) != 0) throw NotSure{};
    // The block's 4-byte header follows 4 bytes of version and flags, so its body starts at 8.
    const auto format = CodecConfiguration::flacStreamInfoFormat(flac.from(8));
    if (!format) throw NotSure{};
    track.audioFormat = *format;
    track.mediaSubtype = code("flac");
  } else if (type == "ac-3") {
    const Fields ac3(required(children, "dac3").body);
    // The 24 bits hold the rate code in the top 2, the channel mode in bits 13 to 11 and the
    // low-frequency flag in bit 10. Mode 7 with the flag set gives 5 + 1 = 6 channels.
    const uint32_t packed = static_cast<uint32_t>(ac3.number(0, 3));
    const uint32_t rateCode = packed >> 22;
    const uint32_t mode = (packed >> 11) & 0x07;
    const uint32_t lfe = (packed >> 10) & 0x01;
    static constexpr std::array<uint32_t, 3> kRates = {48000, 44100, 32000};
    static constexpr std::array<uint32_t, 8> kChannels = {2, 1, 2, 3, 3, 4, 4, 5};
    if (rateCode >= kRates.size()) throw NotSure{};
    track.audioFormat = MediaAudioFormat{static_cast<double>(kRates[rateCode]), kChannels[mode] + lfe};
    track.mediaSubtype = code("ac-3");
  } else {
    throw NotSure{};
  }
  // A channel layout must agree with the count: one that names another would reach the module first.
  if (const Box* chan = only(children, "chan")) {
    const uint32_t tag = Fields(chan->body).u32(4);
    // The tag's low half is a channel count; high halves of 0 and 1 defer to descriptions or a
    // bitmap, so they give no count to compare. Each branch above has set audioFormat or thrown,
    // so the dereference holds.
    if ((tag >> 16) <= 1 || (tag & 0xffff) != track.audioFormat->channelsPerFrame) throw NotSure{};
  }
}

// The handler alone decides for picture, sound and data tracks; captions and subtitles also need a
// known sample entry, so an unfamiliar subtitle format gives no answer instead of a doubtful kind.
MediaTrackKind kindOf(std::string_view handler, std::string_view entryType) {
  if (handler == "vide") return MediaTrackKind::video;
  if (handler == "soun") return MediaTrackKind::audio;
  if (handler == "clcp") {
    if (entryType == "c608") return MediaTrackKind::closedCaption;
    throw NotSure{};
  }
  if (handler == "sbtl" || handler == "subt" || handler == "text") {
    if (entryType == "tx3g" || entryType == "text" || entryType == "wvtt") return MediaTrackKind::subtitle;
    throw NotSure{};
  }
  if (handler == "tmcd" || handler == "hint" || handler == "meta" || handler == "data") return MediaTrackKind::other;
  throw NotSure{};
}

// One trak as read() collects it. The id and chapter references stay beside the track because they
// serve only to sort out chapter tracks once every trak is read.
struct ParsedTrack {
  uint32_t trackId = 0;
  MediaTrack track;
  std::vector<uint32_t> chapterTracks;
};

ParsedTrack readTrack(std::string_view body) {
  const auto children = childrenOf(body);
  requireKnown(children, {"tkhd", "edts", "mdia", "tref", "udta", "meta", "load", "txas"});
  ParsedTrack parsed;
  const TrackHeader header = readTrackHeader(required(children, "tkhd").body);
  parsed.trackId = header.trackId;
  requirePlainEdits(children);
  if (const Box* references = only(children, "tref")) {
    for (const Box& reference : childrenOf(references->body)) {
      if (reference.type != "chap") continue;
      const Fields ids(reference.body);
      // Each reference is a 4-byte id; a tail shorter than that is ignored.
      for (std::size_t at = 0; at + 4 <= reference.body.size(); at += 4) parsed.chapterTracks.push_back(ids.u32(at));
    }
  }

  const auto media = childrenOf(required(children, "mdia").body);
  requireKnown(media, {"mdhd", "hdlr", "minf", "udta", "elng"});
  const Fields mdhd(required(media, "mdhd").body);
  const uint64_t timescale = mdhd.u8(0) == 1 ? mdhd.u32(20) : mdhd.u32(12);
  if (mdhd.u8(0) > 1) throw NotSure{};
  const std::string_view handler = Fields(required(media, "hdlr").body).slice(8, 4);
  const auto information = childrenOf(required(media, "minf").body);
  requireKnown(information, {"vmhd", "smhd", "nmhd", "sthd", "gmhd", "hmhd", "hdlr", "dinf", "stbl"});
  const SampleTable table = readSampleTable(required(information, "stbl").body);

  MediaTrack& track = parsed.track;
  track.kind = kindOf(handler, table.entryType);
  track.formatCode = code(table.entryType);
  // Stands for video and the remaining kinds; describeAudio replaces it with the codec's own code,
  // such as "aac " for an mp4a entry.
  track.mediaSubtype = track.formatCode;
  track.preferredTransform = track.kind == MediaTrackKind::video ? header.transform : MediaTransform{};
  if (track.kind == MediaTrackKind::video) {
    // A one-picture track may be taken for cover art by the module; not followed.
    if (table.sampleCount < 2 || timescale == 0) throw NotSure{};
    describeVideo(table, track);
    if (table.timedSamples > 0 && table.timedDuration > 0 && table.timedSamples <= INT32_MAX) {
      // The average rate is samples over seconds: 300 samples of 1001 ticks at 30000 give 9000000
      // / 300300, reduced to 30000 / 1001, about 29.97. The cap on timedSamples keeps the 64-bit
      // product from overflowing.
      const auto rate = reduced(timescale * table.timedSamples, table.timedDuration, INT32_MAX);
      track.nominalFrameRate = static_cast<double>(rate.first) / static_cast<double>(rate.second);
    }
  } else if (track.kind == MediaTrackKind::audio) {
    describeAudio(table, track);
  }
  return parsed;
}

}  // namespace

bool looksLikeISOMedia(const MediaByteSource& source) {
  try {
    const std::string head = source.read(0, 8);
    return head.size() == 8 && std::string_view(head).substr(4, 4) == "ftyp";
  } catch (...) {
    return false;
  }
}

std::optional<MediaAsset> read(const MediaByteSource& source, const std::string& path) {
  try {
    if (!looksLikeISOMedia(source)) return std::nullopt;
    // The top level: find the one index box; fragments mean the module's own reading of them.
    std::optional<std::pair<int64_t, int64_t>> index;
    bool followed = true;
    ISOBoxes::forEachFileBox(source, kLargestTopLevelBoxCount, [&](const ISOBoxes::FileBox& box) {
      const std::string_view type = box.type;
      if (type == "moov") {
        // A second moov clears followed, since it would be unclear which index counts; returning
        // false then stops the walk.
        followed = !index;
        index = {box.bodyOffset, box.bodySize};
      } else if (type == "moof" || type == "mfra" || type == "sidx" || type == "styp" || type == "emsg") {
        followed = false;
      } else if (type != "ftyp" && type != "mdat" && type != "free" && type != "skip" && type != "wide" &&
                 type != "uuid" && type != "pdin" && type != "meta") {
        followed = false;
      }
      return followed;
    });
    if (!followed) return std::nullopt;
    if (!index || index->second > kLargestIndex) return std::nullopt;
    const std::string movie = source.read(index->first, static_cast<std::size_t>(index->second));
    if (static_cast<int64_t>(movie.size()) != index->second) return std::nullopt;

    const auto boxes = childrenOf(movie);
    requireKnown(boxes, {"mvhd", "trak", "udta", "meta", "iods"});
    const MovieHeader header = readMovieHeader(required(boxes, "mvhd").body);
    std::vector<ParsedTrack> tracks;
    std::set<uint32_t> chapterTracks;
    for (const Box& box : boxes) {
      if (box.type != "trak") continue;
      tracks.push_back(readTrack(box.body));
      // References are gathered from all tracks before any is judged, since a chapter track may
      // come before or after the one that names it.
      chapterTracks.insert(tracks.back().chapterTracks.begin(), tracks.back().chapterTracks.end());
    }
    std::vector<MediaTrack> described;
    bool hasMedia = false;
    for (ParsedTrack& parsed : tracks) {
      // A chapter title track is no subtitle track to the module.
      if (chapterTracks.count(parsed.trackId) != 0) {
        // Only a subtitle track is relabelled; a chapter reference to a video track, for example,
        // is not followed.
        if (parsed.track.kind != MediaTrackKind::subtitle) return std::nullopt;
        parsed.track.kind = MediaTrackKind::other;
      }
      hasMedia = hasMedia || parsed.track.kind == MediaTrackKind::video || parsed.track.kind == MediaTrackKind::audio;
      described.push_back(std::move(parsed.track));
    }
    if (!hasMedia) return std::nullopt;
    // Rounds to whole microseconds before the division: 90500 ticks at 1000 give 90500000, then
    // 90.5 seconds.
    const uint64_t microseconds = rescaled(header.duration, 1000000, header.timescale);
    return MediaAsset::described(path, kFormatName, static_cast<double>(microseconds) / 1e6, std::move(described));
  } catch (const NotSure&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::ISOMediaHeaderReader
