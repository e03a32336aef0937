/*
 * Finds where one track's samples begin and end, in seconds, within a fragmented MP4 media
 * segment. The initialisation segment is read first, because its Track supplies the id, timescale,
 * edit and default duration that readSegment needs. A segment is then walked from moof to traf to
 * trun, with one Reading passed down so that decode time carries on from run to run and the span
 * grows as samples are added. Tick arithmetic is done in 128 bits and narrowed with a check, and
 * Damaged or a standard exception becomes nullopt in the public functions.
 */
#include "Platform/Media/FragmentTiming.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <limits>
#include <string_view>
#include <vector>

#include "Platform/Files/ReadOnlyFile.h"
#include "Platform/Media/ISOBoxes.h"

namespace platform::FragmentTiming {
namespace {

using ISOBoxes::Box;
using ISOBoxes::childrenOf;
using ISOBoxes::Damaged;
using ISOBoxes::Fields;
using ISOBoxes::only;
using ISOBoxes::required;

// A segment of a few seconds has one or a few fragments; an index this large is no HLS segment.
constexpr int64_t kLargestIndexBox = 16 << 20;
constexpr int kLargestTopLevelBoxCount = 4096;

__extension__ typedef __int128 Wide;

// Brings a 128-bit result back to 64 bits and throws where it would not fit, so extreme times in a
// file end as no answer instead of signed overflow.
int64_t narrowed(Wide value) {
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min()) throw Damaged{};
  return static_cast<int64_t>(value);
}

// The bodies of the top-level boxes of one type, read one by one; the media data between them is skipped.
std::vector<std::string> topLevelBodies(const MediaByteSource& source, std::string_view type) {
  std::vector<std::string> bodies;
  ISOBoxes::forEachFileBox(source, kLargestTopLevelBoxCount, [&](const ISOBoxes::FileBox& box) {
    if (box.type != type) return true;
    // Checked before the read, so a huge claimed size does not lead to a huge allocation.
    if (box.bodySize > kLargestIndexBox) throw Damaged{};
    std::string body = source.read(box.bodyOffset, static_cast<std::size_t>(box.bodySize));
    if (static_cast<int64_t>(body.size()) != box.bodySize) throw Damaged{};
    bodies.push_back(std::move(body));
    return true;
  });
  return bodies;
}

// The id follows two timestamps, which take 8 bytes each in version 1 and 4 in version 0: 4 + 8 +
// 8 = 20, or 4 + 4 + 4 = 12.
uint32_t trackIdOf(std::string_view tkhd) {
  const Fields f(tkhd);
  if (f.u8(0) > 1) throw Damaged{};
  return f.u8(0) == 1 ? f.u32(20) : f.u32(12);
}

// The media time of the first edit that shows media; empty edits before it only delay the track.
int64_t editMediaTimeOf(const std::vector<Box>& trak) {
  const Box* edits = only(trak, "edts");
  if (edits == nullptr) return 0;
  const auto editBoxes = childrenOf(edits->body);
  const Box* list = only(editBoxes, "elst");
  if (list == nullptr) return 0;
  const Fields f(list->body);
  const uint32_t version = f.u8(0);
  if (version > 1) throw Damaged{};
  const uint32_t count = f.u32(4);
  const std::size_t entrySize = version == 1 ? 20 : 12;
  // The u32 at 4 has already shown that the body holds 8 bytes, so the subtraction cannot wrap.
  if (count > (f.size() - 8) / entrySize) throw Damaged{};
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = 8 + i * entrySize;
    // Version 0 is sign-extended, so its 0xffffffff equals version 1's 64-bit -1, the mark of an
    // empty edit.
    const int64_t mediaTime = version == 1 ? static_cast<int64_t>(f.u64(at + 8)) : f.s32(at + 4);
    if (mediaTime == -1) continue;
    if (mediaTime < 0) throw Damaged{};
    return mediaTime;
  }
  return 0;
}

