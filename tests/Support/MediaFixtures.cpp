/*
 * Makes small media samples by running ffmpeg and remembers the outcome of each attempt for the
 * life of the process. sampleMedia takes the lock and passes to sampleLocked, which answers from
 * the memo or asks makeSample for the file; makeSample comes back to sampleLocked for samples
 * derived from others. Folder, memo and mutex sit in one static store, so the files go when it is
 * destroyed at process exit. A missing or failing ffmpeg surfaces as nullopt, which lets a test
 * skip.
 */
#include "tests/Support/MediaFixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "tests/Support/TestSupport.h"

namespace strevio::test {
namespace {

// The mutex guards the two other members. The folder stays null until the first sample is asked
// for, and destroying it deletes the generated files.
struct SampleStore {
  std::mutex mutex;
  std::unique_ptr<TemporaryDirectory> folder;
  // No entry means not tried yet; an entry holding nullopt means tried and failed.
  std::map<SampleMedia, std::optional<std::string>> made;
};

SampleStore& store() {
  static SampleStore instance;
  return instance;
}

// Neither the picture nor the tone ends by itself, so a command that uses them has to set a length
// with -t.
const std::vector<std::string> kTestPicture = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25"};
const std::vector<std::string> kStereoTone = {"-f", "lavfi", "-i",
                                              "sine=frequency=440:sample_rate=48000,aformat=channel_layouts=stereo"};
const std::vector<std::string> kSmallH264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

// Keeps the parts in the order given. ffmpeg reads options by position: those before an -i belong
// to that input, those after the last input to the output file.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Declared ahead because sampleLocked and makeSample call each other.
bool makeSample(SampleStore& s, SampleMedia sample, const std::string& out);

// The store's lock is held; samples built from other samples come back here for them.
std::optional<std::string> sampleLocked(SampleStore& s, SampleMedia sample) {
  // A remembered failure is returned as well, so a sample that ffmpeg cannot make costs one
  // attempt and not one per test.
  if (auto it = s.made.find(sample); it != s.made.end()) return it->second;
  if (!s.folder) s.folder = std::make_unique<TemporaryDirectory>();
  std::string out = s.folder->file(sampleFileName(sample));
  std::optional<std::string> result;
  if (makeSample(s, sample, out)) result = out;
  // Reached after makeSample returns; if it throws, nothing is remembered and the next call tries
  // again.
  s.made[sample] = result;
  return result;
}

// Expects the lock to be held and s.folder to exist. True means that the finished sample lies at
// `out`.
bool makeSample(SampleStore& s, SampleMedia sample, const std::string& out) {
  const TemporaryDirectory& folder = *s.folder;
  // Goes through sampleLocked and not sampleMedia, which would lock the same non-recursive mutex
  // twice. The recursion ends after one step: the samples used as sources are generated from
  // scratch.
  auto dependency = [&s](SampleMedia other) { return sampleLocked(s, other); };
  switch (sample) {
    case SampleMedia::videoWithAudioMP4:
      // The -t comes after both inputs and so limits the output: 2 s at 25 fps, about 50 pictures.
      return runFFmpeg(join({kTestPicture, kStereoTone, {"-t", "2"}, kSmallH264, {"-c:a", "aac", "-shortest", out}}));
    case SampleMedia::videoWithAudioMKV: {
      auto source = dependency(SampleMedia::videoWithAudioMP4);
      return source && runFFmpeg({"-i", *source, "-c", "copy", out});
    }
    case SampleMedia::videoOnlyMP4:
      return runFFmpeg(join({kTestPicture, {"-t", "2"}, kSmallH264, {out}}));
    case SampleMedia::audioOnlyM4A:
      return runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100,aformat=channel_layouts=stereo",
                        "-t", "3", "-c:a", "aac", out});
    case SampleMedia::rotatedMP4: {
      auto source = dependency(SampleMedia::videoWithAudioMP4);
      return source && runFFmpeg({"-i", *source, "-c", "copy", "-metadata:s:v:0", "rotate=90", out});
    }
    case SampleMedia::filmRateMP4:
      // 24000/1001 is about 23.976 fps, a rate that no whole number expresses.
      return runFFmpeg(
          join({{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=24000/1001", "-t", "2"}, kSmallH264, {out}}));
    case SampleMedia::hdrHevcMP4:
      return runFFmpeg(
          join({kTestPicture,
                {"-t", "1", "-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-x265-params",
                 "log-level=error:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc", out}}));
    case SampleMedia::subtitlesMKV: {
      auto source = dependency(SampleMedia::videoWithAudioMP4);
      if (!source) return false;
      std::string english = folder.write("english.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n");
      std::string german = folder.write("german.srt", "1\n00:00:00,500 --> 00:00:01,500\nHallo\n\n");
      std::string styled =
          folder.write("styled.ass",
                       "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, Fontsize\nStyle: "
                       "Default,Arial,20\n\n"
                       "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                       "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,Hi\n");
      // Inputs are numbered in order: 0 the video, 1 to 3 the subtitles. Each is mapped
      // explicitly, since ffmpeg's own choice would keep a single subtitle stream. The numbers in
      // -c:s:0 to -c:s:2 count subtitle streams of the output, so the third one stays ASS.
      return runFFmpeg({"-i",   *source, "-i",     english, "-i",     german, "-i",     styled, "-map",
                        "0",    "-map",  "1",      "-map",  "2",      "-map", "3",      "-c:v", "copy",
                        "-c:a", "copy",  "-c:s:0", "srt",   "-c:s:1", "srt",  "-c:s:2", "ass",  out});
    }
    case SampleMedia::dubbedMKV: {
      std::string english = folder.write("dub-english.srt", "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n");
      std::string turkish = folder.write("dub-turkish.srt", "1\n00:00:00,500 --> 00:00:02,000\nMerhaba\n\n");
      // With a time base of 1/1000 the numbers are milliseconds: START=3000 is 3 s.
      std::string chapters = folder.write("dub-chapters.txt",
                                          ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\ntitle=One\n"
                                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=6000\ntitle=Two\n");
      // The order fixes the numbers used by the maps: 0 picture, 1 and 2 tones, 3 and 4 subtitles,
      // 5 chapters. The sources carry their own duration of 6 s, so no -t is needed.
      const std::vector<std::string> inputs = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6",
                                               "-f", "lavfi", "-i", "sine=frequency=440:duration=6",
                                               "-f", "lavfi", "-i", "sine=frequency=660:duration=6",
                                               "-i", english, "-i", turkish,
                                               "-i", chapters};
      const std::vector<std::string> maps = {"-map", "0:v", "-map", "1:a", "-map",          "2:a",
                                             "-map", "3:s", "-map", "4:s", "-map_chapters", "5"};
      const std::vector<std::string> languages = {"-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=tur",
                                                  "-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=tur"};
      return runFFmpeg(join({inputs, maps, languages, kSmallH264, {"-c:a", "aac", "-c:s", "srt", out}}));
    }
    case SampleMedia::coverArtMP4: {
      auto audio = dependency(SampleMedia::audioOnlyM4A);
      std::string cover = folder.file("cover.png");
      // The first run draws a single red frame as a PNG; the second copies it next to the audio
      // and marks it attached_pic, which makes it a cover and not an ordinary video track.
      return audio && runFFmpeg({"-f", "lavfi", "-i", "color=red:size=64x64", "-frames:v", "1", cover}) &&
             runFFmpeg({"-i", *audio, "-i", cover, "-map", "0", "-map", "1", "-c", "copy", "-disposition:v:0",
                        "attached_pic", out});
    }
    case SampleMedia::truncatedMP4: {
      auto source = dependency(SampleMedia::videoWithAudioMP4);
      if (!source) return false;
      // Without +faststart the index follows the media data; half of the file holds no index.
      std::string whole = readFileOrEmpty(*source);
      // An unreadable source comes back as an empty string and fails here too.
      if (whole.size() < 1000) return false;
      // sampleFileName gives the same name that `out` was built from, so the path sampleLocked
      // returns is this file. A source of 40000 bytes leaves its first 20000.
      folder.write(sampleFileName(sample), whole.substr(0, whole.size() / 2));
      return true;
    }
  }
  return false;
}

}  // namespace

// The samples share one folder, so the names must differ from each other. The extension matters
// too: ffmpeg picks the container from it.
std::string sampleFileName(SampleMedia sample) {
  switch (sample) {
    case SampleMedia::videoWithAudioMP4:
      return "video-audio.mp4";
    case SampleMedia::videoWithAudioMKV:
      return "video-audio.mkv";
    case SampleMedia::videoOnlyMP4:
      return "video-only.mp4";
    case SampleMedia::audioOnlyM4A:
      return "audio-only.m4a";
    case SampleMedia::rotatedMP4:
      return "rotated.mp4";
    case SampleMedia::filmRateMP4:
      return "film-rate.mp4";
    case SampleMedia::hdrHevcMP4:
      return "hdr-pq.mp4";
    case SampleMedia::subtitlesMKV:
      return "subtitles.mkv";
    case SampleMedia::coverArtMP4:
      return "cover-art.m4a";
    case SampleMedia::truncatedMP4:
      return "truncated.mp4";
    case SampleMedia::dubbedMKV:
      return "dubbed.mkv";
  }
  return "sample";
}

// The lock is held while ffmpeg runs. A second thread asking for the same sample waits and then
// finds it in the memo.
std::optional<std::string> sampleMedia(SampleMedia sample) {
  SampleStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  return sampleLocked(s, sample);
}

// Folders are tried in PATH order and the first executable match wins. Empty entries are skipped,
// and an unset PATH falls back to two system folders.
std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The program is looked up once per process, so later changes to PATH have no effect here. The
// fixed options come first: -nostdin keeps ffmpeg from reading the terminal, -y overwrites an
// existing file without asking.
bool runFFmpeg(const std::vector<std::string>& arguments) {
  static const std::optional<std::string> ffmpeg = findProgram("ffmpeg");
  if (!ffmpeg) return false;
  std::vector<std::string> all = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runProgram(*ffmpeg, all).exitCode == 0;
}

// The output options reduce ffprobe's answer to a bare number, such as "2.005000" and a line
// break, which stod reads as 2.005. Text that is no number makes stod throw, and the result is
// nullopt.
std::optional<double> ffprobeDuration(const std::string& path) {
  static const std::optional<std::string> ffprobe = findProgram("ffprobe");
  if (!ffprobe) return std::nullopt;
  auto result = runProgram(
      *ffprobe, {"-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", path});
  if (result.exitCode != 0) return std::nullopt;
  try {
    return std::stod(result.out);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace strevio::test
