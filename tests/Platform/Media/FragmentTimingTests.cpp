// Timing of fragmented MP4 segments from boxes built here, whole and damaged.
#include "Platform/Media/FragmentTiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace platform {
namespace {

using FragmentTiming::Span;
using FragmentTiming::Track;
using FragmentTiming::TrackKind;

// Big-endian, as MP4 stores its numbers: the shifts are 24, 16, 8 and 0, so 512 becomes 00 00 02
// 00. Bits above the low 32 are dropped by the mask.
std::string u32(uint64_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
  return bytes;
}

// High word first, so 88200 is four zero bytes followed by its 32-bit form.
std::string u64(uint64_t value) { return u32(value >> 32) + u32(value & 0xffffffff); }

// The size field counts its own four bytes and the four of the type, so an empty body gives a size
// of 8. The type must be exactly four characters or the header no longer fits that sum.
std::string box(const std::string& type, const std::string& body) { return u32(body.size() + 8) + type + body; }

// A full box: version and 24 flag bits before the body.
std::string fullBox(const std::string& type, int version, uint32_t flags, const std::string& body) {
  // The version takes the top byte of the word and must not be covered by flags, which have the
  // lower 24 bits: version 1 with flags 0 is 0x01000000.
  return box(type, u32((static_cast<uint32_t>(version) << 24) | flags) + body);
}

// Without editMediaTime the trak gets no edts box at all, which is a different input from an edit
// that starts at media time 0.
std::string track(uint32_t id, const std::string& handler, uint32_t timescale, std::optional<int32_t> editMediaTime) {
  // With the 68 zero bytes, 80 bytes follow the version word. The damaged rows further down use
  // the same length for their zeroed tkhd.
  std::string tkhd = fullBox("tkhd", 0, 3, u32(0) + u32(0) + u32(id) + std::string(68, '\0'));
  std::string edts;
  if (editMediaTime) {
    // An empty edit, then the media edit.
    edts = box("edts", fullBox("elst", 0, 0,
                               u32(2) + u32(80) + u32(0xffffffff) + u32(0x10000) + u32(0) +
                                   u32(static_cast<uint32_t>(*editMediaTime)) + u32(0x10000)));
  }
  // The timescale sits after two time fields, so a reader has to skip 8 bytes past the version
  // word to reach it.
  const std::string mdhd = fullBox("mdhd", 0, 0, u32(0) + u32(0) + u32(timescale) + u32(0) + u32(0));
  const std::string hdlr = fullBox("hdlr", 0, 0, u32(0) + handler + std::string(12, '\0') + "name");
  return box("trak", tkhd + edts + box("mdia", mdhd + hdlr + box("minf", "")));
}

// The duration is the fallback for fragments whose tfhd gives none. Zero, as the video track has
// below, means that this box supplies no usable duration.
std::string trex(uint32_t id, uint32_t duration) {
  return fullBox("trex", 0, 0, u32(id) + u32(1) + u32(duration) + u32(0) + u32(0));
}

// An initialisation segment as the HLS muxer writes it: audio track 2 first, video track 1 after it.
std::string initialization() {
  // The two tracks differ in every value, and the audio track comes first in both moov and mvex. A
  // reader that took the first trak or the first trex instead of matching handler and id would
  // return the wrong numbers.
  return box("ftyp", "iso5" + u32(512) + "iso6mp41") +
         box("moov", fullBox("mvhd", 0, 0, std::string(96, '\0')) + track(2, "soun", 44100, 0) +
                         track(1, "vide", 12800, 1024) + box("mvex", trex(2, 1024) + trex(1, 0)));
}

// One traf: tfhd with a default duration, tfdt, and a trun with flags and composition offsets per sample.
std::string trackFragment(uint32_t id, uint64_t decodeTime, std::initializer_list<uint32_t> offsets,
                          int tfdtVersion = 1) {
  std::string samples;
  // Each sample is 8 bytes, flags and then offset, with no duration of its own. The 512 in the
  // tfhd therefore times them all.
  for (uint32_t offset : offsets) samples += u32(0x1010000) + u32(offset);
  const std::string tfhd = fullBox("tfhd", 0, 0x20008, u32(id) + u32(512));
  // Version 1 holds the decode time in 64 bits, other values passed here write it in 32.
  const std::string tfdt = fullBox("tfdt", tfdtVersion, 0, tfdtVersion == 1 ? u64(decodeTime) : u32(decodeTime));
  // The flag word has to agree with the fields that follow it: a sample count, a data offset and
  // the two words per sample. If one changes alone, the reader walks the samples at the wrong
  // stride.
  const std::string trun = fullBox("trun", 0, 0xc01, u32(offsets.size()) + u32(0) + samples);
  return box("traf", tfhd + tfdt + trun);
}

std::string segment(const std::string& fragments) {
  // The fragments share one moof. The mdat stands last, so cutting a single byte off the end
  // leaves a box that claims more than the file holds.
  return box("styp", "msdh" + u32(0) + "msdhmsix") + box("sidx", std::string(24, '\0')) +
         box("moof", fullBox("mfhd", 0, 0, u32(1)) + fragments) + box("mdat", std::string(300, 'x'));
}

// Two seconds of 25 frames per second from 2 s, reordered: I P B B B ... (offsets in 1/12800 s).
std::string twoSecondSegment() {
  // Both tracks start at 2 s on their own clocks: 88200 / 44100 for audio and 25600 / 12800 for
  // video.
  return segment(trackFragment(2, 88200, {0, 0, 0}) + trackFragment(1, 25600, {1024, 2560, 1024, 0, 512}));
}

std::optional<Track> readInit(const std::string& bytes, TrackKind kind = TrackKind::video) {
  return FragmentTiming::readInitialization(MediaByteSource::ofBytes(bytes), kind);
}

std::optional<Span> readSegment(const std::string& bytes, const Track& track) {
  return FragmentTiming::readSegment(MediaByteSource::ofBytes(bytes), track);
}

TEST(FragmentTiming, ReadsTheTrackOfEachKindFromTheInitialisationSegment) {
  // The values are the track id, the timescale, the media time of the edit and the default
  // duration from trex.
  EXPECT_EQ(readInit(initialization()), (Track{1, 12800, 1024, 0}));
  EXPECT_EQ(readInit(initialization(), TrackKind::audio), (Track{2, 44100, 0, 1024}));
  // This track has no edit list, so its media time is expected to read as 0. Asking for video must
  // give nothing rather than fall back to the audio track.
  const std::string audioOnly = box("moov", track(2, "soun", 48000, std::nullopt) + box("mvex", trex(2, 1024)));
  EXPECT_EQ(readInit(audioOnly), std::nullopt);
  EXPECT_EQ(readInit(audioOnly, TrackKind::audio), (Track{2, 48000, 0, 1024}));
}

TEST(FragmentTiming, ASegmentSpansItsFirstSampleToTheLatestEndShown) {
  const Track video = *readInit(initialization());
  // Presented at 25600 + offset - 1024: the keyframe at 2.0 s, the latest frame (offset 2560) ends at 2.16 s.
  const std::optional<Span> span = readSegment(twoSecondSegment(), video);
  ASSERT_TRUE(span.has_value());
  EXPECT_DOUBLE_EQ(span->firstSampleSeconds, 2.0);
  // The second sample decodes at 25600 + 512 and is shown at 27648, so it ends at 28160, which is
  // 2.2 s. The last sample in decode order ends earlier, at 27648, so the end must be a maximum
  // over all samples.
  EXPECT_DOUBLE_EQ(span->endSeconds, (25600 + 512 + 2560 - 1024 + 512) / 12800.0);

  const Track audio = *readInit(initialization(), TrackKind::audio);
  const std::optional<Span> sound = readSegment(twoSecondSegment(), audio);
  ASSERT_TRUE(sound.has_value());
  EXPECT_DOUBLE_EQ(sound->firstSampleSeconds, 2.0);
  // Three samples of 512 end at 89736. The trex default of 1024 would give 91272 instead.
  EXPECT_DOUBLE_EQ(sound->endSeconds, (88200 + 3 * 512) / 44100.0) << "the tfhd default over the trex one";
}

TEST(FragmentTiming, FragmentsWithoutADecodeTimeCarryOnFromThePreviousOne) {
  // A timescale of 1000 makes the units milliseconds. The 40 is the track's default duration,
  // which counts here because the tfhd boxes below carry none.
  const Track video{1, 1000, 0, 40};
  // No tfdt here: the start has to come from the end of the run before it, at 4.2 s when this
  // follows the timed fragment.
  const std::string untimed =
      box("traf", fullBox("tfhd", 0, 0x20000, u32(1)) + fullBox("trun", 0, 0x1, u32(5) + u32(0)));
  const std::string timed = box("traf", fullBox("tfhd", 0, 0x20000, u32(1)) + fullBox("tfdt", 0, 0, u32(4000)) +
                                            fullBox("trun", 0, 0x1, u32(5) + u32(0)));
  // Five default samples of 40 ms from 4 s, then five more: 4.0 to 4.4 s.
  const std::optional<Span> span = readSegment(segment(timed) + box("moof", untimed), video);
  ASSERT_TRUE(span.has_value());
  EXPECT_DOUBLE_EQ(span->firstSampleSeconds, 4.0);
  EXPECT_DOUBLE_EQ(span->endSeconds, 4.4);
  // Without any decode time before it, a run cannot be timed.
  EXPECT_EQ(readSegment(segment(untimed), video), std::nullopt);
  // A run of four billion default samples is timed without walking them.
  const std::string many = box("traf", fullBox("tfhd", 0, 0x20000, u32(1)) + fullBox("tfdt", 0, 0, u32(0)) +
                                           fullBox("trun", 0, 0x1, u32(0xffffffff) + u32(0)));
  const std::optional<Span> long_ = readSegment(segment(many), video);
  ASSERT_TRUE(long_.has_value());
  // The product is 171798691800 units, far beyond 32 bits, so the sum needs 64-bit arithmetic.
  EXPECT_DOUBLE_EQ(long_->endSeconds, 0xffffffffull * 40 / 1000.0);
}

TEST(FragmentTiming, DamagedOrForeignBoxesGiveNoAnswer) {
  const Track video = *readInit(initialization());
  const std::string whole = twoSecondSegment();
  struct Row {
    const char* what;
    std::string bytes;
  };
  // Both boxes are valid, so a row that uses them is refused for the fault it names and not for a
  // neighbouring box.
  const std::string tfhd = fullBox("tfhd", 0, 0x20008, u32(1) + u32(512));
  const std::string tfdt = fullBox("tfdt", 1, 0, u64(25600));
  // Each row must give no answer at all, not a partial one. The overflow row starts 15 below the
  // largest signed 64-bit value: the start alone is in range, and adding 0x7fffffff samples of 512
  // leaves it. The trun row announces 1000 samples and holds the 8 bytes of one.
  const Row rows[] = {
      {"nothing", ""},
      {"no fragment", box("styp", "msdh") + box("mdat", "xx")},
      {"another track only", segment(trackFragment(7, 0, {0, 0}))},
      {"a box running past the file", whole.substr(0, whole.size() - 1)},
      {"a box smaller than its header", u32(4) + "moof" + whole},
      {"a trun counting more samples than it holds",
       segment(box("traf", tfhd + tfdt + fullBox("trun", 0, 0xc01, u32(1000) + u32(0) + u32(0) + u32(0))))},
      {"a trun cut inside its header",
       segment(box("traf", tfhd + tfdt + fullBox("trun", 0, 0xc01, u32(1).substr(0, 2))))},
      {"a tfdt of version 2",
       segment(box("traf", tfhd + fullBox("tfdt", 2, 0, u64(0)) + fullBox("trun", 0, 0x1, u32(1) + u32(0))))},
      {"a decode time past the 63-bit range",
       segment(box("traf", tfhd + fullBox("tfdt", 1, 0, u64(0xfffffffffffffff0ull)) +
                               fullBox("trun", 0, 0x1, u32(1) + u32(0))))},
      {"a decode time that overflows on the way",
       segment(box("traf", tfhd + fullBox("tfdt", 1, 0, u64(0x7ffffffffffffff0ull)) +
                               fullBox("trun", 0, 0x1, u32(0x7fffffff) + u32(0))))},
      {"two tfdt in one traf", segment(box("traf", tfhd + tfdt + tfdt + fullBox("trun", 0, 0x1, u32(1) + u32(0))))},
      {"a traf without tfhd", segment(box("traf", tfdt + fullBox("trun", 0, 0x1, u32(1) + u32(0))))},
      {"a tfhd too short for its default", segment(box("traf", fullBox("tfhd", 0, 0x8, u32(1)) + tfdt))},
      {"a large-size box claiming 2^64 bytes", u32(1) + "moof" + u64(0xffffffffffffffffull) + whole},
  };
  for (const Row& row : rows) EXPECT_EQ(readSegment(row.bytes, video), std::nullopt) << row.what;
  // No timescale: nothing can be given in seconds.
  EXPECT_EQ(readSegment(whole, Track{1, 0, 0, 0}), std::nullopt);

  const std::string init = initialization();
  // The same rule for initialisation segments. A second moov is refused even when it equals the
  // first, and the cut row leaves a moov that claims three bytes more than remain.
  const Row inits[] = {
      {"nothing", ""},
      {"no movie", box("ftyp", "iso5")},
      {"two movies", box("moov", track(1, "vide", 12800, 0)) + box("moov", track(1, "vide", 12800, 0))},
      {"a timescale of 0", box("moov", track(1, "vide", 0, 0))},
      {"a track id of 0", box("moov", track(0, "vide", 12800, 0))},
      {"a negative media edit", box("moov", track(1, "vide", 12800, -5))},
      {"an mdhd of version 2", box("moov", box("trak", fullBox("tkhd", 0, 3, std::string(80, '\0')) +
                                                           box("mdia", fullBox("mdhd", 2, 0, std::string(20, '\0')) +
                                                                           fullBox("hdlr", 0, 0, u32(0) + "vide"))))},
      {"a track without media", box("moov", box("trak", fullBox("tkhd", 0, 3, std::string(80, '\0'))))},
      {"cut short", init.substr(0, init.size() - 3)},
  };
  for (const Row& row : inits) EXPECT_EQ(readInit(row.bytes), std::nullopt) << row.what;
}

TEST(FragmentTiming, EveryTruncationOfAGoodSegmentIsReadWithoutThrowing) {
  const Track video = *readInit(initialization());
  const std::string whole = twoSecondSegment();
  const std::string init = initialization();
  // Stopping below the full size keeps every prefix incomplete and every flipped index inside the
  // string.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    std::string damaged = whole.substr(0, length);
    EXPECT_NO_THROW(readSegment(damaged, video)) << length;
    // A flipped byte instead: any answer or none, but never a throw.
    std::string flipped = whole;
    // All eight bits are inverted, so a zero byte at the top of a box size turns into 0xff and the
    // box claims several gigabytes.
    flipped[length] = static_cast<char>(flipped[length] ^ 0xff);
    EXPECT_NO_THROW(readSegment(flipped, video)) << length;
  }
  for (std::size_t length = 0; length < init.size(); ++length) {
    EXPECT_NO_THROW(readInit(init.substr(0, length))) << length;
  }
}

TEST(FragmentTiming, FilesThatCannotBeReadGiveNoAnswer) {
  EXPECT_EQ(FragmentTiming::readInitializationFile("/nonexistent/init.mp4", TrackKind::video), std::nullopt);
  EXPECT_EQ(FragmentTiming::readSegmentFile("/nonexistent/seg_00000.m4s", Track{1, 12800, 0, 0}), std::nullopt);
  // On Linux a folder can be opened for reading but not read, so this fails at a later step than
  // the missing paths above.
  EXPECT_EQ(FragmentTiming::readSegmentFile("/", Track{1, 12800, 0, 0}), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace platform
