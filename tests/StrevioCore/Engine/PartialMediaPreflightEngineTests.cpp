/*
 * Drives the preflight engine, which looks at a local file or a remote URL and recommends direct
 * play, an ffmpeg bridge or a blocking diagnostic. The fixture's inspect() turns a file into a
 * report, and expectBridge and blockedDiagnostic judge the plan in it. Input is media made by
 * ffmpeg where available, hand-built MP4 and Matroska heads, and sparse files with holes. Sizes on
 * disk differ between file systems, so expected texts take them from the report itself. The last
 * tests feed ffmpeg's error text to the classifier.
 */
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/MediaFormatCatalog.h"
#include "TarnKit/Utilities/TarnByteFormatter.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

namespace Preflight = PartialMediaPreflightEngine;
using platform::Url;
using tarn::TarnLanguage;
using Kind = PartialMediaPlaybackPlan::Kind;

const TarnLanguage kEnglish = TarnLanguage::en;
const TarnLanguage kTurkish = TarnLanguage::tr;

// Media made with ffmpeg once per test process, by name; nullopt when ffmpeg is missing or fails.
std::optional<std::string> generatedMedia(const std::string& name) {
  // The mutex guards both the folder and the map, and stays locked while ffmpeg runs, so two
  // threads cannot make the same file at once. The folder is static so that the files outlive the
  // test that first asked for them; callers must copy a file before changing it.
  static std::mutex mutex;
  static test::TemporaryDirectory folder;
  static std::map<std::string, std::optional<std::string>> made;
  std::lock_guard<std::mutex> lock(mutex);
  // A stored nullopt counts as found, so a failed recipe is not run again for every test that
  // wants it.
  if (auto it = made.find(name); it != made.end()) return it->second;

  // Synthetic lavfi sources need no sample files: one second of picture at 25 frames per second,
  // or one second of a 440 Hz tone.
  const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "1"};
  const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1"};
  const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  // Takes the first list by value and returns the extended copy, so picture, tone and h264 stay
  // reusable across recipes.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The two MP4 recipes differ only in +faststart, which moves the moov index to the front;
  // without it ffmpeg writes the index last. Tests about arriving files rely on that trailing
  // index. Where -f appears after the codec options it names the output format explicitly instead
  // of leaving it to the extension.
  const std::map<std::string, std::vector<std::string>> recipes = {
      {"faststart.mp4", with(with(picture, h264), {"-movflags", "+faststart"})},
      {"endindex.mp4", with(picture, h264)},
      {"movie.mkv", with(picture, h264)},
      {"movie.mov", with(picture, h264)},
      {"movie.ts", with(with(picture, h264), {"-f", "mpegts"})},
      {"movie.webm", with(picture, {"-c:v", "libvpx", "-b:v", "200k"})},
      {"movie.avi", with(picture, {"-c:v", "mpeg4"})},
      {"movie.flv", with(picture, {"-c:v", "flv"})},
      {"movie.wmv", with(picture, {"-c:v", "wmv2", "-f", "asf"})},
      {"movie.mpg", with(picture, {"-c:v", "mpeg1video", "-f", "mpeg"})},
      {"song.mp3", with(tone, {"-c:a", "libmp3lame"})},
      {"song.flac", with(tone, {"-c:a", "flac"})},
      {"song.wav", with(tone, {"-c:a", "pcm_s16le"})},
      {"song.ogg", with(tone, {"-c:a", "libvorbis"})},
      {"song.m4a", with(tone, {"-c:a", "aac"})},
  };
  std::optional<std::string> result;
  // A name without a recipe ends as nullopt just like a failed run, so a test asking for it
  // through the macro skips instead of failing. Add the recipe before using a new name.
  if (auto recipe = recipes.find(name); recipe != recipes.end()) {
    const std::string out = folder.file(name);
    if (test::runFFmpeg(with(recipe->second, {"-y", out}))) result = out;
  }
  made[name] = result;
  return result;
}

// A macro because GTEST_SKIP returns from the function it stands in, which a helper could not do
// for its caller. It therefore fits only functions returning void, such as test bodies, and it
// declares two names: the variable and the same name with Optional appended.
#define MEDIA_OR_SKIP(variable, name)                                       \
  const auto variable##Optional = generatedMedia(name);                     \
  if (!variable##Optional) GTEST_SKIP() << "ffmpeg cannot make " << (name); \
  const std::string variable = *variable##Optional

class PreflightTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, std::string_view bytes) { return dir.write(name, bytes); }

  // A file of the given length whose only written bytes are the head, as a torrent client leaves it.
  std::string writeSparse(const std::string& name, int64_t length, std::string_view head) {
    // ftruncate sets the length without writing data, so a file system with sparse files leaves a
    // hole that reads as zeroes and takes no blocks. The head is then written at offset 0 without
    // changing the length, provided it is no longer than the file.
    const std::string path = dir.file(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, length), 0);
    EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    ::close(fd);
    return path;
  }

  // Gives the same bytes another name, so that a test can show what the name alone changes.
  std::string copyOf(const std::string& source, const std::string& name) {
    return write(name, test::readFileOrEmpty(source));
  }

  // Uses the present time as now, so a file a test has just written counts as recently modified.
  // The test of the time window calls inspectLocalFile itself to choose now.
  static PartialMediaPreflightReport inspect(const std::string& path, bool hasFFmpeg = true,
                                             TarnLanguage language = kEnglish) {
    return Preflight::inspectLocalFile(Url::fileURL(path), hasFFmpeg, platform::Date::now(), language);
  }

  // GoogleTest builds a new fixture object for each test, so files written by one test are not
  // seen by another.
  test::ScopedHome home;
  test::TemporaryDirectory dir;
};

// Compares the whole plan, so the kind and the reason must both match; on failure the actual plan
// is printed as JSON.
void expectBridge(const PartialMediaPreflightReport& report, PartialMediaBridgeReason reason) {
  EXPECT_EQ(report.recommendedPlan, PartialMediaPlaybackPlan::liveStreamBridge(reason))
      << report.recommendedPlan.toJson().dump();
}

// Hands back a reference to the plan's diagnostic, so the report has to stay alive while it is
// used: keep it in a variable, or read the field within the same expression, as the calls below
// do. For a plan that is not blocked it records a failure and returns a blank static diagnostic,
// so that the caller's next checks fail instead of dereferencing null.
const PartialMediaDiagnostic& blockedDiagnostic(const PartialMediaPreflightReport& report) {
  static const PartialMediaDiagnostic none{
      PartialMediaDiagnosticCode::bridgeStartupFailed, "", "", "", "", false, false};
  const PartialMediaDiagnostic* diagnostic = report.recommendedPlan.diagnostic();
  EXPECT_NE(diagnostic, nullptr) << report.recommendedPlan.toJson().dump();
  return diagnostic ? *diagnostic : none;
}

// --- File names.

TEST(PartialMediaPreflightEngine, UnwrapsDownloadNames) {
  struct Row {
    const char* path;
    UnwrappedFilename expected;
  };
  // The last extension is lowercased and, if it is a known wrapper, taken off; the extension
  // beneath it then becomes the underlying one. "Movie.MKV.PART" gives part and mkv, while
  // "movie.part" has nothing beneath. A name that is just ".part" counts as having no extension,
  // and "archive.tar.GZ" yields gz, not tar.
  const Row rows[] = {
      {"/d/Movie.MKV.PART", {true, "part", "mkv"}},
      {"/d/movie.part", {true, "part", std::nullopt}},
      {"/d/clip.mp4.crdownload", {true, "crdownload", "mp4"}},
      {"/d/Show.S01E01.mkv.!qB", {true, "!qb", "mkv"}},
      {"/d/a.avi.!ut", {true, "!ut", "avi"}},
      {"/d/a.flac.bc!", {true, "bc!", "flac"}},
      {"/d/song.flac", {false, std::nullopt, "flac"}},
      {"/d/README", {false, std::nullopt, std::nullopt}},
      {"/d/.part", {false, std::nullopt, std::nullopt}},
      {"/d/archive.tar.GZ", {false, std::nullopt, "gz"}},
  };
  for (const Row& row : rows) {
    const Url url = Url::fileURL(row.path);
    EXPECT_EQ(Preflight::unwrapFilename(url), row.expected) << row.path;
    EXPECT_EQ(Preflight::isIncompleteWrapperURL(url), row.expected.isIncompleteExtension) << row.path;
  }
  // For a remote URL the name comes from the path, so the query after it does not end up in the
  // extension.
  EXPECT_EQ(Preflight::unwrapFilename(*Url::parse("https://cdn.example/v/Movie.mkv.part?token=1")),
            (UnwrappedFilename{true, "part", "mkv"}));
}

