#pragma once
// Spoken English made at test time: espeak-ng says "hello world, this is a test" into a WAV, and
// ffmpeg muxes it, after a second of silence and followed by another, with a small black picture
// into an MP4 (H.264 and AAC). Made once per test process; tests skip when either tool is missing.
#include <memory>
#include <optional>
#include <string>

#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio::test {

struct SpokenSample {
  std::string mp4Path;
  std::string wavPath;
  // Where the speech lies in the MP4, in seconds.
  double speechStart = 0;
  double speechEnd = 0;
};

inline constexpr const char* kSpokenWords[] = {"hello", "world", "this", "is", "a", "test"};

inline std::optional<SpokenSample> spokenSample() {
  static const std::optional<SpokenSample> sample = []() -> std::optional<SpokenSample> {
    static TemporaryDirectory folder;
    const std::optional<std::string> espeak = findProgram("espeak-ng");
    if (!espeak || !findProgram("ffmpeg")) return std::nullopt;
    SpokenSample made;
    made.wavPath = folder.file("speech.wav");
    made.mp4Path = folder.file("speech.mp4");
    // The Klatt voice is the one the US English model hears best.
    if (runProgram(*espeak, {"-v", "en-us+klatt2", "-w", made.wavPath, "hello world, this is a test"}).exitCode != 0) {
      return std::nullopt;
    }
    const std::optional<double> spoken = ffprobeDuration(made.wavPath);
    if (!spoken) return std::nullopt;
    if (!runFFmpeg({"-f",
                    "lavfi",
                    "-i",
                    "color=c=black:s=160x120:r=10",
                    "-i",
                    made.wavPath,
                    "-filter_complex",
                    "[1:a]adelay=1000,apad=pad_dur=1[a]",
                    "-map",
                    "0:v",
                    "-map",
                    "[a]",
                    "-shortest",
                    "-c:v",
                    "libx264",
                    "-pix_fmt",
                    "yuv420p",
                    "-c:a",
                    "aac",
                    made.mp4Path})) {
      return std::nullopt;
    }
    made.speechStart = 1.0;
    made.speechEnd = 1.0 + *spoken;
    return made;
  }();
  return sample;
}

}  // namespace strevio::test

#define STREVIO_SPOKEN_SAMPLE_OR_SKIP(variable)                                   \
  const auto variable##Optional = ::strevio::test::spokenSample();                \
  if (!variable##Optional) GTEST_SKIP() << "espeak-ng or ffmpeg is missing here"; \
  const ::strevio::test::SpokenSample& variable = *variable##Optional
