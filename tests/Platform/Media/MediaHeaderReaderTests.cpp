// The native header reader against the media module on files made here: wherever the reader says it is
// sure, its facts are the module's, field by field; it is sure about the common files; and damaged or
// unusual ones fall back.
#include "Platform/Media/MediaHeaderReader.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Media/ISOMediaHeaderReader.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::TemporaryDirectory;

// A row of the test table. makeAll turns it into an ffmpeg command and a file, and the comparing
// test reads that file both ways. The cut and damaged copies get a Variant too, with no arguments,
// so there only the name and the false flag count.
struct Variant {
  // The extension picks ffmpeg's container, and the workers write side by side into one folder, so
  // a name must be unique and hold no slash. The prefixes "cut-" and "damaged-" are reserved: the
  // test tells the copies from the originals by them.
  std::string name;  // also the file name
  std::vector<std::string> arguments;  // ffmpeg's, before the output
  // False does not demand that the reader declines. If it is sure all the same, its facts are
  // compared like any others; the flag only decides whether declining counts as a miss.
  bool expectSure = false;             // a common file the reader must describe itself
};

// The rate is a string so that a fraction such as 24000/1001 reaches ffmpeg exactly. With a
// duration of one second, a rate of 25 gives 25 pictures and a rate of 1 gives a single one.
std::vector<std::string> videoInput(const std::string& size = "96x64", const std::string& rate = "25") {
  return {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + rate + ":duration=1"};
}
// The sine source is mono, so the aformat filter is what produces the layout asked for.
std::vector<std::string> audioInput(int rate = 48000, const std::string& layout = "stereo") {
  return {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=1",
          "-af", "aformat=channel_layouts=" + layout};
}