TEST(PartialMediaPreflightEngine, WrapperSetIsTheCatalogsSet) {
  const auto& wrappers = Preflight::incompleteWrapperExtensions();
  // Compares addresses: both names must refer to the same set object, so the two cannot drift
  // apart as equal copies could.
  EXPECT_EQ(&wrappers, &MediaFormatCatalog::incompleteDownloadExtensions());
  // The entries are lowercase, which is why names have to be lowercased before the lookup: "!qB"
  // is found as "!qb".
  EXPECT_EQ(wrappers,
            (std::set<std::string, std::less<>>{"part", "!qb", "!ut", "!bt", "crdownload", "download", "incomplete",
                                                "partial", "bc!", "tmp", "downloading", "opdownload"}));
}

TEST(PartialMediaPreflightEngine, AudioFileTest) {
  using C = DetectedMediaContainer;
  struct Row {
    const char* path;
    std::optional<DetectedMediaContainer> container;
    bool expected;
  };
  // A recognised container outweighs the name: x.bin holding OGG is audio, and song.wav holding
  // AVI is not. The name decides when the container is unknown, zero-filled or absent, looking
  // beneath a wrapper as in song.flac.part. MP4 and Matroska can hold video too, so voice.m4a and
  // music.mka are not counted as audio once those containers are seen, though voice.m4a is when
  // its content is unknown.
  const Row rows[] = {
      {"/m/song.flac.part", C::unknown, true},
      {"/m/song.flac.part", std::nullopt, true},
      {"/m/tone.MP3", C::zeroFilledHead, true},
      {"/m/voice.m4a", C::mp4, false},
      {"/m/voice.m4a", C::unknown, true},
      {"/m/music.mka", C::matroska, false},
      {"/m/x.bin", C::ogg, true},
      {"/m/x.bin", C::mp3, true},
      {"/m/x.bin", C::flac, true},
      {"/m/x.bin", C::wav, true},
      {"/m/movie.mkv", C::unknown, false},
      {"/m/noextension", std::nullopt, false},
      {"/m/movie.mp4", C::mpegTS, false},
      {"/m/song.wav", C::avi, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Preflight::isLikelyAudioFile(Url::fileURL(row.path), row.container), row.expected)
        << row.path << " " << (row.container ? row.container->rawValue() : "none");
  }
}

// --- Local inspection.

TEST_F(PreflightTest, MissingFileIsNotFound) {
  const std::string path = dir.file("gone.mkv");
  // The code, details and flags must not depend on the language; the title, cause and remedy do.
  for (TarnLanguage language : {kEnglish, kTurkish}) {
    const auto report = inspect(path, true, language);
    EXPECT_FALSE(report.fileExists);
    EXPECT_EQ(report.logicalSizeBytes, 0);
    EXPECT_EQ(report.allocatedSizeBytes, 0);
    EXPECT_EQ(report.detectedContainer, DetectedMediaContainer::unknown);
    EXPECT_FALSE(report.estimatedDownloadedFraction);
    EXPECT_FALSE(report.mp4Structure);
    EXPECT_FALSE(report.isLikelyIncompleteOrGrowing);
    const PartialMediaDiagnostic& d = blockedDiagnostic(report);
    EXPECT_EQ(d.code, PartialMediaDiagnosticCode::fileNotFound);
    // The details carry the path and the system's error number, so ENOENT here shows that the real
    // cause of the failed lookup is passed on.
    EXPECT_EQ(d.technicalDetails, fmt::format("path={} errno={}", path, ENOENT));
    EXPECT_TRUE(d.canRetryWhenMoreDataArrives);
    EXPECT_FALSE(d.requiresFFmpegInstall);
    if (language == kEnglish) {
      EXPECT_EQ(d.title, "Media file not found");
      EXPECT_EQ(d.measuredCause, "The file 'gone.mkv' no longer exists or cannot be read at its saved location.");
      EXPECT_EQ(d.remediation,
                "Verify the torrent/download folder is still mounted, or check if the downloader renamed the finished "
                "file.");
      EXPECT_EQ(d.summaryMessage(), "Media file not found\n" + d.measuredCause);
    } else {
      EXPECT_EQ(d.title, "Medya dosyası bulunamadı");
      EXPECT_EQ(d.measuredCause, "'gone.mkv' dosyası kayıtlı konumunda bulunamadı veya okunamıyor.");
      EXPECT_EQ(d.remediation,
                "Torrent/indirme klasörünün bağlı olduğunu veya indirme tamamlandıysa dosya adının değişip "
                "değişmediğini kontrol edin.");
    }
  }

  // The name is examined even when there is no file: the .part ending marks a download in
  // progress, whereas the plain gone.mkv above was not considered incomplete.
  const auto wrapped = inspect(dir.file("gone.mkv.part"));
  EXPECT_TRUE(wrapped.isLikelyIncompleteOrGrowing);
  EXPECT_TRUE(wrapped.isIncompleteExtension);
  EXPECT_EQ(wrapped.wrapperExtension, "part");
  EXPECT_EQ(wrapped.underlyingExtension, "mkv");
}

TEST_F(PreflightTest, PathIsStandardizedAndBrokenLinksAreNotFound) {
  write("sub/clip.mp4", "");
  // The dot segments are resolved before the path is used, so sub/../sub/./clip.mp4 is reported as
  // sub/clip.mp4. The empty file serves here because its diagnostic prints the path.
  const auto report = inspect(dir.path() + "/sub/../sub/./clip.mp4");
  EXPECT_TRUE(report.fileExists);
  EXPECT_EQ(blockedDiagnostic(report).technicalDetails,
            fmt::format("path={}/sub/clip.mp4 logicalSize=0 allocatedBytes=0", dir.path()));

  // The link itself exists but its target does not. The lookup follows links, so this must read as
  // a missing file and not as a tiny existing one.
  ASSERT_EQ(::symlink(dir.file("nowhere.mp4").c_str(), dir.file("link.mp4").c_str()), 0);
  const auto broken = inspect(dir.file("link.mp4"));
  EXPECT_FALSE(broken.fileExists);
  EXPECT_EQ(blockedDiagnostic(broken).code, PartialMediaDiagnosticCode::fileNotFound);
}

TEST_F(PreflightTest, EmptyFileWaitsForBytes) {
  const std::string path = write("fresh.mp4", "");
  for (TarnLanguage language : {kEnglish, kTurkish}) {
    // Without ffmpeg the verdict is still emptyFile and not ffmpegRequired, as installing ffmpeg
    // would not help a file that has no bytes.
    const auto report = inspect(path, false, language);
    EXPECT_TRUE(report.fileExists);
    EXPECT_EQ(report.logicalSizeBytes, 0);
    EXPECT_FALSE(report.isSparseAllocated);
    // Zero, not absent: for an empty file the fraction is known. The container is likewise
    // reported as zero-filled instead of unknown, which groups it with files whose start has not
    // arrived.
    EXPECT_EQ(report.estimatedDownloadedFraction, 0.0);
    EXPECT_EQ(report.detectedContainer, DetectedMediaContainer::zeroFilledHead);
    EXPECT_FALSE(report.mp4Structure);
    EXPECT_TRUE(report.isLikelyIncompleteOrGrowing);
    EXPECT_TRUE(report.isRecentlyModified);
    const PartialMediaDiagnostic& d = blockedDiagnostic(report);
    EXPECT_EQ(d.code, PartialMediaDiagnosticCode::emptyFile);
    EXPECT_EQ(d.technicalDetails,
              fmt::format("path={} logicalSize=0 allocatedBytes={}", path, report.allocatedSizeBytes));
    EXPECT_TRUE(d.canRetryWhenMoreDataArrives);
    EXPECT_FALSE(d.requiresFFmpegInstall);
    if (language == kEnglish) {
      EXPECT_EQ(d.title, "Download hasn't written media bytes yet (0 B)");
      EXPECT_EQ(d.measuredCause,
                "'fresh.mp4' is currently 0 bytes on disk — the download or torrent has just started.");
      EXPECT_EQ(d.remediation,
                "Wait a few seconds for the first pieces to download (enable Sequential Download in your torrent "
                "client), then click Retry.");
    } else {
      EXPECT_EQ(d.title, "Dosyaya henüz medya verisi yazılmamış (0 B)");
      EXPECT_EQ(d.measuredCause,
                "'fresh.mp4' şu an diskte 0 bayt — indirme veya torrent henüz ilk parçaları indirmedi.");
      EXPECT_EQ(d.remediation,
                "İlk parçaların inmesi için birkaç saniye bekleyin (torrent istemcisinde Sıralı İndirmeyi açın), "
                "ardından Yeniden Dene'ye tıklayın.");
    }
  }
}