std::optional<Track> readMovie(std::string_view moov, TrackKind kind) {
  const auto boxes = childrenOf(moov);
  const std::string_view handler = kind == TrackKind::video ? "vide" : "soun";
  std::optional<Track> track;
  for (const Box& box : boxes) {
    if (box.type != "trak") continue;
    const auto trak = childrenOf(box.body);
    const auto media = childrenOf(required(trak, "mdia").body);
    if (Fields(required(media, "hdlr").body).slice(8, 4) != handler) continue;
    const Fields mdhd(required(media, "mdhd").body);
    if (mdhd.u8(0) > 1) throw Damaged{};
    Track found;
    found.trackId = trackIdOf(required(trak, "tkhd").body);
    found.timescale = mdhd.u8(0) == 1 ? mdhd.u32(20) : mdhd.u32(12);
    found.editMediaTime = editMediaTimeOf(trak);
    if (found.trackId == 0 || found.timescale == 0) throw Damaged{};
    track = found;
    break;
  }
  if (!track) return std::nullopt;
  if (const Box* extends = only(boxes, "mvex")) {
    for (const Box& box : childrenOf(extends->body)) {
      if (box.type != "trex") continue;
      const Fields trex(box.body);
      // A repeated trex for the track overwrites the earlier one; without a match the default
      // stays 0.
      if (trex.u32(4) == track->trackId) track->defaultSampleDuration = trex.u32(12);
    }
  }
  return track;
}

// The running reading of one track's fragments.
struct Reading {
  const Track& track;
  std::optional<int64_t> nextDecodeTime;  // where the previous run of samples ended
  std::optional<int64_t> first;
  std::optional<int64_t> end;

  // The start is kept from the first sample in decode order, while the end is a maximum, since
  // reordered frames need not end in decode order. With an edit at 3000, decode time 90000, offset
  // 3000 and duration 1500 give a start of 90000 and an end of 91500.
  void sample(int64_t decodeTime, int64_t duration, int64_t compositionOffset) {
    const int64_t presented = narrowed(Wide{decodeTime} + compositionOffset - track.editMediaTime);
    const int64_t ends = narrowed(Wide{presented} + duration);
    if (!first) first = presented;
    end = end ? std::max(*end, ends) : ends;
  }
};

void readRun(std::string_view trun, uint32_t defaultDuration, Reading& reading) {
  const Fields f(trun);
  const uint32_t version = f.u8(0);
  const uint32_t flags = f.u32(0) & 0xffffff;
  const uint64_t count = f.u32(4);
  std::size_t at = 8;
  if (flags & 0x1) at += 4;  // data offset
  if (flags & 0x4) at += 4;  // first sample's flags
  const bool hasDuration = flags & 0x100, hasCompositionOffset = flags & 0x800;
  // Each of the four per-sample flags adds one 4-byte field. Flags 0xb01 give three fields, so 12
  // bytes a sample, starting at 12 after the data offset.
  const std::size_t fieldCount = static_cast<std::size_t>(std::popcount(flags & 0xf00));
  if (count == 0) return;
  // Without a tfdt or an earlier run there is nothing to place these samples against.
  if (!reading.nextDecodeTime) throw Damaged{};
  int64_t decodeTime = *reading.nextDecodeTime;
  if (fieldCount == 0) {
    // Every sample lasts the default and is shown as decoded: the first starts the run, the last ends it.
    reading.sample(decodeTime, 0, 0);
    const int64_t runEnd = narrowed(Wide{decodeTime} + Wide{count} * defaultDuration);
    // Two calls stand for the whole run, so a large count with no bytes behind it costs no loop.
    // From 1000, four samples of 500 end at 3000 and the last starts at 2500.
    reading.sample(runEnd - defaultDuration, defaultDuration, 0);
    reading.nextDecodeTime = runEnd;
    return;
  }
  // Dividing the space left bounds the count before the loop, without a product that could
  // overflow.
  if (at > f.size() || count > (f.size() - at) / (4 * fieldCount)) throw Damaged{};
  for (uint64_t i = 0; i < count; ++i) {
    std::size_t field = at + static_cast<std::size_t>(i) * 4 * fieldCount;
    uint32_t duration = defaultDuration;
    if (hasDuration) {
      duration = f.u32(field);
      field += 4;
    }
    if (flags & 0x200) field += 4;  // size
    if (flags & 0x400) field += 4;  // flags
    int64_t offset = 0;
    // Version 0 stores unsigned offsets; other versions are read as signed.
    if (hasCompositionOffset) offset = version == 0 ? int64_t{f.u32(field)} : int64_t{f.s32(field)};
    reading.sample(decodeTime, duration, offset);
    decodeTime = narrowed(Wide{decodeTime} + duration);
  }
  reading.nextDecodeTime = decodeTime;
}