// A subtitle file and a chapter list for ffmpeg to read, made once.
std::string subtitleFile() {
  // The lambda runs once, on the first call, and later calls return the same path. The folder is
  // static as well, so it outlives the lambda and the file is still there when ffmpeg reads it.
  static const std::string path = [] {
    static TemporaryDirectory folder;
    const std::string file = folder.path() + "/cues.srt";
    // The one cue, from 0.1 s to 0.8 s, lies inside the one-second files.
    FileIO::writeFileAtomically(file, "1\n00:00:00,100 --> 00:00:00,800\nHello\n\n");
    return file;
  }();
  return path;
}
std::string chapterFile() {
  static const std::string path = [] {
    static TemporaryDirectory folder;
    const std::string file = folder.path() + "/chapters.txt";
    // With a time base of 1/1000 the numbers are milliseconds: the two chapters meet at 0.5 s and
    // together fill the one-second file.
    FileIO::writeFileAtomically(file, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
                                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n");
    return file;
  }();
  return path;
}

// Keeps the order of the parts, which matters: ffmpeg applies an option to the next file named on
// the command line, so the inputs must come first and the encoder's options after them.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The key goes into the file name and into commonVideo, and callers look it up with at(), which
// throws for an unknown codec. A codec added here joins the MP4 and Matroska grids by itself.
const std::map<std::string, std::vector<std::string>>& videoCodecs() {
  // HEVC is tagged hvc1 by hand because ffmpeg would otherwise write hev1 into an MP4. Its
  // log-level setting goes through -x265-params, so a variant that needs other x265 parameters has
  // to spell out the whole value again.
  static const std::map<std::string, std::vector<std::string>> codecs = {
      {"h264", {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}},
      {"hevc", {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=none", "-tag:v", "hvc1"}},
      {"vp9", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"}},
      {"av1", {"-c:v", "libaom-av1", "-cpu-used", "8", "-usage", "realtime"}},
      {"mpeg4", {"-c:v", "mpeg4"}},
  };
  return codecs;
}

// There is no entry for "none", so variants() must test for it before it calls at().
const std::map<std::string, std::vector<std::string>>& audioCodecs() {
  static const std::map<std::string, std::vector<std::string>> codecs = {
      {"aac", {"-c:a", "aac"}},   {"opus", {"-c:a", "libopus"}}, {"flac", {"-c:a", "flac"}},
      {"ac3", {"-c:a", "ac3"}},   {"mp3", {"-c:a", "libmp3lame"}},
  };
  return codecs;
}

// Decides expectSure in the grids. AV1 and MPEG-4 Part 2 are still made and compared, but the
// reader may leave them to the module.
bool commonVideo(const std::string& codec) { return codec == "h264" || codec == "hevc" || codec == "vp9"; }
// Used for the MP4 grid only; the Matroska grid has a narrower list of its own, without AC-3.
bool commonAudio(const std::string& codec) { return codec == "aac" || codec == "opus" || codec == "flac" || codec == "ac3"; }

std::vector<Variant> variants() {
  std::vector<Variant> all;
  // Lets ffmpeg use encoders and codec and container pairs it marks as experimental.
  const std::vector<std::string> strict = {"-strict", "-2"};
  // Every video codec with every audio codec (and none), the index at the end or at the front.
  for (const auto& [video, videoArgs] : videoCodecs()) {
    // Five video codecs, six audio choices and two index positions make 60 files. The loop
    // variable is a std::string, not a pointer to characters, so that == compares text and + joins
    // it.
    for (const std::string audio : {"aac", "opus", "flac", "ac3", "mp3", "none"}) {
      for (const bool front : {false, true}) {
        Variant v;
        // For example h264-aac.mp4 and h264-aac-faststart.mp4, which differ only in where the
        // index is.
        v.name = video + "-" + audio + (front ? "-faststart" : "") + ".mp4";
        v.arguments = join({videoInput(), audio == "none" ? std::vector<std::string>{} : audioInput(), videoArgs,
                            audio == "none" ? std::vector<std::string>{"-an"} : audioCodecs().at(audio), strict});
        // Without this flag ffmpeg writes the index after the media data; with it, the finished
        // index is moved in front.
        if (front) v.arguments.insert(v.arguments.end(), {"-movflags", "+faststart"});
        // Both halves must be common: h264 with aac or with none is demanded, h264 with mp3 is
        // not.
        v.expectSure = commonVideo(video) && (audio == "none" || commonAudio(audio));
        all.push_back(v);
      }
    }
  }
  // Quarter turns and flips of the display matrix.
  for (const std::string video : {"h264", "hevc", "vp9"}) {
    for (const std::string rotation : {"90", "180", "270", "-90"}) {
      all.push_back({video + "-rotate" + rotation + ".mp4",
                     join({videoInput("128x72"), videoCodecs().at(video), {"-metadata:s:v", "rotate=" + rotation}}),
                     true});
    }
  }
  // Frame rates, including film and variable ones.
  for (const std::string rate : {"24000/1001", "30000/1001", "60", "50", "12", "1"}) {
    for (const std::string video : {"h264", "hevc"}) {
      // A slash in the name would be taken for a folder, so 24000/1001 becomes 24000_1001 in the
      // name while the argument keeps the fraction.
      std::string safe = rate;
      std::replace(safe.begin(), safe.end(), '/', '_');
      // One picture a second makes a one-sample track, which the reader leaves to the module.
      all.push_back({video + "-fps" + safe + ".mp4", join({videoInput("96x64", rate), videoCodecs().at(video)}),
                     rate != "1"});
    }
  }
  // Pictures after number 10 are shifted by 0.2 s: number 10 is at 0.333 s and number 11 at 0.567
  // s, a step of 0.233 s where the others are 0.033 s. The passthrough mode keeps those times; a
  // constant-rate mode would fill the gap with repeats. The quotes keep the commas from splitting
  // the filter chain.
  all.push_back({"h264-vfr.mp4",
                 join({videoInput("96x64", "30"), {"-vf", "setpts='N/30/TB+if(gt(N,10),0.2/TB,0)'", "-fps_mode",
                                                   "passthrough"},
                       videoCodecs().at("h264")}),
                 true});
  // Pixel aspect ratios, in the container and in the stream.
  for (const std::string sar : {"4/3", "16/11", "8/9", "1/1"}) {
    for (const std::string video : {"h264", "hevc", "vp9"}) {
      std::string safe = sar;
      std::replace(safe.begin(), safe.end(), '/', '_');
      all.push_back({video + "-sar" + safe + ".mp4",
                     join({videoInput("120x90"), {"-vf", "setsar=" + sar}, videoCodecs().at(video)}), true});
    }
  }
  // Odd and large sizes.
  for (const std::string size : {"100x60", "98x66", "1920x1080", "720x576", "34x18"}) {
    all.push_back({"h264-size" + size + ".mp4", join({videoInput(size, "5"), videoCodecs().at("h264")}), true});
    all.push_back({"hevc-size" + size + ".mp4", join({videoInput(size, "5"), videoCodecs().at("hevc")}), true});
  }
  // HDR: signalled in the stream, in the container, or both.
  const std::vector<std::string> pq = {"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc",
                                       "smpte2084", "-colorspace", "bt2020nc"};
  // The same but for the transfer function: arib-std-b67 is ffmpeg's name for HLG.
  const std::vector<std::string> hlg = {"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc",
                                        "arib-std-b67", "-colorspace", "bt2020nc"};
  all.push_back({"hevc-pq.mp4", join({videoInput(), videoCodecs().at("hevc"), pq}), true});
  all.push_back({"hevc-hlg.mp4", join({videoInput(), videoCodecs().at("hevc"), hlg}), true});
  // Here the colour is given to x265 itself and not through ffmpeg's -color options, so it is the
  // encoder that writes it into the stream. The arguments are spelled out because a second
  // -x265-params would replace the first, and with it the log level.
  all.push_back({"hevc-pq-stream-only.mp4",
                 join({videoInput(),
                       {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1",
                        "-x265-params", "log-level=none:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc"}}),
                 true});
  // Only the transfer function is named, without primaries or matrix, so HDR has to be recognised
  // from that alone.
  all.push_back({"h264-pq.mp4", join({videoInput(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                                     "yuv420p10le", "-color_trc", "smpte2084"}}),
                 true});
  // The counterpart: a transfer function is signalled, but an ordinary one.
  all.push_back({"h264-bt709.mp4", join({videoInput(), videoCodecs().at("h264"), {"-color_trc", "bt709",
                                                                                    "-color_primaries", "bt709"}}),
                 true});
  all.push_back({"vp9-pq.mp4", join({videoInput(), videoCodecs().at("vp9"), pq}), true});
  all.push_back({"vp9-hlg.mp4", join({videoInput(), videoCodecs().at("vp9"), hlg}), true});
  // Audio only, several layouts and rates.
  for (const auto& [rate, layout] : std::vector<std::pair<int, std::string>>{
           {48000, "stereo"}, {44100, "mono"}, {44100, "5.1"}, {32000, "stereo"}, {22050, "stereo"}, {96000, "stereo"},
           {48000, "7.1"}}) {
    for (const std::string audio : {"aac", "flac", "opus", "ac3"}) {
      // AC-3 exists only at 48, 44.1 and 32 kHz.
      if (audio == "ac3" && (rate != 48000 && rate != 44100 && rate != 32000)) continue;
      // AC-3 ends at 5.1 channels.
      if (audio == "ac3" && layout == "7.1") continue;
      // Of the rates in this table, libopus takes only 48 kHz. After the three skips 20 files
      // remain: seven AAC, seven FLAC, two Opus and four AC-3.
      if (audio == "opus" && rate != 48000) continue;
      // Low-rate AAC is not demanded: aac-22050-stereo may be left to the module,
      // flac-22050-stereo may not.
      all.push_back({audio + "-" + std::to_string(rate) + "-" + layout + ".m4a",
                     join({audioInput(rate, layout), audioCodecs().at(audio), strict}),
                     rate >= 32000 || audio != "aac"});
    }
  }
  all.push_back({"aac-he.m4a", join({audioInput(44100), {"-c:a", "aac", "-profile:a", "aac_he"}}), false});
  all.push_back({"alac.m4a", join({audioInput(44100), {"-c:a", "alac"}}), false});
  // Several tracks, subtitles, chapters.
  all.push_back({"h264-two-audio.mp4",
                 join({videoInput(), audioInput(), audioInput(44100, "mono"),
                       {"-map", "0:v", "-map", "1:a", "-map", "2:a"}, videoCodecs().at("h264"), {"-c:a", "aac"}}),
                 true});
  all.push_back({"h264-subtitles.mp4",
                 join({videoInput(), audioInput(), {"-i", subtitleFile(), "-i", subtitleFile(), "-map", "0:v", "-map",
                                                    "1:a", "-map", "2:s", "-map", "3:s"},
                       videoCodecs().at("h264"), {"-c:a", "aac", "-c:s", "mov_text"}}),
                 true});
  all.push_back({"h264-chapters.mp4",
                 join({videoInput(), audioInput(), {"-i", chapterFile(), "-map_metadata", "2", "-map_chapters", "2"},
                       videoCodecs().at("h264"), {"-c:a", "aac"}}),
                 true});
  // With empty_moov the index at the front lists no samples; they are described piece by piece in
  // the fragments, so the reader is not required to be sure.
  all.push_back({"h264-fragmented.mp4",
                 join({videoInput(), audioInput(), videoCodecs().at("h264"), {"-c:a", "aac", "-movflags",
                                                                                "frag_keyframe+empty_moov"}}),
                 false});
  all.push_back({"hevc-fragmented.mp4",
                 join({videoInput(), videoCodecs().at("hevc"), {"-movflags", "frag_keyframe+empty_moov+default_base_moof"}}),
                 false});
  all.push_back({"h264-aac.mov", join({videoInput(), audioInput(), videoCodecs().at("h264"), {"-c:a", "aac"}}), true});
  all.push_back({"prores-pcm.mov", join({videoInput(), audioInput(), {"-c:v", "prores_ks", "-c:a", "pcm_s16le"}}),
                 false});
  all.push_back({"h264-aac.3gp", join({videoInput("176x144"), audioInput(), videoCodecs().at("h264"),
                                       {"-c:a", "aac", "-ar", "48000"}}),
                 true});
  // Matroska and WebM.
  for (const auto& [video, videoArgs] : videoCodecs()) {
    // Thirty files, without the index position, which is a choice of the MP4 family.
    for (const std::string audio : {"aac", "opus", "flac", "ac3", "mp3", "none"}) {
      Variant v;
      v.name = video + "-" + audio + ".mkv";
      v.arguments = join({videoInput(), audio == "none" ? std::vector<std::string>{} : audioInput(), videoArgs,
                          audio == "none" ? std::vector<std::string>{"-an"} : audioCodecs().at(audio)});
      // commonAudio is not used here because it would also demand AC-3, which in Matroska may be
      // left to the module.
      v.expectSure = commonVideo(video) && (audio == "none" || audio == "aac" || audio == "opus" || audio == "flac");
      all.push_back(v);
    }
  }
  all.push_back({"vp9-opus.webm", join({videoInput(), audioInput(), videoCodecs().at("vp9"), {"-c:a", "libopus"}}),
                 true});
  all.push_back({"vp8-opus.webm", join({videoInput(), audioInput(), {"-c:v", "libvpx", "-deadline", "realtime",
                                                                      "-c:a", "libopus"}}),
                 true});
  all.push_back({"av1-opus.webm", join({videoInput(), audioInput(), videoCodecs().at("av1"), {"-c:a", "libopus"}}),
                 false});
  // Written as a live stream, the file does not get its duration filled in at the end, so the
  // reader may leave it to the module.
  all.push_back({"vp9-opus-live.webm",
                 join({videoInput(), audioInput(), videoCodecs().at("vp9"), {"-c:a", "libopus", "-live", "1"}}), false});
  // ffmpeg stamps Matroska blocks in whole milliseconds. At 60 pictures a second the steps are
  // therefore 16 or 17 ms, never 16.667, which makes the rate harder to tell than in MP4. One
  // picture a second is not tried here.
  for (const std::string rate : {"24000/1001", "30000/1001", "60", "12"}) {
    std::string safe = rate;
    std::replace(safe.begin(), safe.end(), '/', '_');
    for (const std::string video : {"h264", "hevc", "vp9"}) {
      all.push_back({video + "-fps" + safe + ".mkv", join({videoInput("96x64", rate), videoCodecs().at(video)}),
                     true});
    }
  }
  // 64/45 turns a width of 120 into 170.67, one more that does not come out whole.
  for (const std::string sar : {"4/3", "16/11", "8/9", "64/45"}) {
    std::string safe = sar;
    std::replace(safe.begin(), safe.end(), '/', '_');
    for (const std::string video : {"h264", "hevc", "vp9"}) {
      all.push_back({video + "-sar" + safe + ".mkv",
                     join({videoInput("120x90"), {"-vf", "setsar=" + sar}, videoCodecs().at(video)}), true});
    }
  }
  all.push_back({"hevc-pq.mkv", join({videoInput(), videoCodecs().at("hevc"), pq}), true});
  all.push_back({"hevc-hlg.mkv", join({videoInput(), videoCodecs().at("hevc"), hlg}), true});
  all.push_back({"vp9-pq.webm", join({videoInput(), videoCodecs().at("vp9"), pq, {"-an"}}), true});
  all.push_back({"h264-pq.mkv", join({videoInput(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                                     "yuv420p10le", "-color_trc", "smpte2084"}}),
                 true});
  all.push_back({"h264-subtitles.mkv",
                 join({videoInput(), audioInput(), {"-i", subtitleFile(), "-i", subtitleFile(), "-map", "0:v", "-map",
                                                    "1:a", "-map", "2:s", "-map", "3:s"},
                       videoCodecs().at("h264"), {"-c:a", "aac", "-c:s:0", "srt", "-c:s:1", "ass"}}),
                 true});
  all.push_back({"h264-webvtt.mkv",
                 join({videoInput(), {"-i", subtitleFile(), "-map", "0:v", "-map", "1:s"}, videoCodecs().at("h264"),
                       {"-c:s", "webvtt"}}),
                 true});
  all.push_back({"h264-chapters.mkv",
                 join({videoInput(), audioInput(), {"-i", chapterFile(), "-map_metadata", "2", "-map_chapters", "2"},
                       videoCodecs().at("h264"), {"-c:a", "aac"}}),
                 true});
  // The attachment becomes a stream of its own after the picture (0) and the sound (1), hence the
  // 2 in -metadata:s:2. Matroska needs the MIME type to store it.
  all.push_back({"h264-attachment.mkv",
                 join({videoInput(), audioInput(), {"-attach", subtitleFile(), "-metadata:s:2", "mimetype=text/plain"},
                       videoCodecs().at("h264"), {"-c:a", "aac"}}),
                 true});
  all.push_back({"h264-three-audio.mkv",
                 join({videoInput(), audioInput(), audioInput(44100, "mono"), audioInput(48000, "5.1"),
                       {"-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:a"}, videoCodecs().at("h264"),
                       {"-c:a:0", "aac", "-c:a:1", "libopus", "-c:a:2", "flac"}}),
                 true});
  for (const auto& [rate, layout] : std::vector<std::pair<int, std::string>>{
           {48000, "stereo"}, {44100, "mono"}, {44100, "5.1"}, {96000, "stereo"}, {22050, "stereo"}}) {
    for (const std::string audio : {"aac", "flac", "opus"}) {
      if (audio == "opus" && rate != 48000) continue;
      all.push_back({audio + "-" + std::to_string(rate) + "-" + layout + ".mka",
                     join({audioInput(rate, layout), audioCodecs().at(audio)}), rate >= 32000 || audio != "aac"});
    }
  }
  all.push_back({"h264-aac.m4v", join({videoInput(), audioInput(), videoCodecs().at("h264"), {"-c:a", "aac"}}), true});
  return all;
}

// A variant whose file was really written. Only these reach the test, so a missing encoder can
// never show up as a miss of the reader.
struct Made {
  Variant variant;
  std::string path;
};

// The files, made in parallel; a variant whose encoder is missing here is left out.
std::vector<Made> makeAll(const std::string& folder) {
  const std::vector<Variant> all = variants();
  // One slot for each variant, sized before the threads start. A worker writes only the slot of
  // the index it drew, so no lock is needed, and the files keep the order of the table.
  std::vector<std::optional<Made>> made(all.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  // hardware_concurrency may return 0 when it doesn't know; the lower bound then still gives two
  // workers. With 16 it gives eight.
  for (unsigned w = 0; w < std::max(2u, std::thread::hardware_concurrency() / 2); ++w) {
    workers.emplace_back([&] {
      // The atomic next++ hands out each index once. A worker that draws a number past the end
      // stops.
      for (std::size_t i = next++; i < all.size(); i = next++) {
        const std::string path = folder + "/" + all[i].name;
        std::vector<std::string> arguments = all[i].arguments;
        // These go last because they belong to the output: -t caps it at one second, and -y
        // answers ffmpeg's question about overwriting, which nobody is there to answer.
        arguments.insert(arguments.end(), {"-t", "1", "-y", path});
        // On failure the slot stays empty, and that is how a variant is left out.
        if (strevio::test::runFFmpeg(arguments)) made[i] = Made{all[i], path};
      }
    });
  }
  // All workers must be done before the slots are read, and before the locals they hold by
  // reference go away.
  for (auto& worker : workers) worker.join();
  std::vector<Made> files;
  for (auto& m : made) {
    if (m) files.push_back(std::move(*m));
  }
  return files;
}

// A copy cut short, and one with bytes of its index overwritten.
void addDamagedCopies(std::vector<Made>& files, const std::string& folder) {
  // Taken before the loop because the loop appends to the same vector: copies must not be copied
  // again. Appending may also move the elements, so they are reached by index each time and no
  // reference is kept.
  const std::size_t originals = files.size();
  // Every third file is enough: 100 originals give 34 cut copies.
  for (std::size_t i = 0; i < originals; i += 3) {
    const std::string bytes = FileIO::readFile(files[i].path);
    const std::string cut = folder + "/cut-" + files[i].variant.name;
    // Keeps the first two thirds, 2000 bytes of 3000. A file with its index at the end loses the
    // end of that index; one with the index in front keeps it and loses media data.
    FileIO::writeFileAtomically(cut, std::string_view(bytes).substr(0, bytes.size() * 2 / 3));
    files.push_back({{"cut-" + files[i].variant.name, {}, false}, cut});
    std::string flipped = bytes;
    std::size_t moov = flipped.find("moov");
    // The second pattern is tried only when the first is nowhere in the file. If neither is found,
    // there is a cut copy but no damaged one.
    if (moov == std::string::npos) moov = flipped.find("\x16\x54\xAE\x6B");
    if (moov != std::string::npos) {
      // Starts 40 bytes past the match and changes every 97th byte, at most 41 of them (offsets 40
      // to 3920). XOR with a value other than zero is sure to change a byte, and the length of the
      // file stays the same.
      for (std::size_t at = moov + 40; at < flipped.size() && at < moov + 4000; at += 97) flipped[at] ^= 0x5a;
      const std::string damaged = folder + "/damaged-" + files[i].variant.name;
      FileIO::writeFileAtomically(damaged, flipped);
      files.push_back({{"damaged-" + files[i].variant.name, {}, false}, damaged});
    }
  }
}

// The facts are compared as text, so a failure prints both descriptions and the differing field
// can be seen. A field missing here is not compared at all, so a new fact of MediaTrack has to be
// added.
std::string describe(const MediaTrack& t) {
  // A missing code and a code of 0 read the same here.
  std::string text = fmt::format("kind {} code {:08x} subtype {:08x}", static_cast<int>(t.kind), t.formatCode.value_or(0),
                                 t.mediaSubtype.value_or(0));
  // A missing size leaves the words out, so having a size on one side only is a difference too.
  if (t.naturalSize) text += fmt::format(" size {}x{}", t.naturalSize->width, t.naturalSize->height);
  const auto& m = t.preferredTransform;
  // Numbers printed with a plain {} keep every digit needed to tell them apart, so the matrix and
  // frame rate must match exactly, not nearly.
  text += fmt::format(" matrix {} {} {} {} {} {} fps {} transfer {} hdr {}", m.a, m.b, m.c, m.d, m.tx, m.ty,
                      t.nominalFrameRate, t.transferFunction.value_or("-"), t.containsHDRVideo);
  if (t.audioFormat) text += fmt::format(" audio {} Hz {} ch", t.audioFormat->sampleRate, t.audioFormat->channelsPerFrame);
  return text;
}

// Everything the module reports but the per-track data rate, which the native path leaves unknown.
std::string describe(const MediaAsset& asset) {
  // The duration is compared to the microsecond; a missing one shows as a dash and matches only
  // another missing one.
  std::string text = fmt::format("{} duration {}", asset.formatName(),
                                 asset.durationSeconds() ? fmt::format("{:.6f}", *asset.durationSeconds()) : "-");
  // One line for each track, in order, so their number and sequence must agree as well.
  for (const MediaTrack& track : asset.tracks()) text += "\n  " + describe(track);
  return text;
}

TEST(MediaHeaderReader, WhereItIsSureItGivesTheModulesFactsFieldByField) {
  if (!strevio::test::findProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  TemporaryDirectory folder;
  std::vector<Made> files = makeAll(folder.path());
  // Checked before the damaged copies are added, so that they can't make up the number. It guards
  // against passing with an ffmpeg that lacks most encoders.
  ASSERT_GE(files.size(), 100u) << "too few files could be made";
  addDamagedCopies(files, folder.path());

  int sure = 0, sureOriginals = 0, originals = 0;
  std::vector<std::string> missedCommon;
  for (const Made& file : files) {
    const std::optional<MediaAsset> native = MediaHeaderReader::read(file.path);
    const bool original = !file.variant.name.starts_with("cut-") && !file.variant.name.starts_with("damaged-");
    originals += original ? 1 : 0;
    sureOriginals += original && native ? 1 : 0;
    // The module may throw on damaged files. The message is kept, because the failure counts only
    // if the reader was sure.
    std::optional<MediaAsset> module;
    std::string moduleError;
    try {
      module = MediaAsset::open(file.path);
    } catch (const std::exception& error) {
      moduleError = error.what();
    }
    // Declining is allowed for any file; it is noted only for those marked as common.
    if (!native) {
      if (file.variant.expectSure) missedCommon.push_back(file.variant.name);
      continue;
    }
    ++sure;
    // Must stop the test here, since the next line dereferences the module's result.
    ASSERT_TRUE(module) << file.variant.name << ": sure, but the module fails: " << moduleError;
    EXPECT_EQ(describe(*native), describe(*module)) << file.variant.name;
  }
  std::printf("native reader: sure about %d of %zu files (%d of the %d made whole, %d of the cut or damaged copies)\n",
              sure, files.size(), sureOriginals, originals, sure - sureOriginals);
  // The misses are collected and reported together, so one run names them all.
  EXPECT_TRUE(missedCommon.empty()) << "not sure about common files: " << fmt::format("{}", fmt::join(missedCommon, ", "));
}

TEST(MediaHeaderReader, BytesThatAreNoMediaAreNotDescribed) {
  TemporaryDirectory folder;
  // The lengths are given because the bytes contain zeros, at which a plain literal would end.
  // "ftyp" stands in a literal of its own in the third case, since its f is a hex digit and would
  // be drawn into the escape before it. In the fourth, the moov box claims nine bytes where only
  // eight are left.
  for (const std::string& bytes : {std::string(), std::string("ftyp"), std::string("\0\0\0\x08" "ftyp", 8),
                                   std::string("\0\0\0\x10" "ftypisom\0\0\0\0", 16) + std::string("\0\0\0\x09moov", 8),
                                   std::string(4096, '\0'), std::string("\x1A\x45\xDF\xA3", 4),
                                   std::string("\x1A\x45\xDF\xA3\x84webm", 9),
                                   std::string("\x1A\x45\xDF\xA3\x01\xff\xff\xff\xff\xff\xff\xff", 12)}) {
    const std::string path = folder.path() + "/x.mp4";
    FileIO::writeFileAtomically(path, bytes);
    // The byte count in the message helps to tell which of the inputs failed.
    EXPECT_FALSE(MediaHeaderReader::read(path)) << bytes.size();
  }
  // For a folder or a missing file the reader must return nothing; an exception would fail the
  // test.
  EXPECT_FALSE(MediaHeaderReader::read(folder.path()));
  EXPECT_FALSE(MediaHeaderReader::read(folder.path() + "/missing.mp4"));
}

}  // namespace
}  // namespace platform