TEST_F(PreflightTest, ZeroHeadIsBlockedWithOrWithoutFFmpeg) {
  // All 8192 bytes are really written, so the file has no hole and is not sparse; its content
  // alone gives it away. The message shows the size as 8.2 KB because the formatter counts 1000
  // bytes to a KB, and the percentage reads ~0%.
  const std::string path = write("clip.mp4", std::string(8192, '\0'));
  // The verdict must be the same for both values, which means the zero head is checked before the
  // need for ffmpeg.
  for (bool hasFFmpeg : {true, false}) {
    for (TarnLanguage language : {kEnglish, kTurkish}) {
      const auto report = inspect(path, hasFFmpeg, language);
      EXPECT_EQ(report.detectedContainer, DetectedMediaContainer::zeroFilledHead);
      EXPECT_FALSE(report.isSparseAllocated);
      EXPECT_TRUE(report.isLikelyIncompleteOrGrowing);
      const PartialMediaDiagnostic& d = blockedDiagnostic(report);
      EXPECT_EQ(d.code, PartialMediaDiagnosticCode::zeroFilledHeader);
      EXPECT_EQ(d.technicalDetails, fmt::format("logicalSize=8192 allocatedBytes={} sparse=false headAllZero=true",
                                                report.allocatedSizeBytes));
      const std::string allocated = tarn::TarnByteFormatter::format(report.allocatedSizeBytes);
      if (language == kEnglish) {
        EXPECT_EQ(d.title, "First pieces of torrent file not downloaded yet");
        EXPECT_EQ(d.measuredCause,
                  "The first 4 KB of 'clip.mp4' are all zeroes (allocated on disk: " + allocated +
                      " / 8.2 KB, ~0%). No media player can parse the container until piece 0 arrives.");
        EXPECT_EQ(d.remediation,
                  "Enable 'Sequential Download' and 'Download first and last pieces first' in your torrent client "
                  "(Delphane / qBittorrent), wait a few seconds, and click Retry.");
      } else {
        EXPECT_EQ(d.title, "Dosyanın başlangıç parçaları henüz inmemiş");
        EXPECT_EQ(d.measuredCause, "'clip.mp4' dosyasının ilk 4 KB'ı tamamen sıfır (diskte inen: " + allocated +
                                       " / 8.2 KB, ~0%). İlk parça inmeden hiçbir oynatıcı video başlığını okuyamaz.");
        EXPECT_EQ(d.remediation,
                  "Torrent istemcisinde (Delphane / qBittorrent) 'Sıralı İndirme' ve 'İlk ve son parçayı "
                  "önceliklendir' seçeneklerini açıp birkaç saniye sonra Yeniden Dene'ye tıklayın.");
      }
    }
  }
}

TEST_F(PreflightTest, SparseFileWithZeroHeadShowsItsAllocation) {
  // Only a piece in the middle has arrived.
  const std::string path = dir.file("torrent.mkv");
  // The empty head leaves the start as a hole, which reads as zeroes. The piece written below
  // covers bytes 2,000,000 to 2,199,999, so the file has allocated blocks but its first 4 KB are
  // still blank.
  writeSparse("torrent.mkv", 4'000'000, "");
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    const std::string piece(200'000, 'x');
    ASSERT_EQ(::pwrite(fd, piece.data(), piece.size(), 2'000'000), static_cast<ssize_t>(piece.size()));
    ::close(fd);
  }
  const auto report = inspect(path);
  ASSERT_TRUE(report.isSparseAllocated);
  // Needed before the expected text dereferences the fraction. With just the 200,000 bytes of the
  // piece allocated it would be 0.05, shown as ~5%; the real figure follows the file system's
  // block size.
  ASSERT_TRUE(report.estimatedDownloadedFraction);
  const PartialMediaDiagnostic& d = blockedDiagnostic(report);
  EXPECT_EQ(d.code, PartialMediaDiagnosticCode::zeroFilledHeader);
  EXPECT_EQ(d.measuredCause, "The first 4 KB of 'torrent.mkv' are all zeroes (allocated on disk: " +
                                 tarn::TarnByteFormatter::format(report.allocatedSizeBytes) + " / 4.0 MB, ~" +
                                 fmt::sprintf("%.0f%%", *report.estimatedDownloadedFraction * 100) +
                                 "). No media player can parse the container until piece 0 arrives.");
  EXPECT_EQ(d.technicalDetails, fmt::format("logicalSize=4000000 allocatedBytes={} sparse=true headAllZero=true",
                                            report.allocatedSizeBytes));
}