void readTrackFragment(std::string_view traf, Reading& reading) {
  const auto boxes = childrenOf(traf);
  const Fields tfhd(required(boxes, "tfhd").body);
  if (tfhd.u32(4) != reading.track.trackId) return;
  const uint32_t flags = tfhd.u32(0) & 0xffffff;
  std::size_t at = 8;
  if (flags & 0x1) at += 8;  // base data offset
  if (flags & 0x2) at += 4;  // sample description index
  uint32_t defaultDuration = reading.track.defaultSampleDuration;
  // The optional fields lie in flag order, so those before the duration are skipped first: with
  // 0x1 and 0x2 set it lies at 20.
  if (flags & 0x8) defaultDuration = tfhd.u32(at);
  if (const Box* tfdt = only(boxes, "tfdt")) {
    const Fields f(tfdt->body);
    if (f.u8(0) > 1) throw Damaged{};
    const uint64_t decodeTime = f.u8(0) == 1 ? f.u64(4) : f.u32(4);
    if (decodeTime > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw Damaged{};
    // Set before any run is read, wherever the tfdt stands among the boxes; without one the
    // previous run's end carries on.
    reading.nextDecodeTime = static_cast<int64_t>(decodeTime);
  }
  for (const Box& box : boxes) {
    if (box.type == "trun") readRun(box.body, defaultDuration, reading);
  }
}

double seconds(int64_t ticks, uint32_t timescale) { return static_cast<double>(ticks) / timescale; }

MediaByteSource fileSource(const ReadOnlyFile& file) {
  MediaByteSource source;
  source.size = file.size();
  // The lambda refers to the caller's file, so the source must not outlive it.
  source.read = [&file](int64_t offset, std::size_t maxBytes) { return file.readAt(offset, maxBytes); };
  return source;
}

}  // namespace

std::optional<Track> readInitialization(const MediaByteSource& initialization, TrackKind kind) {
  try {
    const std::vector<std::string> movies = topLevelBodies(initialization, "moov");
    if (movies.size() != 1) return std::nullopt;
    return readMovie(movies.front(), kind);
  } catch (const Damaged&) {
    // Damaged is a plain struct and not a std::exception, so it needs this handler beside the
    // general one.
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Span> readSegment(const MediaByteSource& segment, const Track& track) {
  if (track.timescale == 0) return std::nullopt;
  try {
    Reading reading{track, std::nullopt, std::nullopt, std::nullopt};
    for (const std::string& fragment : topLevelBodies(segment, "moof")) {
      for (const Box& box : childrenOf(fragment)) {
        if (box.type == "traf") readTrackFragment(box.body, reading);
      }
    }
    if (!reading.first || !reading.end) return std::nullopt;
    return Span{seconds(*reading.first, track.timescale), seconds(*reading.end, track.timescale)};
  } catch (const Damaged&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Track> readInitializationFile(const std::string& path, TrackKind kind) {
  try {
    const ReadOnlyFile file = ReadOnlyFile::open(path);
    return readInitialization(fileSource(file), kind);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Span> readSegmentFile(const std::string& path, const Track& track) {
  try {
    const ReadOnlyFile file = ReadOnlyFile::open(path);
    return readSegment(fileSource(file), track);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::FragmentTiming
