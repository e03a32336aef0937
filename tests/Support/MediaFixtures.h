#pragma once
// Small media files generated at test time with `ffmpeg -f lavfi`, once per test process, in a
// temporary folder. Tests skip when ffmpeg is not installed.
#include <optional>
#include <string>
#include <vector>

namespace strevio::test {

enum class SampleMedia {
  videoWithAudioMP4,  // 2 s, 320x240 H.264 at 25 fps, 48 kHz stereo AAC
  videoWithAudioMKV,  // the same streams in Matroska
  videoOnlyMP4,       // 2 s, 320x240 H.264 at 25 fps, no audio
  audioOnlyM4A,       // 3 s, 44.1 kHz stereo AAC
  rotatedMP4,         // videoWithAudioMP4 with a quarter-turn display matrix
  filmRateMP4,        // 2 s, 320x240 H.264 at 24000/1001 fps
  hdrHevcMP4,         // 1 s, 320x240 10-bit HEVC with PQ transfer, signalled only in the HEVC stream
  subtitlesMKV,       // videoWithAudioMKV plus two SubRip and one ASS subtitle stream
  coverArtMP4,        // audioOnlyM4A plus a PNG cover picture
  truncatedMP4,       // a non-fast-start MP4 cut before its index ("moov" at the end)
  dubbedMKV,          // 6 s H.264 with two AAC tracks (eng 440 Hz, tur 660 Hz), two SubRip streams
                      // (eng, tur) and two chapters (0-3 s "One", 3-6 s "Two")
};

// The sample's path, generated on first use; nullopt when ffmpeg is missing or fails.
std::optional<std::string> sampleMedia(SampleMedia sample);
// The file name of a sample inside its folder, e.g. "video-audio.mp4".
std::string sampleFileName(SampleMedia sample);
// Runs ffmpeg quietly with the given arguments; false when it is missing or fails.
bool runFFmpeg(const std::vector<std::string>& arguments);
// The container's duration in seconds as ffprobe reports it (microsecond precision), for checks that
// need the unrounded value.
std::optional<double> ffprobeDuration(const std::string& path);
// The absolute path of a program found on PATH.
std::optional<std::string> findProgram(const std::string& name);

}  // namespace strevio::test

// Skips the test when the sample cannot be generated; otherwise declares `variable` with its path.
#define STREVIO_SAMPLE_OR_SKIP(variable, sample)                                           \
  const auto variable##Optional = ::strevio::test::sampleMedia(sample);                    \
  if (!variable##Optional) GTEST_SKIP() << "ffmpeg is missing or cannot make this sample"; \
  const std::string variable = *variable##Optional