TEST_F(PreflightTest, SparseAllocationFollowsTheStatus) {
  struct Row {
    const char* name;
    int64_t length;
    std::size_t written;
    bool expectedSparse;
  };
  // The last two rows fix the lower size limit: at 262,143 bytes a file is not called sparse even
  // with a single byte written, while at 262,144 bytes with 4096 written it is. A file half filled
  // still counts as sparse and a full one does not.
  const Row rows[] = {
      {"tenth.bin", 1'000'000, 100'352, true},   {"half.bin", 1'000'000, 500'000, true},
      {"full.bin", 1'000'000, 1'000'000, false}, {"small.bin", 262'143, 1, false},
      {"edge.bin", 262'144, 4096, true},
  };
  for (const Row& row : rows) {
    const std::string path = writeSparse(row.name, row.length, std::string(row.written, 'd'));
    // The expected allocation is measured, because file systems round up to whole blocks. With 4
    // KiB blocks, 100,352 written bytes take 25 blocks or 102,400 bytes, which makes the fraction
    // of a 1,000,000-byte file 0.1024.
    const platform::FileStatus status = platform::FileIO::status(path);
    const int64_t allocated = status.allocatedBlocks512 * 512;
    const auto report = inspect(path);
    EXPECT_EQ(report.logicalSizeBytes, row.length) << row.name;
    EXPECT_EQ(report.allocatedSizeBytes, allocated) << row.name;
    EXPECT_EQ(report.isSparseAllocated, row.expectedSparse) << row.name << " allocated " << allocated;
    if (report.isSparseAllocated) {
      ASSERT_TRUE(report.estimatedDownloadedFraction) << row.name;
      // The estimate is capped at 0.99, so a file still called sparse does not read as fully
      // downloaded.
      EXPECT_DOUBLE_EQ(*report.estimatedDownloadedFraction,
                       std::min(0.99, static_cast<double>(allocated) / static_cast<double>(row.length)));
    } else {
      EXPECT_FALSE(report.estimatedDownloadedFraction) << row.name;
    }
  }
}

TEST_F(PreflightTest, SparseMatroskaGoesThroughTheBridge) {
  MEDIA_OR_SKIP(mkv, "movie.mkv");
  const std::string whole = test::readFileOrEmpty(mkv);
  // The first 64 KiB of a real Matroska file are enough to identify the container, and the rest up
  // to 8,000,000 bytes is a hole. If the generated file is shorter, substr gives all of it.
  const std::string path = writeSparse("movie.mkv", 8'000'000, std::string_view(whole).substr(0, 65536));
  const auto report = inspect(path, true);
  EXPECT_TRUE(report.isSparseAllocated);
  EXPECT_FALSE(report.isIncompleteExtension);
  EXPECT_EQ(report.underlyingExtension, "mkv");
  EXPECT_EQ(report.detectedContainer, DetectedMediaContainer::matroska);
  EXPECT_TRUE(report.isLikelyIncompleteOrGrowing);
  // Matroska needs the bridge even when complete, but the sparse allocation takes precedence as
  // the reason.
  expectBridge(report, PartialMediaBridgeReason::sparsePreallocatedFile);

  const auto withoutFFmpeg = inspect(path, false);
  const PartialMediaDiagnostic& d = blockedDiagnostic(withoutFFmpeg);
  EXPECT_EQ(d.code, PartialMediaDiagnosticCode::ffmpegRequired);
  // The label is MKV without a dot because it comes from the recognised container; a label taken
  // from the file name has one, as the test of unknown content shows.
  EXPECT_EQ(d.technicalDetails, "container=MKV source=" + path + " ffmpeg=missing");
  EXPECT_EQ(d.title, "ffmpeg is needed for MKV & incomplete torrent files");
}

TEST_F(PreflightTest, FinishedMP4PlaysDirectlyWithTheIndexAtEitherEnd) {
  MEDIA_OR_SKIP(front, "faststart.mp4");
  MEDIA_OR_SKIP(back, "endindex.mp4");
  // Both positions of the index must lead to direct play whether or not ffmpeg is present, since a
  // finished MP4 does not need the bridge.
  for (bool hasFFmpeg : {true, false}) {
    const auto atHead = inspect(front, hasFFmpeg);
    EXPECT_EQ(atHead.detectedContainer, DetectedMediaContainer::mp4);
    ASSERT_TRUE(atHead.mp4Structure);
    EXPECT_TRUE(atHead.mp4Structure->hasFtyp);
    EXPECT_TRUE(atHead.mp4Structure->hasMoov);
    EXPECT_TRUE(atHead.mp4Structure->moovAtHead);
    EXPECT_TRUE(atHead.mp4Structure->hasMdat);
    EXPECT_FALSE(atHead.mp4Structure->hasTruncatedTopLevelBox);
    EXPECT_EQ(atHead.mp4Structure->discoveredBoxes.front(), "ftyp");
    EXPECT_FALSE(atHead.isLikelyIncompleteOrGrowing);
    EXPECT_FALSE(atHead.isSparseAllocated);
    EXPECT_EQ(atHead.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());

    const auto atEnd = inspect(back, hasFFmpeg);
    ASSERT_TRUE(atEnd.mp4Structure);
    EXPECT_TRUE(atEnd.mp4Structure->hasMoov);
    // The index was found by walking past the media data, so having it and having it at the head
    // are separate facts; a file with a trailing index is still complete.
    EXPECT_FALSE(atEnd.mp4Structure->moovAtHead);
    EXPECT_EQ(atEnd.mp4Structure->discoveredBoxes.back(), "moov");
    EXPECT_EQ(atEnd.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());
  }
}

TEST_F(PreflightTest, MP4CutBeforeItsIndexIsBlockedEvenWithFFmpeg) {
  MEDIA_OR_SKIP(back, "endindex.mp4");
  const std::string whole = test::readFileOrEmpty(back);
  // Half the file ends inside the media data. The mdat header still declares its full size, so the
  // box reaches past the end of the file and counts as truncated, and the moov box behind it has
  // not been reached.
  const std::string path = write("cut.mp4", whole.substr(0, whole.size() / 2));
  for (TarnLanguage language : {kEnglish, kTurkish}) {
    // ffmpeg is reported as present here and the file is blocked all the same: the missing index
    // is checked before the bridge is considered.
    const auto report = inspect(path, true, language);
    ASSERT_TRUE(report.mp4Structure);
    const MP4StructureProbe& probe = *report.mp4Structure;
    EXPECT_TRUE(probe.hasTruncatedTopLevelBox);
    EXPECT_FALSE(probe.hasMoov);
    EXPECT_EQ(probe.discoveredBoxes.back(), "mdat");
    EXPECT_TRUE(report.isLikelyIncompleteOrGrowing);
    const PartialMediaDiagnostic& d = blockedDiagnostic(report);
    EXPECT_EQ(d.code, PartialMediaDiagnosticCode::moovAtomMissing);
    // Joins the box names with commas and no leading one, as the details print them: ftyp, free
    // and mdat become "ftyp,free,mdat".
    std::string boxes;
    for (const std::string& box : probe.discoveredBoxes) boxes += (boxes.empty() ? "" : ",") + box;
    EXPECT_EQ(d.technicalDetails, fmt::format("boxes=[{}] truncated=true logicalSize={} allocatedBytes={}", boxes,
                                              report.logicalSizeBytes, report.allocatedSizeBytes));
    const std::string allocated = tarn::TarnByteFormatter::format(report.allocatedSizeBytes);
    if (language == kEnglish) {
      EXPECT_EQ(d.title, "Incomplete MP4 is missing its index header (moov atom)");
      EXPECT_EQ(d.measuredCause,
                "'cut.mp4' stores its timeline index ('moov' atom) at the end of the file, which "
                "hasn't been downloaded yet (" +
                    allocated + " on disk).");
      EXPECT_EQ(d.remediation,
                "In your torrent client, enable 'Download first and last pieces first' + 'Sequential Download'. Once "
                "the final piece arrives, click Retry to stream immediately.");
    } else {
      EXPECT_EQ(d.title, "Yarım MP4 dosyasının indeks başlığı (moov) henüz inmemiş");
      EXPECT_EQ(d.measuredCause,
                "'cut.mp4' dosyasının zaman çizelgesi indeksi ('moov' atomu) dosyanın en sonunda yer "
                "alıyor ve henüz inmemiş (diskte " +
                    allocated + ").");
      EXPECT_EQ(d.remediation,
                "Torrent istemcisinde 'İlk ve son parçayı önceliklendir' + 'Sıralı İndirme' açın. Son parça iner inmez "
                "Yeniden Dene'ye tıklayarak hemen oynatabilirsiniz.");
    }
  }
}

// Builds an MP4 box: four bytes of size with the highest first, the four-letter type, then the
// body. The size is written as given and not worked out from the body, so a test can declare more
// than it supplies. A whole box needs 8 plus the body length; 100,000 is written as 00 01 86 A0.
std::string box(std::string_view type, uint32_t size, std::string_view body = {}) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((size >> shift) & 0xFF));
  out += type;
  out += body;
  return out;
}

// The explicit length of 8 keeps the four zero bytes, at which a plain literal would end; with the
// 8-byte header that makes the declared 16. This constant must stay above kSmallMP4, which is
// built from it, because globals in one source file are initialised in order.
const std::string kFtyp = box("ftyp", 16, std::string_view("isom\0\0\0\0", 8));
// A complete file with its index before the media data.
const std::string kSmallMP4 = kFtyp + box("moov", 8) + box("mdat", 24, std::string(16, 'v'));
// Just enough of a Matroska start to be recognised: the EBML signature, an element holding the
// name matroska, and filler. At 67 bytes it is far below the size at which a file can count as
// sparse, so it does not bring in that reason.
const std::string kMatroskaHead = "\x1A\x45\xDF\xA3" + std::string("\x42\x82\x88matroska") + std::string(52, 'm');

TEST_F(PreflightTest, MP4WithoutIndexIsBlockedOnlyWhenPartial) {
  // ftyp, then media data declared larger than what has arrived.
  const std::string cut = kFtyp + box("mdat", 100'000, std::string(1000, 'v'));
  const auto truncated = inspect(write("clip.mp4", cut), true);
  ASSERT_TRUE(truncated.mp4Structure);
  EXPECT_EQ(truncated.mp4Structure->discoveredBoxes, (std::vector<std::string>{"ftyp", "mdat"}));
  EXPECT_EQ(blockedDiagnostic(truncated).technicalDetails,
            fmt::format("boxes=[ftyp,mdat] truncated=true logicalSize={} allocatedBytes={}", cut.size(),
                        truncated.allocatedSizeBytes));

  // ftyp and mdat without moov, but nothing says the file is still arriving.
  const std::string whole = kFtyp + box("mdat", 1008, std::string(1000, 'v'));
  const auto complete = inspect(write("whole.mp4", whole), true);
  EXPECT_FALSE(complete.isLikelyIncompleteOrGrowing);
  EXPECT_EQ(complete.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());
  expectBridge(inspect(write("whole.mkv", whole), true), PartialMediaBridgeReason::nonNativeLocalContainer);

  const auto wrapped = inspect(write("whole.mp4.part", whole), true);
  EXPECT_TRUE(wrapped.isLikelyIncompleteOrGrowing);
  EXPECT_EQ(blockedDiagnostic(wrapped).code, PartialMediaDiagnosticCode::moovAtomMissing);
}

TEST_F(PreflightTest, MP4CutInsideItsTrailingIndexIsStillGrowing) {
  MEDIA_OR_SKIP(back, "endindex.mp4");
  const std::string whole = test::readFileOrEmpty(back);
  // Dropping the last 100 bytes cuts into the moov box at the end, whose header is still there.
  const std::string path = write("growing.mp4", whole.substr(0, whole.size() - 100));
  const auto report = inspect(path, true);
  ASSERT_TRUE(report.mp4Structure);
  // The index counts as present once its header has been seen, even if its body is cut. That is
  // what moves the verdict from blocked to bridged, with the truncated box still marking the file
  // as growing.
  EXPECT_TRUE(report.mp4Structure->hasMoov);
  EXPECT_TRUE(report.mp4Structure->hasTruncatedTopLevelBox);
  EXPECT_EQ(report.mp4Structure->discoveredBoxes.back(), "moov");
  EXPECT_TRUE(report.isLikelyIncompleteOrGrowing);
  expectBridge(report, PartialMediaBridgeReason::activelyGrowingFile);
  // MP4 would play directly when finished; while it is growing it needs the bridge, so without
  // ffmpeg the plan turns into a block.
  EXPECT_EQ(blockedDiagnostic(inspect(path, false)).technicalDetails,
            "container=MP4 source=" + path + " ffmpeg=missing");
}

TEST_F(PreflightTest, ContainersArePlannedByWhatTheyAre) {
  using C = DetectedMediaContainer;
  struct Row {
    const char* name;
    DetectedMediaContainer container;
    std::optional<PartialMediaBridgeReason> reason;  // none: plays directly
    const char* labelWithoutFFmpeg;
    bool audio;
  };
  const auto bridge = PartialMediaBridgeReason::nonNativeLocalContainer;
  // Direct play covers MPEG-TS, MOV, MP3, FLAC, WAV and MP4; the others need the bridge. The label
  // column matters for bridged rows only, as these turn into a block naming the container when
  // ffmpeg is missing. song.m4a is recognised as MP4 and so is not counted as audio.
  const Row rows[] = {
      {"movie.mkv", C::matroska, bridge, "MKV", false}, {"movie.webm", C::webm, bridge, "WebM", false},
      {"movie.avi", C::avi, bridge, "AVI", false},      {"movie.flv", C::flv, bridge, "FLV", false},
      {"movie.wmv", C::asf, bridge, "WMV/ASF", false},  {"movie.mpg", C::mpegPS, bridge, "MPEG", false},
      {"song.ogg", C::ogg, bridge, "OGG", true},        {"movie.ts", C::mpegTS, std::nullopt, "", false},
      {"movie.mov", C::mov, std::nullopt, "", false},   {"song.mp3", C::mp3, std::nullopt, "", true},
      {"song.flac", C::flac, std::nullopt, "", true},   {"song.wav", C::wav, std::nullopt, "", true},
      {"song.m4a", C::mp4, std::nullopt, "", false},
  };
  int made = 0;
  for (const Row& row : rows) {
    const auto source = generatedMedia(row.name);
    // An ffmpeg build may lack a single encoder, so a missing file drops its row and the test is
    // skipped only when no row could be made.
    if (!source) continue;
    ++made;
    const auto report = inspect(*source, true);
    EXPECT_EQ(report.detectedContainer, row.container) << row.name;
    EXPECT_FALSE(report.isLikelyIncompleteOrGrowing) << row.name;
    EXPECT_EQ(Preflight::isLikelyAudioFile(report.url, report.detectedContainer), row.audio) << row.name;
    if (row.reason) {
      expectBridge(report, *row.reason);
      const auto withoutFFmpeg = inspect(*source, false);
      const PartialMediaDiagnostic& d = blockedDiagnostic(withoutFFmpeg);
      EXPECT_EQ(d.code, PartialMediaDiagnosticCode::ffmpegRequired) << row.name;
      EXPECT_EQ(d.technicalDetails,
                fmt::format("container={} source={} ffmpeg=missing", row.labelWithoutFFmpeg, *source))
          << row.name;
    } else {
      EXPECT_EQ(report.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect()) << row.name;
      EXPECT_EQ(inspect(*source, false).recommendedPlan, PartialMediaPlaybackPlan::nativeDirect()) << row.name;
    }
    // The box structure is examined for MP4 and MOV, which share the box layout, and stays absent
    // for the rest.
    EXPECT_EQ(report.mp4Structure.has_value(), row.container == C::mp4 || row.container == C::mov) << row.name;
  }
  if (made == 0) GTEST_SKIP() << "ffmpeg made no media";
}

TEST_F(PreflightTest, EveryWrapperExtensionGoesThroughTheBridge) {
  // Some names are in mixed or upper case to show that the match ignores case: !qB is reported as
  // !qb and OPDOWNLOAD in lowercase.
  const std::string names[] = {"part",       "!qB",     "!ut", "!bt", "crdownload",  "download",
                               "incomplete", "partial", "bc!", "tmp", "downloading", "OPDOWNLOAD"};
  for (const std::string& wrapper : names) {
    const std::string path = write("movie.mkv." + wrapper, kMatroskaHead);
    const auto report = inspect(path, true);
    EXPECT_TRUE(report.isIncompleteExtension) << wrapper;
    EXPECT_EQ(report.wrapperExtension, platform::UnicodeText::lowercased(wrapper));
    EXPECT_EQ(report.underlyingExtension, "mkv") << wrapper;
    EXPECT_EQ(report.detectedContainer, DetectedMediaContainer::matroska) << wrapper;
    EXPECT_TRUE(report.isLikelyIncompleteOrGrowing) << wrapper;
    expectBridge(report, PartialMediaBridgeReason::incompleteDownloadExtension);
    // The label names the content beneath the wrapper, not the wrapper itself.
    EXPECT_EQ(report.effectiveContainerLabel(), "MKV");
    EXPECT_EQ(blockedDiagnostic(inspect(path, false)).technicalDetails,
              "container=MKV source=" + path + " ffmpeg=missing")
        << wrapper;
  }
}

TEST_F(PreflightTest, FinishedDownloadUnderAWrapperNameStillUsesTheBridge) {
  MEDIA_OR_SKIP(mkv, "movie.mkv");
  // The copy is complete and not sparse, so the wrapper name alone gives the reason; under its
  // plain name the same content needs the bridge merely for its container.
  const auto report = inspect(copyOf(mkv, "movie.mkv.crdownload"), true);
  EXPECT_FALSE(report.isSparseAllocated);
  expectBridge(report, PartialMediaBridgeReason::incompleteDownloadExtension);
  expectBridge(inspect(copyOf(mkv, "movie.mkv"), true), PartialMediaBridgeReason::nonNativeLocalContainer);
}

TEST_F(PreflightTest, UnknownContentIsJudgedByItsName) {
  // Two thousand question marks match no known signature and are not zeroes, so the content is
  // unknown and the extension has to decide.
  const std::string content(2000, '?');
  EXPECT_EQ(inspect(write("data.xyz", content), true).recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());
  EXPECT_EQ(inspect(write("data.xyz", content), false).recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());
  EXPECT_EQ(inspect(write("noextension", content), false).recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());

  const std::string mkv = write("clip.mkv", content);
  const auto report = inspect(mkv, true);
  EXPECT_EQ(report.detectedContainer, DetectedMediaContainer::unknown);
  EXPECT_EQ(report.effectiveContainerLabel(), "MKV");
  expectBridge(report, PartialMediaBridgeReason::nonNativeLocalContainer);
  // The diagnostic's label carries a dot when it is derived from the name, whereas
  // effectiveContainerLabel gives the same extension without one.
  EXPECT_EQ(blockedDiagnostic(inspect(mkv, false)).technicalDetails,
            "container=.MKV source=" + mkv + " ffmpeg=missing");

  // Nothing beneath the wrapper: the wrapper itself names the label.
  const std::string bare = write("clip.part", content);
  expectBridge(inspect(bare, true), PartialMediaBridgeReason::incompleteDownloadExtension);
  EXPECT_EQ(blockedDiagnostic(inspect(bare, false)).technicalDetails,
            "container=.PART source=" + bare + " ffmpeg=missing");
  EXPECT_EQ(inspect(bare).effectiveContainerLabel(), "PART");

  // A folder has no head to read; its name decides.
  std::filesystem::create_directories(dir.file("folder.mkv"));
  expectBridge(inspect(dir.file("folder.mkv"), true), PartialMediaBridgeReason::nonNativeLocalContainer);
}

TEST_F(PreflightTest, CompanionControlFileMarksAGrowingFile) {
  struct Row {
    const char* suffix;
    bool counts;
  };
  // The match on the suffix is exact: .!qB counts but .!qb does not, unlike wrapper extensions,
  // where case is ignored. A .torrent file next to the media says nothing about its progress.
  const Row rows[] = {{".aria2", true}, {".part", true}, {".!qB", true}, {".!qb", false}, {".torrent", false}};
  int index = 0;
  for (const Row& row : rows) {
    // Each row gets its own file name through the index, so a control file left by one row cannot
    // mark the next row's media as growing.
    const std::string path = write(fmt::format("movie{}.mp4", index++), kSmallMP4);
    // The suffix is appended to the full name, extension included, as in movie0.mp4.aria2.
    write(std::filesystem::path(path).filename().string() + row.suffix, "control");
    const auto report = inspect(path, true);
    EXPECT_EQ(report.hasCompanionControlFile, row.counts) << row.suffix;
    EXPECT_EQ(report.isLikelyIncompleteOrGrowing, row.counts) << row.suffix;
    ASSERT_TRUE(report.mp4Structure);
    EXPECT_TRUE(report.mp4Structure->moovAtHead);
    if (row.counts) {
      // The MP4 itself is whole with its index in front and would play directly, so the
      // neighbouring file alone causes the bridge.
      expectBridge(report, PartialMediaBridgeReason::activelyGrowingFile);
      EXPECT_EQ(blockedDiagnostic(inspect(path, false)).technicalDetails,
                "container=MP4 source=" + path + " ffmpeg=missing");
    } else {
      EXPECT_EQ(report.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect()) << row.suffix;
    }
  }
}

TEST_F(PreflightTest, RecentModificationIsReportedOnly) {
  const std::string path = write("clip.mp4", kSmallMP4);
  const double base = 1'700'000'000;
  struct Row {
    long nanoseconds;  // of the modification time, whose seconds are base
    double now;
    bool recent;
  };
  // A file is recent when now and the modification time, cut to whole seconds, are less than 20
  // seconds apart in either direction. For 900 ms and now at +20.5 the kept fraction would give
  // 19.6 and count as recent, but cutting it gives 20.5. For -19.5 the cut gives 19.5 where the
  // fraction would give 20.4.
  const Row rows[] = {
      {0, base + 19, true},
      {0, base - 19, true},
      {0, base + 20, false},
      {0, base - 20, false},
      {0, base, true},
      // The fraction of a second is dropped from the modification time, not from now.
      {900'000'000, base + 20.5, false},
      {900'000'000, base - 19.5, true},
      {900'000'000, base - 20.5, false},
      // Even the last nanosecond of a second, which a double of the time would round up.
      {999'999'999, base - 19.5, true},
      {999'999'999, base + 19.5, true},
      {999'999'999, base + 20.5, false},
  };
  for (const Row& row : rows) {
    struct timespec times[2];
    // Sets access and modification time alike; the seconds and nanoseconds are kept apart so that
    // 999,999,999 ns reaches the file exactly, without passing through a double.
    for (auto& t : times) {
      t.tv_sec = static_cast<time_t>(base);
      t.tv_nsec = row.nanoseconds;
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto report = Preflight::inspectLocalFile(Url::fileURL(path), true, platform::Date(row.now), kEnglish);
    EXPECT_EQ(report.isRecentlyModified, row.recent) << fmt::format("{} ns vs {}", row.nanoseconds, row.now - base);
    // The plan is the same in every row, so a recent change is reported without making a complete
    // file count as growing.
    EXPECT_EQ(report.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());
  }
}

// What an MP4 file written front to back with its index at the end calls for, by what has arrived:
// a cut box is a growing file (blocked while the index is missing, bridged once it has begun); whole
// boxes play directly. Checks the plan's kind, the bridge's reason and the blocking diagnostic.
void expectPlanForAppendedFile(const PartialMediaPreflightReport& report) {
  // This assertion leaves the helper and not the calling test, so a caller that goes on to read
  // the structure has to check it again.
  ASSERT_TRUE(report.mp4Structure);
  const MP4StructureProbe& structure = *report.mp4Structure;
  const std::string context = report.recommendedPlan.toJson().dump() + " at " + std::to_string(report.logicalSizeBytes);
  // These files have no wrapper name, no control file and no sparse allocation, so a truncated box
  // is the one sign of growth left.
  EXPECT_EQ(report.isLikelyIncompleteOrGrowing, structure.hasTruncatedTopLevelBox) << context;
  if (!structure.hasTruncatedTopLevelBox) {
    EXPECT_EQ(report.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect()) << context;
  } else if (!structure.hasMoov) {
    // Asserted because the next line dereferences the diagnostic, which is null for other kinds of
    // plan.
    ASSERT_EQ(report.recommendedPlan.kind(), Kind::blocked) << context;
    EXPECT_EQ(report.recommendedPlan.diagnostic()->code, PartialMediaDiagnosticCode::moovAtomMissing) << context;
  } else {
    EXPECT_EQ(report.recommendedPlan,
              PartialMediaPlaybackPlan::liveStreamBridge(PartialMediaBridgeReason::activelyGrowingFile))
        << context;
  }
}

// The offsets at which the top-level boxes of an MP4 file begin, and its length.
std::vector<std::size_t> topLevelBoxOffsets(std::string_view bytes) {
  // Walks the file by adding each box's size to its offset, and ends the list with the file
  // length. The last box thus starts at the second entry from the end. For kSmallMP4, with boxes
  // of 16, 8 and 24 bytes, the result is 0, 16, 24, 48.
  std::vector<std::size_t> offsets;
  std::size_t offset = 0;
  while (offset + 8 <= bytes.size()) {
    offsets.push_back(offset);
    // The step through uint8_t matters where char is signed: a byte of 0x80 or more would
    // otherwise widen to a value with all upper bits set and spoil the size.
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])); };
    const uint32_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    // A size below 8 cannot cover its own header. Stopping there also keeps a size of 0 from
    // repeating the same offset for ever.
    if (size < 8) break;
    offset += size;
  }
  offsets.push_back(bytes.size());
  return offsets;
}

TEST_F(PreflightTest, EachStageOfAnAppendedFileGetsItsPlan) {
  MEDIA_OR_SKIP(back, "endindex.mp4");
  const std::string whole = test::readFileOrEmpty(back);
  const std::vector<std::size_t> boxes = topLevelBoxOffsets(whole);
  // ftyp, free, mdat, moov as ffmpeg writes them without +faststart.
  ASSERT_GE(boxes.size(), 4u);
  // Confirms that the last box is the index, as its type follows the four size bytes. The rows
  // below take their cut points from this layout.
  ASSERT_EQ(whole.compare(boxes[boxes.size() - 2] + 4, 4, "moov"), 0);
  const std::size_t moov = boxes[boxes.size() - 2];
  const std::size_t mdat = boxes[boxes.size() - 3];
  struct Row {
    std::size_t length;
    Kind kind;
  };
  // The cut at moov is the notable one: the index is missing there, yet every box is whole, so the
  // file looks finished and plays directly. One byte less cuts mdat and blocks; 16 bytes more cut
  // moov and lead to the bridge.
  const Row rows[] = {
      {mdat + 100, Kind::blocked},  // inside the media data: no index yet
      {moov - 1, Kind::blocked},
      {moov, Kind::nativeDirect},  // whole boxes only: nothing says that more will come
      {moov + 16, Kind::liveStreamBridge},  // the index has begun
      {whole.size() - 1, Kind::liveStreamBridge},
      {whole.size(), Kind::nativeDirect},
  };
  for (const Row& row : rows) {
    // The name stays the same in every row, so the length is all that varies.
    const auto report = inspect(write("download.mp4", std::string_view(whole).substr(0, row.length)), true);
    EXPECT_EQ(report.recommendedPlan.kind(), row.kind) << row.length << " of " << whole.size();
    expectPlanForAppendedFile(report);
  }
}

TEST_F(PreflightTest, FileBeingAppendedTo) {
  MEDIA_OR_SKIP(back, "endindex.mp4");
  const std::string whole = test::readFileOrEmpty(back);
  // The first 4096 bytes hold the start of the media data but no index, so the early verdict has
  // to be a block.
  const std::string path = write("download.mp4", whole.substr(0, 4096));
  const auto early = inspect(path, true);
  EXPECT_TRUE(early.isRecentlyModified);
  EXPECT_EQ(blockedDiagnostic(early).code, PartialMediaDiagnosticCode::moovAtomMissing);

  // A writer keeps appending while the file is inspected; every verdict is one of the two states the
  // file passes through, and none fails.
  std::atomic<bool> done{false};
  // Appends in chunks of 1000 bytes, which pay no heed to box borders, so the reader may meet the
  // file cut anywhere. The done flag is set after the file is closed, so the loop that waits for
  // it also waits for the last bytes.
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    for (std::size_t at = 4096; at < whole.size(); at += 1000) {
      const std::string_view chunk = std::string_view(whole).substr(at, 1000);
      if (::write(fd, chunk.data(), chunk.size()) < 0) break;
    }
    ::close(fd);
    done = true;
  });
  int inspections = 0;
  // The count check guarantees one inspection even if the writer finishes before the loop starts.
  while (!done || inspections == 0) {
    // The length at the moment of reading is unknown, so the plan is compared with the structure
    // in the same report and not with a fixed stage.
    expectPlanForAppendedFile(inspect(path, true));
    ++inspections;
  }
  // After the join no writer is left, so the final inspection must see the complete file with its
  // trailing index.
  writer.join();
  const auto finished = inspect(path, true);
  EXPECT_TRUE(finished.isRecentlyModified);
  ASSERT_TRUE(finished.mp4Structure);
  EXPECT_TRUE(finished.mp4Structure->hasMoov);
  EXPECT_FALSE(finished.mp4Structure->hasTruncatedTopLevelBox);
  EXPECT_EQ(finished.recommendedPlan, PartialMediaPlaybackPlan::nativeDirect());
}

// --- Remote sources.

TEST(PartialMediaPreflightEngine, RemotePlans) {
  struct Row {
    const char* url;
    const char* label;  // nullptr: plays directly
  };
  // A remote source is judged by the name in its URL. The label is the extension in upper case
  // with a dot, taken from beneath a wrapper if there is one and without the query. A wrapped MP4
  // goes to the bridge although a plain one plays directly, and a URL without an extension plays
  // directly.
  const Row rows[] = {
      {"https://cdn.example/live/index.m3u8", nullptr},
      {"https://cdn.example/v/movie.mp4", nullptr},
      {"https://cdn.example/stream", nullptr},
      {"https://cdn.example/", nullptr},
      {"http://cdn.example/v/movie.ts", nullptr},
      {"https://cdn.example/v/movie.mkv", ".MKV"},
      {"https://cdn.example/v/Movie.MKV?token=abc", ".MKV"},
      {"https://cdn.example/v/movie.part", ".PART"},
      {"https://cdn.example/v/movie.mkv.part", ".MKV"},
      {"https://cdn.example/v/movie.mp4.crdownload", ".MP4"},
      {"http://127.0.0.1:8080/torrent/song.opus", ".OPUS"},
  };
  for (const Row& row : rows) {
    const Url url = *Url::parse(row.url);
    const auto withFFmpeg = Preflight::planForRemoteStream(url, true, kEnglish);
    const auto withoutFFmpeg = Preflight::planForRemoteStream(url, false, kEnglish);
    // Rows without a label must ignore the ffmpeg setting altogether, so both plans are compared
    // with direct play.
    if (!row.label) {
      EXPECT_EQ(withFFmpeg, PartialMediaPlaybackPlan::nativeDirect()) << row.url;
      EXPECT_EQ(withoutFFmpeg, PartialMediaPlaybackPlan::nativeDirect()) << row.url;
      continue;
    }
    EXPECT_EQ(withFFmpeg, PartialMediaPlaybackPlan::liveStreamBridge(PartialMediaBridgeReason::nonNativeRemoteStream))
        << row.url;
    // The blocked plan must hold the very diagnostic that the public helper builds from the label
    // and the full URL, so both routes give one text.
    EXPECT_EQ(withoutFFmpeg, PartialMediaPlaybackPlan::blocked(
                                 Preflight::ffmpegRequiredDiagnostic(row.label, url.absoluteString(), kEnglish)))
        << row.url;
    ASSERT_NE(withoutFFmpeg.diagnostic(), nullptr);
    EXPECT_EQ(withoutFFmpeg.diagnostic()->technicalDetails,
              fmt::format("container={} source={} ffmpeg=missing", row.label, row.url));
  }
}

TEST(PartialMediaPreflightEngine, FFmpegRequiredTexts) {
  // The label goes into the texts as passed, with or without its dot: the English call uses .MKV
  // and the Turkish one MKV.
  const auto en = Preflight::ffmpegRequiredDiagnostic(".MKV", "/downloads/movie.mkv", kEnglish);
  EXPECT_EQ(en.code, PartialMediaDiagnosticCode::ffmpegRequired);
  EXPECT_EQ(en.title, "ffmpeg is needed for .MKV & incomplete torrent files");
  EXPECT_EQ(en.measuredCause,
            "Apple AVPlayer cannot directly decode .MKV or partially downloaded files without Strevio's "
            "fault-tolerant ffmpeg live bridge.");
  EXPECT_EQ(en.remediation, "Install ffmpeg once via Homebrew (`brew install ffmpeg`) and click Retry.");
  EXPECT_EQ(en.technicalDetails, "container=.MKV source=/downloads/movie.mkv ffmpeg=missing");
  EXPECT_TRUE(en.canRetryWhenMoreDataArrives);
  // This flag is set here and not for the file and ffmpeg failures above and below, so it tells a
  // caller that installing ffmpeg is the remedy.
  EXPECT_TRUE(en.requiresFFmpegInstall);

  const auto tr = Preflight::ffmpegRequiredDiagnostic("MKV", "/downloads/movie.mkv", kTurkish);
  EXPECT_EQ(tr.title, "MKV ve yarım torrent dosyaları için ffmpeg gerekli");
  EXPECT_EQ(tr.measuredCause,
            "Apple AVPlayer, Strevio'in hata toleranslı ffmpeg canlı köprüsü olmadan MKV veya yarım inmiş dosyaları "
            "doğrudan çözemez.");
  EXPECT_EQ(tr.remediation, "Homebrew ile bir kez ffmpeg kurun (`brew install ffmpeg`) ve Yeniden Dene'ye tıklayın.");
  EXPECT_EQ(tr.technicalDetails, "container=MKV source=/downloads/movie.mkv ffmpeg=missing");
}

// --- ffmpeg failures.

PartialMediaPreflightReport growingReport(std::optional<double> fraction) {
  // With a fraction the report is sparse and partial; without one it is still growing but has no
  // percentage to show.
  PartialMediaPreflightReport report{.url = Url::fileURL("/downloads/movie.mkv")};
  report.fileExists = true;
  report.isLikelyIncompleteOrGrowing = true;
  report.isSparseAllocated = fraction.has_value();
  report.estimatedDownloadedFraction = fraction;
  return report;
}

TEST(PartialMediaPreflightEngine, ClassifiesFFmpegFailures) {
  using Code = PartialMediaDiagnosticCode;
  const Url source = Url::fileURL("/downloads/movie.mkv");
  const std::optional<PartialMediaPreflightReport> none;
  const std::optional<PartialMediaPreflightReport> growing = growingReport(0.4);
  // Takes the growing report and clears its flag, so any difference in the verdict between the two
  // comes from the missing signs of an incomplete file. The lambda runs on the spot so that the
  // result can be const.
  const std::optional<PartialMediaPreflightReport> finished = [] {
    PartialMediaPreflightReport report = growingReport(std::nullopt);
    report.isLikelyIncompleteOrGrowing = false;
    return report;
  }();
  struct Row {
    std::string output;
    // Rows point to the reports declared above, which must outlive the table; the pointed-to
    // optional may itself be empty, which stands for having no report.
    const std::optional<PartialMediaPreflightReport>* report;
    PartialMediaDiagnosticCode code;
    std::string details;
  };
  const Row rows[] = {
      {"[mov,mp4] Moov Atom Not Found\nmovie.mkv: Invalid data found", &growing, Code::moovAtomMissing,
       "[mov,mp4] Moov Atom Not Found | movie.mkv: Invalid data found"},
      {"MOOV ATOM NOT FOUND", &none, Code::moovAtomMissing, "MOOV ATOM NOT FOUND"},
      {"/downloads/movie.mkv: No Such File Or Directory\n", &growing, Code::fileNotFound,
       "/downloads/movie.mkv: No Such File Or Directory"},
      {"error: no such file or directory", &finished, Code::fileNotFound, "error: no such file or directory"},
      {"Conversion failed!", &growing, Code::unreadableOrCorrupt, "Conversion failed!"},
      {"", &growing, Code::unreadableOrCorrupt, "no playable HLS segments produced"},
      {"movie.mkv: Invalid data found when processing input", &none, Code::unreadableOrCorrupt,
       "movie.mkv: Invalid data found when processing input"},
      {"av_interleaved_write_frame(): End of file", &finished, Code::unreadableOrCorrupt,
       "av_interleaved_write_frame(): End of file"},
      {"Conversion failed!", &finished, Code::bridgeStartupFailed, "Conversion failed!"},
      {"", &none, Code::bridgeStartupFailed, "ffmpeg exited without segments"},
      {"\n\r\n  \n", &none, Code::bridgeStartupFailed, "  "},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", &none, Code::bridgeStartupFailed, "5 | 6 | 7 | 8 | 9 | 10"},
      {"a\r\nb\rc\vd\fe\xC2\x85"
       "f\xE2\x80\xA8g\xE2\x80\xA9h",
       &none, Code::bridgeStartupFailed, "c | d | e | f | g | h"},
  };
  for (const Row& row : rows) {
    const auto d = Preflight::classifyFFmpegFailure(row.output, source, *row.report, kEnglish);
    EXPECT_EQ(d.code, row.code) << row.output;
    // The details are the last six non-empty lines joined by " | ", so ten numbered lines leave 5
    // to 10. A line of two spaces is not empty and survives. The last row also splits at the
    // vertical tab, the form feed and the Unicode line ends U+0085, U+2028 and U+2029, so a to h
    // leave c to h. Its literal is broken after 85 because the f that follows would be read as
    // another hex digit.
    EXPECT_EQ(d.technicalDetails, row.details) << row.output;
    EXPECT_TRUE(d.canRetryWhenMoreDataArrives);
    EXPECT_FALSE(d.requiresFFmpegInstall);
  }
  EXPECT_EQ(Preflight::classifyFFmpegFailure("", source, none, kEnglish).technicalDetails,
            "ffmpeg exited without segments");
  // Output that is not valid UTF-8 still gives valid text.
  const auto broken = Preflight::classifyFFmpegFailure("bad \xFF byte", source, none, kEnglish);
  // The byte FF cannot occur in UTF-8, so it is replaced by U+FFFD, whose encoding is EF BF BD.
  EXPECT_EQ(broken.technicalDetails, "bad \xEF\xBF\xBD byte");
}

TEST(PartialMediaPreflightEngine, ANetworkFailureOfARemoteSourceSaysTheServerCouldNotBeReached) {
  const Url remote = *Url::parse("http://media.example:8080/live/film.mkv");
  const Url local = Url::fileURL("/downloads/movie.mkv");
  const std::optional<PartialMediaPreflightReport> none;
  for (const char* output :
       {"[tcp @ 0x1] Connection to tcp://media.example:8080 failed: Connection refused",
        "http://media.example:8080/live/film.mkv: Connection timed out", "Failed to resolve hostname: Could not resolve",
        "Startup timeout waiting for first media segment", "Server returned 503 Service Unavailable"}) {
    SCOPED_TRACE(output);
    // This check looks at the text alone. The source comes in afterwards: the same output gives
    // the server message for the remote URL and another title for the local file.
    EXPECT_TRUE(Preflight::isNetworkFailure(output));
    const auto d = Preflight::classifyFFmpegFailure(output, remote, none, kEnglish);
    EXPECT_EQ(d.code, PartialMediaDiagnosticCode::bridgeStartupFailed);
    EXPECT_EQ(d.title, "Could not reach the stream's server");
    // The message names the host without port or path.
    EXPECT_EQ(d.measuredCause, "The server 'media.example' could not be reached, or it stopped sending data.");
    EXPECT_EQ(d.technicalDetails, output);
    // A local file never reads as a network problem.
    EXPECT_NE(Preflight::classifyFFmpegFailure(output, local, none, kEnglish).title,
              "Could not reach the stream's server");
  }
  EXPECT_FALSE(Preflight::isNetworkFailure("movie.mkv: Invalid data found when processing input"));
}

TEST(PartialMediaPreflightEngine, TheOutOfSpaceAndStoppedStreamDiagnosticsNameWhatHappened) {
  const auto full = Preflight::noSpaceDiagnostic("/tmp/StrevioLiveBridge-0", "seg_00003.ts: No space left on device",
                                                 kEnglish);
  EXPECT_EQ(full.title, "Not enough disk space for the live stream");
  EXPECT_EQ(full.measuredCause,
            "No space left on device for the live stream's files in '/tmp/StrevioLiveBridge-0'.");
  // The folder and the plain error form the first line, and the given output follows after a line
  // break. The diagnostic for a stopped stream below joins its lines with " | " instead.
  EXPECT_EQ(full.technicalDetails,
            "folder=/tmp/StrevioLiveBridge-0 error=No space left on device\nseg_00003.ts: No space left on device");
  const auto stopped = Preflight::interruptedStreamDiagnostic(Url::fileURL("/films/long.mkv"), 75, "signal 9",
                                                              "a\nb", kEnglish);
  EXPECT_EQ(stopped.title, "The live stream stopped");
  // The position is given in seconds and shown as minutes and seconds: 75 becomes 01:15. The file
  // appears by its name, without the folder.
  EXPECT_EQ(stopped.measuredCause, "ffmpeg stopped at 01:15 of 'long.mkv' (signal 9) and could not go on from there.");
  EXPECT_EQ(stopped.technicalDetails, "a | b");
}

TEST(PartialMediaPreflightEngine, FFmpegFailureTexts) {
  const Url source = Url::fileURL("/downloads/movie.mkv");
  const std::optional<PartialMediaPreflightReport> none;
  const std::optional<PartialMediaPreflightReport> growing = growingReport(0.4);
  struct Texts {
    const char* title;
    const char* cause;
    const char* remediation;
  };
  struct Row {
    std::string output;
    const std::optional<PartialMediaPreflightReport>* report;
    Texts en;
    Texts tr;
  };
  // The percentage is added when the report has a fraction: 0.4 becomes (~40.0%). The "end of
  // file" row has no report, so the same message appears without the brackets. Each row holds both
  // languages, so a changed wording has to be updated in the pair.
  const Row rows[] = {
      {"moov atom not found",
       &none,
       {"Incomplete MP4 is missing its index header (moov atom)",
        "ffmpeg confirmed the 'moov' atom is missing in 'movie.mkv'. The end of the MP4 file has not finished "
        "downloading yet.",
        "Enable 'Download first and last pieces first' in your torrent client and click Retry once the last piece "
        "finishes."},
       {"Yarım MP4 dosyasının indeks başlığı (moov) henüz inmemiş",
        "ffmpeg 'movie.mkv' dosyasında 'moov' atomunun henüz inmediğini doğruladı. Dosyanın son parçası henüz "
        "yazılmamış.",
        "Torrent istemcisinde 'İlk ve son parçayı önceliklendir' seçeneğini açın ve son parça indiğinde Yeniden "
        "Dene'ye tıklayın."}},
      {"No such file or directory",
       &none,
       {"Media file not found",
        "'movie.mkv' could not be opened — it may have been moved or renamed after finishing download.",
        "Re-open the completed file from your download folder."},
       {"Medya dosyası bulunamadı",
        "'movie.mkv' açılamadı — indirme bitince taşınmış veya yeniden adlandırılmış olabilir.",
        "İndirme klasöründen tamamlanan dosyayı tekrar açın."}},
      {"Conversion failed!",
       &growing,
       {"Not enough playable media data yet",
        "'movie.mkv' (~40.0%) does not yet contain a decodable video/audio keyframe sequence.",
        "Enable Sequential Download in your torrent client, wait a few seconds for more initial pieces, then click "
        "Retry."},
       {"Henüz oynatılabilecek kadar medya verisi inmemiş",
        "'movie.mkv' (~40.0%) dosyasında henüz çözülebilecek eksiksiz bir video/ses karesi bloğu oluşmamış.",
        "Torrent istemcisinde Sıralı İndirmeyi açın, başlangıç parçalarının biraz daha inmesini bekleyip Yeniden "
        "Dene'ye tıklayın."}},
      {"end of file",
       &none,
       {"Not enough playable media data yet",
        "'movie.mkv' does not yet contain a decodable video/audio keyframe sequence.",
        "Enable Sequential Download in your torrent client, wait a few seconds for more initial pieces, then click "
        "Retry."},
       {"Henüz oynatılabilecek kadar medya verisi inmemiş",
        "'movie.mkv' dosyasında henüz çözülebilecek eksiksiz bir video/ses karesi bloğu oluşmamış.",
        "Torrent istemcisinde Sıralı İndirmeyi açın, başlangıç parçalarının biraz daha inmesini bekleyip Yeniden "
        "Dene'ye tıklayın."}},
      {"Conversion failed!",
       &none,
       {"Could not start live media stream bridge", "ffmpeg could not extract playable frames from 'movie.mkv'.",
        "Check Technical Details below or verify the file is not encrypted/corrupted."},
       {"Canlı medya akış köprüsü başlatılamadı", "ffmpeg 'movie.mkv' dosyasından oynatılabilir kare çıkaramadı.",
        "Aşağıdaki Teknik Detayları inceleyin veya dosyanın şifreli/bozuk olmadığını doğrulayın."}},
  };
  for (const Row& row : rows) {
    // Runs each row once per language by pairing the language with its texts.
    for (const auto& [language, texts] : {std::pair{kEnglish, row.en}, std::pair{kTurkish, row.tr}}) {
      const auto d = Preflight::classifyFFmpegFailure(row.output, source, *row.report, language);
      EXPECT_EQ(d.title, texts.title) << row.output;
      EXPECT_EQ(d.measuredCause, texts.cause) << row.output;
      EXPECT_EQ(d.remediation, texts.remediation) << row.output;
      // Confirms that the summary is the title and the cause on two lines in both languages, with
      // the remedy left out.
      EXPECT_EQ(d.summaryMessage(), std::string(texts.title) + "\n" + texts.cause);
    }
  }
}

}  // namespace
}  // namespace strevio
