/*
 * Decides how a media source should be played and words the reason when it can't be. A local file
 * is judged from its status, its first bytes and, for MP4 or MOV, its top-level boxes; a remote
 * address is judged from its name alone. Either way the result is a plan: direct play, the ffmpeg
 * bridge, or a block with a diagnostic in English or Turkish. When ffmpeg fails later, its error
 * output is matched against known phrases, and the earlier report helps to choose the explanation.
 * No state is kept between calls, so each result reflects the file as it was when inspected.
 */
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/ReadOnlyFile.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Engine/RemuxCandidateExtensions.h"
#include "StrevioCore/Models/MediaFormatCatalog.h"
#include "StrevioCore/Models/StrevioTimeFormatter.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnByteFormatter.h"

namespace strevio::PartialMediaPreflightEngine {
namespace {

using Language = std::optional<tarn::TarnLanguage>;

// Upper bound of the single read at offset 0 (64 KiB); the container is sniffed from these bytes
// and no others.
constexpr std::size_t kHeadReadLimit = 65536;
// Files under 256 KiB are never judged sparse, however little of them is allocated.
constexpr int64_t kSparseMinimumSize = 262144;
// Below this share of allocated bytes a file counts as sparse: for a size of 1,000,000 bytes,
// 950,000 allocated is sparse and 970,000 is not.
constexpr double kSparseAllocationRatio = 0.96;
constexpr double kMaximumDownloadedFraction = 0.99;
// Compared with the absolute difference, so a modification time slightly ahead of the clock counts
// as recent too.
constexpr double kRecentModificationSeconds = 20;
// Only the end of ffmpeg's output goes into a diagnostic, which keeps the technical details short.
constexpr std::size_t kTechnicalTailLines = 6;
// Control files that download managers keep beside the file they write, in the order they are tried.
constexpr std::string_view kCompanionSuffixes[] = {".aria2", ".part", ".!qB"};

// Used for file extensions and for ffmpeg's error output, which can be long; the fallback keeps an
// oversized log from turning a failure report into an exception.
std::string lowercased(std::string_view text) {
  try {
    return platform::UnicodeText::lowercased(text);
  } catch (const std::exception&) {
    // Only text too long for ICU gets here; ASCII folding is all the callers' comparisons need.
    return platform::AsciiText::lowercased(text);
  }
}

// Has no fallback, unlike lowercased: an exception passes to the caller. It is given only filename
// extensions here.
std::string uppercased(std::string_view text) { return platform::UnicodeText::uppercased(text); }

// Strips dots at both ends and keeps inner ones: ".tar.gz." becomes "tar.gz", and text made of
// dots alone becomes empty.
std::string trimmingDots(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == '.') ++begin;
  while (end > begin && text[end - 1] == '.') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string boolText(bool value) { return value ? "true" : "false"; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// Converts a count of 512-byte blocks to bytes, so 8 blocks give 4096. Counts whose product would
// not fit are pinned to the nearest int64_t limit, because signed overflow is undefined behaviour.
int64_t allocatedBytes(int64_t blocks512) {
  // The division rounds down, so the largest count let through still fits after multiplication: it
  // gives 2^63 - 512.
  constexpr int64_t kMaximum = std::numeric_limits<int64_t>::max() / 512;
  constexpr int64_t kMinimum = std::numeric_limits<int64_t>::min() / 512;
  if (blocks512 > kMaximum) return std::numeric_limits<int64_t>::max();
  if (blocks512 < kMinimum) return std::numeric_limits<int64_t>::min();
  return blocks512 * 512;
}

// A file that exists but cannot be opened or read is judged like one of unknown content.
std::optional<platform::ReadOnlyFile> openForInspection(const std::string& path) {
  try {
    return platform::ReadOnlyFile::open(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Returns an empty string both when the file was not opened and when reading fails, so the caller
// needs no error path and sniffs whatever it gets.
std::string readHead(const std::optional<platform::ReadOnlyFile>& file) {
  if (!file) return {};
  try {
    return file->readAt(0, kHeadReadLimit);
  } catch (const std::exception&) {
    return {};
  }
}

// Splits at every line break (LF, CR, CRLF, VT, FF, NEL, LS, PS), dropping empty lines.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
  // The views point into the caller's text, which must outlive the returned vector.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  // Ends the current line at i and steps over the separator. Nothing is stored when the line is
  // empty, which is how CRLF works without a case of its own: in "a\r\nb" the CR stores "a", the
  // LF finds start equal to i, and "b" follows.
  auto cut = [&](std::size_t separatorLength) {
    if (i > start) lines.push_back(text.substr(start, i - start));
    i += separatorLength;
    start = i;
  };
  while (i < text.size()) {
    // The multi-byte breaks are matched as raw UTF-8 sequences. compare shortens its range at the
    // end of the text, so a cut-off sequence there fails to match and is not read past the end.
    const char c = text[i];
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      cut(1);
    } else if (text.compare(i, 2, "\xC2\x85") == 0) {
      cut(2);
    } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      cut(3);
    } else {
      ++i;
    }
  }
  // Text after the last break has no separator to trigger cut, so it is added here.
  if (text.size() > start) lines.push_back(text.substr(start));
  return lines;
}

// Flattens the end of a log into one line, with " | " between the kept lines. The result is empty
// when the text holds nothing but line breaks, so most callers supply a substitute text.
std::string lastLinesJoined(std::string_view text) {
  const std::vector<std::string_view> lines = nonEmptyLines(text);
  // The size test comes first because the subtraction is unsigned and would wrap for short logs.
  // With 8 lines first is 2, and the last 6 are kept; with 3 lines it is 0.
  const std::size_t first = lines.size() > kTechnicalTailLines ? lines.size() - kTechnicalTailLines : 0;
  std::string joined;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) joined += " | ";
    joined += lines[i];
  }
  return joined;
}

// Diagnostic texts, English and Turkish, resolved once when the diagnostic is built.

PartialMediaDiagnostic fileNotFoundDiagnostic(const std::string& name, const std::string& path, int errorNumber,
                                              Language language) {
  // The values are given by position, here and in the other builders, so their order must match
  // what PartialMediaDiagnostic expects. The technical line with path and errno is not translated.
  return {
      PartialMediaDiagnosticCode::fileNotFound,
      tarn::tarnText("Media file not found", "Medya dosyası bulunamadı", std::nullopt, language),
      tarn::tarnText(fmt::format("The file '{}' no longer exists or cannot be read at its saved location.", name),
                     fmt::format("'{}' dosyası kayıtlı konumunda bulunamadı veya okunamıyor.", name), std::nullopt,
                     language),
      tarn::tarnText("Verify the torrent/download folder is still mounted, or check if the downloader renamed the "
                     "finished file.",
                     "Torrent/indirme klasörünün bağlı olduğunu veya indirme tamamlandıysa dosya adının değişip "
                     "değişmediğini kontrol edin.",
                     std::nullopt, language),
      fmt::format("path={} errno={}", path, errorNumber),
      true,
      false,
  };
}

// The size is written as a literal 0 because the caller gets here only for files without content.
// The allocated bytes are passed separately, since a file system can reserve blocks for a file
// whose size is still zero.
PartialMediaDiagnostic emptyFileDiagnostic(const std::string& name, const std::string& path, int64_t allocated,
                                           Language language) {
  return {
      PartialMediaDiagnosticCode::emptyFile,
      tarn::tarnText("Download hasn't written media bytes yet (0 B)", "Dosyaya henüz medya verisi yazılmamış (0 B)",
                     std::nullopt, language),
      tarn::tarnText(
          fmt::format("'{}' is currently 0 bytes on disk — the download or torrent has just started.", name),
          fmt::format("'{}' şu an diskte 0 bayt — indirme veya torrent henüz ilk parçaları indirmedi.", name),
          std::nullopt, language),
      tarn::tarnText("Wait a few seconds for the first pieces to download (enable Sequential Download in your "
                     "torrent client), then click Retry.",
                     "İlk parçaların inmesi için birkaç saniye bekleyin (torrent istemcisinde Sıralı İndirmeyi "
                     "açın), ardından Yeniden Dene'ye tıklayın.",
                     std::nullopt, language),
      fmt::format("path={} logicalSize=0 allocatedBytes={}", path, allocated),
      true,
      false,
  };
}

PartialMediaDiagnostic zeroFilledHeaderDiagnostic(const std::string& name, int64_t logical, int64_t allocated,
                                                  bool sparse, std::optional<double> fraction, Language language) {
  const std::string allocatedText = tarn::TarnByteFormatter::format(allocated);
  const std::string logicalText = tarn::TarnByteFormatter::format(logical);
  // A fraction is estimated only for sparse files, so a fully allocated file with a zeroed start
  // reads "0%". A sparse one is rounded to whole percent: 0.254 becomes "25%".
  const std::string percent = sparse && fraction ? fmt::sprintf("%.0f%%", *fraction * 100) : std::string("0%");
  return {
      PartialMediaDiagnosticCode::zeroFilledHeader,
      tarn::tarnText("First pieces of torrent file not downloaded yet", "Dosyanın başlangıç parçaları henüz inmemiş",
                     std::nullopt, language),
      tarn::tarnText(fmt::format("The first 4 KB of '{}' are all zeroes (allocated on disk: {} / {}, ~{}). No media "
                                 "player can parse the container until piece 0 arrives.",
                                 name, allocatedText, logicalText, percent),
                     fmt::format("'{}' dosyasının ilk 4 KB'ı tamamen sıfır (diskte inen: {} / {}, ~{}). İlk parça "
                                 "inmeden hiçbir oynatıcı video başlığını okuyamaz.",
                                 name, allocatedText, logicalText, percent),
                     std::nullopt, language),
      tarn::tarnText("Enable 'Sequential Download' and 'Download first and last pieces first' in your torrent client "
                     "(Delphane / qBittorrent), wait a few seconds, and click Retry.",
                     "Torrent istemcisinde (Delphane / qBittorrent) 'Sıralı İndirme' ve 'İlk ve son parçayı "
                     "önceliklendir' seçeneklerini açıp birkaç saniye sonra Yeniden Dene'ye tıklayın.",
                     std::nullopt, language),
      fmt::format("logicalSize={} allocatedBytes={} sparse={} headAllZero=true", logical, allocated, boolText(sparse)),
      true,
      false,
  };
}

// Shared by the check made before playback and the one on ffmpeg's output, so both report a
// missing index under the same title.
std::string moovMissingTitle(Language language) {
  return tarn::tarnText("Incomplete MP4 is missing its index header (moov atom)",
                        "Yarım MP4 dosyasının indeks başlığı (moov) henüz inmemiş", std::nullopt, language);
}

// The technical line lists the boxes the walk did find and whether one was cut short, which shows
// what the verdict was based on.
PartialMediaDiagnostic moovMissingDiagnostic(const std::string& name, int64_t logical, int64_t allocated,
                                             const MP4StructureProbe& probe, Language language) {
  const std::string allocatedText = tarn::TarnByteFormatter::format(allocated);
  return {
      PartialMediaDiagnosticCode::moovAtomMissing,
      moovMissingTitle(language),
      tarn::tarnText(fmt::format("'{}' stores its timeline index ('moov' atom) at the end of the file, which hasn't "
                                 "been downloaded yet ({} on disk).",
                                 name, allocatedText),
                     fmt::format("'{}' dosyasının zaman çizelgesi indeksi ('moov' atomu) dosyanın en sonunda yer "
                                 "alıyor ve henüz inmemiş (diskte {}).",
                                 name, allocatedText),
                     std::nullopt, language),
      tarn::tarnText("In your torrent client, enable 'Download first and last pieces first' + 'Sequential Download'. "
                     "Once the final piece arrives, click Retry to stream immediately.",
                     "Torrent istemcisinde 'İlk ve son parçayı önceliklendir' + 'Sıralı İndirme' açın. Son parça "
                     "iner inmez Yeniden Dene'ye tıklayarak hemen oynatabilirsiniz.",
                     std::nullopt, language),
      fmt::format("boxes=[{}] truncated={} logicalSize={} allocatedBytes={}", joined(probe.discoveredBoxes, ","),
                  boolText(probe.hasTruncatedTopLevelBox), logical, allocated),
      true,
      false,
  };
}

// The label of a source that needs the bridge: the sniffed container's, or for an unrecognised head
// the extension with a dot.
std::string bridgeLabel(DetectedMediaContainer container, const std::string& extension) {
  if (container != DetectedMediaContainer::unknown) return std::string(container.displayLabel());
  // Reached when neither the bytes nor the name identify the source, so that the diagnostic's
  // sentence still has a noun in it.
  if (extension.empty()) return "MEDIA";
  std::string label = ".";
  label += uppercased(extension);
  return label;
}

// An extension found beneath a download wrapper wins over the URL's own, since the wrapper says
// nothing about the format. Lower case is needed because the result is looked up in the remux
// extension set.
std::string underlyingOrPathExtension(const UnwrappedFilename& unwrapped, const platform::Url& url) {
  return lowercased(unwrapped.underlyingExtension ? *unwrapped.underlyingExtension : url.pathExtension());
}

}  // namespace

const std::set<std::string, std::less<>>& incompleteWrapperExtensions() {
  return IncompleteDownloadFilename::wrapperExtensions();
}

UnwrappedFilename unwrapFilename(const platform::Url& url) { return IncompleteDownloadFilename::unwrap(url); }

bool isIncompleteWrapperURL(const platform::Url& url) { return unwrapFilename(url).isIncompleteExtension; }

DetectedMediaContainer sniffContainer(std::string_view head, std::optional<std::string_view> underlyingExtension) {
  return DetectedMediaContainer::sniff(head, underlyingExtension);
}

// Opens the file just for this walk and returns a default probe when that fails, which is the same
// as having found nothing. Callers that already hold the file open should use the other overload.
MP4StructureProbe inspectMP4Structure(const std::string& path, int64_t logicalSize) {
  const std::optional<platform::ReadOnlyFile> file = openForInspection(path);
  return file ? inspectMP4Structure(*file, logicalSize) : MP4StructureProbe{};
}

MP4StructureProbe inspectMP4Structure(const platform::ReadOnlyFile& file, int64_t logicalSize) {
  // Turns a read exception into nullopt, so the walk sees an unreadable range as a value and is
  // not unwound by it. The lambda holds file by reference and must not be kept beyond this call.
  const MP4StructureProbe::ByteRangeReader read = [&file](int64_t offset,
                                                          std::size_t maxBytes) -> std::optional<std::string> {
    try {
      return file.readAt(offset, maxBytes);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  return MP4StructureProbe::walk(read, logicalSize);
}

// A recognised container decides alone, and the name is consulted only when the content gives no
// answer. A file sniffed as MP4 is therefore not audio here, even if its extension is in the audio
// list.
bool isLikelyAudioFile(const platform::Url& url, std::optional<DetectedMediaContainer> detectedContainer) {
  if (detectedContainer) {
    switch (*detectedContainer) {
      case DetectedMediaContainer::ogg:
      case DetectedMediaContainer::mp3:
      case DetectedMediaContainer::flac:
      case DetectedMediaContainer::wav:
        return true;
      // These two results say nothing about the format, so the decision falls through to the
      // extension.
      case DetectedMediaContainer::zeroFilledHead:
      case DetectedMediaContainer::unknown:
        break;
      default:
        return false;
    }
  }
  const UnwrappedFilename unwrapped = unwrapFilename(url);
  // An underlying extension that is present but empty is treated like a missing one, and the URL's
  // own extension is used.
  const std::string extension = unwrapped.underlyingExtension && !unwrapped.underlyingExtension->empty()
                                    ? *unwrapped.underlyingExtension
                                    : url.pathExtension();
  // Dots and case are removed first so that a spelling such as ".MP3" is looked up as "mp3".
  return MediaFormatCatalog::audioExtensions().count(lowercased(trimmingDots(extension))) > 0;
}

// Decides from the name only; nothing is fetched. Availability of ffmpeg matters only once the
// name shows a download wrapper or a remux candidate, and other addresses go straight to the
// platform player.
PartialMediaPlaybackPlan planForRemoteStream(const platform::Url& url, bool hasFFmpeg, Language language) {
  const UnwrappedFilename unwrapped = unwrapFilename(url);
  const std::string extension = underlyingOrPathExtension(unwrapped, url);
  if (!unwrapped.isIncompleteExtension && !remuxCandidateExtensions().count(extension)) {
    return PartialMediaPlaybackPlan::nativeDirect();
  }
  // The reason is the same for a wrapped name as for a remux candidate; the local check tells
  // these cases apart.
  if (hasFFmpeg) return PartialMediaPlaybackPlan::liveStreamBridge(PartialMediaBridgeReason::nonNativeRemoteStream);
  // Appended, not `"." + ...`: g++ 12 warns falsely (-Wrestrict) on that form once inlined.
  const std::string label = extension.empty() ? std::string("STREAM") : std::string(".").append(uppercased(extension));
  return PartialMediaPlaybackPlan::blocked(ffmpegRequiredDiagnostic(label, url.absoluteString(), language));
}

// containerLabel appears in the sentences shown to the user, while context, a path or a URL, goes
// only into the technical line. This is the one builder here that sets both closing flags; the
// others set just the first.
PartialMediaDiagnostic ffmpegRequiredDiagnostic(std::string_view containerLabel, std::string_view context,
                                                Language language) {
  return {
      PartialMediaDiagnosticCode::ffmpegRequired,
      tarn::tarnText(fmt::format("ffmpeg is needed for {} & incomplete torrent files", containerLabel),
                     fmt::format("{} ve yarım torrent dosyaları için ffmpeg gerekli", containerLabel), std::nullopt,
                     language),
      tarn::tarnText(fmt::format("Apple AVPlayer cannot directly decode {} or partially downloaded files without "
                                 "Strevio's fault-tolerant ffmpeg live bridge.",
                                 containerLabel),
                     fmt::format("Apple AVPlayer, Strevio'in hata toleranslı ffmpeg canlı köprüsü olmadan {} veya "
                                 "yarım inmiş dosyaları doğrudan çözemez.",
                                 containerLabel),
                     std::nullopt, language),
      tarn::tarnText("Install ffmpeg once via Homebrew (`brew install ffmpeg`) and click Retry.",
                     "Homebrew ile bir kez ffmpeg kurun (`brew install ffmpeg`) ve Yeniden Dene'ye tıklayın.",
                     std::nullopt, language),
      fmt::format("container={} source={} ffmpeg=missing", containerLabel, context),
      true,
      true,
  };
}

// Shares its code with the interrupted-stream, network and generic failures, so only the texts
// tell them apart. Non-empty details follow the folder line on a new line.
PartialMediaDiagnostic noSpaceDiagnostic(std::string_view folder, std::string_view details, Language language) {
  return {
      PartialMediaDiagnosticCode::bridgeStartupFailed,
      tarn::tarnText("Not enough disk space for the live stream", "Canlı akış için yeterli disk alanı yok",
                     std::nullopt, language),
      tarn::tarnText(fmt::format("No space left on device for the live stream's files in '{}'.", folder),
                     fmt::format("Canlı akışın dosyaları için '{}' klasöründe yer kalmadı (No space left on device).",
                                 folder),
                     std::nullopt, language),
      tarn::tarnText("Free some space on that disk, or point TMPDIR at a larger one, then click Retry.",
                     "O diskte yer açın ya da TMPDIR'i daha büyük bir diske yönlendirin, sonra Yeniden Dene'ye "
                     "tıklayın.",
                     std::nullopt, language),
      details.empty() ? fmt::format("folder={} error=No space left on device", folder)
                      : fmt::format("folder={} error=No space left on device\n{}", folder, details),
      true,
      false,
  };
}

// howItEnded appears inside the message and also stands in as the technical details when ffmpeg
// left no output.
PartialMediaDiagnostic interruptedStreamDiagnostic(const platform::Url& sourceURL, double stoppedAtSeconds,
                                                   std::string_view howItEnded, std::string_view errorOutput,
                                                   Language language) {
  const std::string name = sourceURL.lastPathComponent();
  const std::string at = StrevioTimeFormatter::formatClock(stoppedAtSeconds);
  const std::string tail = lastLinesJoined(std::string(errorOutput));
  // The Turkish sentence names the file before the position, so its two format arguments are
  // swapped compared with the English one. Keep them in step with the placeholders when changing
  // either text.
  return {
      PartialMediaDiagnosticCode::bridgeStartupFailed,
      tarn::tarnText("The live stream stopped", "Canlı akış durdu", std::nullopt, language),
      tarn::tarnText(fmt::format("ffmpeg stopped at {} of '{}' ({}) and could not go on from there.", at, name,
                                 howItEnded),
                     fmt::format("ffmpeg '{}' dosyasının {} noktasında durdu ({}) ve oradan devam edemedi.", name, at,
                                 howItEnded),
                     std::nullopt, language),
      tarn::tarnText("Check Technical Details below, then click Retry.",
                     "Aşağıdaki Teknik Detayları inceleyin, sonra Yeniden Dene'ye tıklayın.", std::nullopt, language),
      tail.empty() ? std::string(howItEnded) : tail,
      true,
      false,
  };
}

// Runs its checks from the most to the least conclusive: missing, empty, zeroed start, missing MP4
// index, then bridge or direct play. The first four return at once, so fields filled by later
// steps keep their defaults in those reports.
PartialMediaPreflightReport inspectLocalFile(const platform::Url& url, bool hasFFmpeg, platform::Date now,
                                             Language language) {
  // The standardized path is used for all file access, while the displayed name comes from the URL
  // as given.
  const std::string path = url.standardized().path();
  const std::string name = url.lastPathComponent();
  const UnwrappedFilename unwrapped = unwrapFilename(url);

  PartialMediaPreflightReport report{
      .url = url,
      .isIncompleteExtension = unwrapped.isIncompleteExtension,
      .wrapperExtension = unwrapped.wrapperExtension,
      .underlyingExtension = unwrapped.underlyingExtension,
  };

  const platform::FileStatus status = platform::FileIO::status(path);
  if (!status.exists) {
    // Without a file there is nothing to measure, so only the wrapper extension can hint at an
    // unfinished download.
    report.isLikelyIncompleteOrGrowing = unwrapped.isIncompleteExtension;
    report.recommendedPlan =
        PartialMediaPlaybackPlan::blocked(fileNotFoundDiagnostic(name, path, status.errorNumber, language));
    return report;
  }

  const int64_t logical = status.logicalSize;
  const int64_t allocated = allocatedBytes(status.allocatedBlocks512);
  report.fileExists = true;
  report.logicalSizeBytes = logical;
  report.allocatedSizeBytes = allocated;
  // The whole seconds from the status itself: a double of the full time rounds x.9999999 s up.
  report.isRecentlyModified = std::fabs(static_cast<double>(status.modificationSeconds) - now.timeIntervalSince1970()) <
                              kRecentModificationSeconds;

  // A large file with no blocks at all still passes and gets fraction 0; a negative allocation is
  // ruled out. For example, 400,000 of 1,000,000 bytes lies below the 960,000 limit, so the file
  // is sparse with fraction 0.4.
  if (logical >= kSparseMinimumSize && allocated >= 0 &&
      static_cast<double>(allocated) < kSparseAllocationRatio * static_cast<double>(logical)) {
    report.isSparseAllocated = true;
    // Both operands are converted before dividing, because integer division would give 0 for a
    // partly allocated file. The fraction stays unset for files that are not sparse.
    report.estimatedDownloadedFraction =
        std::clamp(static_cast<double>(allocated) / static_cast<double>(logical), 0.0, kMaximumDownloadedFraction);
  }
  const bool sparse = report.isSparseAllocated;

  for (std::string_view suffix : kCompanionSuffixes) {
    // The suffix is added to the full name, extension included: for "movie.mkv" the first name
    // tried is "movie.mkv.aria2". One hit is enough.
    if (platform::FileIO::exists(path + std::string(suffix))) {
      report.hasCompanionControlFile = true;
      break;
    }
  }

  // Also catches a negative size, which is why the reported size is set back to 0. An empty file
  // is classed with zero-filled heads and always counts as incomplete, whatever its name.
  if (logical < 1) {
    report.logicalSizeBytes = 0;
    report.estimatedDownloadedFraction = 0.0;
    report.detectedContainer = DetectedMediaContainer::zeroFilledHead;
    report.isLikelyIncompleteOrGrowing = true;
    report.recommendedPlan = PartialMediaPlaybackPlan::blocked(emptyFileDiagnostic(name, path, allocated, language));
    return report;
  }

  // One descriptor for the head and the box walk: one open, and one file even if the name is replaced.
  const std::optional<platform::ReadOnlyFile> file = openForInspection(path);
  const std::string head = readHead(file);
  const DetectedMediaContainer container = sniffContainer(head, unwrapped.underlyingExtension);
  report.detectedContainer = container;
  // Only these two containers get a box walk. For the rest mp4Structure stays unset, and the index
  // and truncation checks below don't apply.
  if (file && (container == DetectedMediaContainer::mp4 || container == DetectedMediaContainer::mov)) {
    report.mp4Structure = inspectMP4Structure(*file, logical);
  }
  // An alias into the report, not a copy, so mp4Structure must not be reset while probe is in use.
  // It may be empty, hence the test before each access.
  const std::optional<MP4StructureProbe>& probe = report.mp4Structure;

  // isRecentlyModified is left out on purpose of the plan: it is reported, but a recent change
  // alone does not send a file to the bridge.
  const bool partial = unwrapped.isIncompleteExtension || sparse || report.hasCompanionControlFile;
  // Kept apart from partial because a box that is cut short only selects the reason when no
  // stronger sign is present.
  const bool truncated = probe && probe->hasTruncatedTopLevelBox;
  report.isLikelyIncompleteOrGrowing = partial || truncated;

  // A zeroed start blocks playback even with ffmpeg installed, and it marks the file as incomplete
  // even if nothing else did.
  if (container == DetectedMediaContainer::zeroFilledHead) {
    report.isLikelyIncompleteOrGrowing = true;
    report.recommendedPlan = PartialMediaPlaybackPlan::blocked(
        zeroFilledHeaderDiagnostic(name, logical, allocated, sparse, report.estimatedDownloadedFraction, language));
    return report;
  }

  // Blocks regardless of ffmpeg, since the media data cannot be located without its index. The
  // last condition limits this to files that show signs of being incomplete; a seemingly finished
  // file without moov goes on to the ordinary choice below.
  if (probe && probe->hasFtyp && probe->hasMdat && !probe->hasMoov && report.isLikelyIncompleteOrGrowing) {
    report.recommendedPlan =
        PartialMediaPlaybackPlan::blocked(moovMissingDiagnostic(name, logical, allocated, *probe, language));
    return report;
  }

  const std::string extension = underlyingOrPathExtension(unwrapped, url);
  // Left unset, this means that nothing speaks against the platform player.
  std::optional<PartialMediaBridgeReason> reason;
  if (partial) {
    // The order sets which sign is reported when several apply: wrapper extension, then sparse
    // allocation, then companion file. A sparse file with a wrapper extension thus reports
    // incompleteDownloadExtension. Any of them leads to the bridge, even for a container the
    // platform player supports.
    reason = unwrapped.isIncompleteExtension ? PartialMediaBridgeReason::incompleteDownloadExtension
             : sparse                        ? PartialMediaBridgeReason::sparsePreallocatedFile
                                             : PartialMediaBridgeReason::activelyGrowingFile;
  } else if (truncated) {
    reason = PartialMediaBridgeReason::activelyGrowingFile;
  } else if (remuxCandidateExtensions().count(extension) ||
             (container != DetectedMediaContainer::unknown && !container.isNativelyPlayableByAVPlayer())) {
    // Either the extension or the sniffed content is enough. Unknown content alone is not, so an
    // unrecognised file whose extension is no remux candidate is still offered to the platform
    // player.
    reason = PartialMediaBridgeReason::nonNativeLocalContainer;
  }

  if (!reason) {
    report.recommendedPlan = PartialMediaPlaybackPlan::nativeDirect();
  } else if (hasFFmpeg) {
    report.recommendedPlan = PartialMediaPlaybackPlan::liveStreamBridge(*reason);
  } else {
    // The reason is dropped here, because the user's next step is the same for all of them:
    // install ffmpeg.
    report.recommendedPlan =
        PartialMediaPlaybackPlan::blocked(ffmpegRequiredDiagnostic(bridgeLabel(container, extension), path, language));
  }
  return report;
}

// Looks for the phrases anywhere in the output. "server returned" covers the HTTP errors ffmpeg
// prints, such as "Server returned 404 Not Found", so a refused request counts as a network
// failure too.
bool isNetworkFailure(std::string_view errorOutput) {
  const std::string lower = lowercased(std::string(errorOutput));
  // Entries must be in lower case, because they are searched for in the lowercased output.
  for (const char* sign : {"connection refused", "connection timed out", "timed out", "could not resolve",
                           "name or service not known", "network is unreachable", "no route to host",
                           "connection reset by peer", "server returned", "startup timeout waiting for first media"}) {
    if (lower.find(sign) != std::string::npos) return true;
  }
  return false;
}

// The first match wins, so the order runs from specific to general. For an MP4 without its index
// ffmpeg typically prints both "moov atom not found" and "Invalid data found when processing
// input"; testing the second phrase first would hide the real cause.
PartialMediaDiagnostic classifyFFmpegFailure(std::string_view errorOutput, const platform::Url& sourceURL,
                                             const std::optional<PartialMediaPreflightReport>& preflight,
                                             Language language) {
  // The output ends up in the diagnostic's texts, which must stay valid UTF-8.
  const std::string text = platform::UnicodeText::isValidUTF8(errorOutput)
                               ? std::string(errorOutput)
                               : platform::UnicodeText::fromCodePoints(platform::UnicodeText::codePoints(errorOutput));
  // Matching uses the lowercased copy, while the tail shown to the user keeps the original
  // spelling.
  const std::string lower = lowercased(text);
  const std::string tail = lastLinesJoined(text);
  const std::string name = sourceURL.lastPathComponent();
  auto contains = [&lower](std::string_view needle) { return lower.find(needle) != std::string::npos; };

  if (contains("moov atom not found")) {
    return {
        PartialMediaDiagnosticCode::moovAtomMissing,
        moovMissingTitle(language),
        tarn::tarnText(fmt::format("ffmpeg confirmed the 'moov' atom is missing in '{}'. The end of the MP4 file has "
                                   "not finished downloading yet.",
                                   name),
                       fmt::format("ffmpeg '{}' dosyasında 'moov' atomunun henüz inmediğini doğruladı. Dosyanın son "
                                   "parçası henüz yazılmamış.",
                                   name),
                       std::nullopt, language),
        tarn::tarnText("Enable 'Download first and last pieces first' in your torrent client and click Retry once "
                       "the last piece finishes.",
                       "Torrent istemcisinde 'İlk ve son parçayı önceliklendir' seçeneğini açın ve son parça indiğinde "
                       "Yeniden Dene'ye tıklayın.",
                       std::nullopt, language),
        tail.empty() ? std::string("moov atom not found") : tail,
        true,
        false,
    };
  }

  // Comes before the network test and applies to remote sources as well. The tail needs no
  // substitute, because the matched phrase guarantees at least one non-empty line.
  if (contains("no such file or directory")) {
    return {
        PartialMediaDiagnosticCode::fileNotFound,
        tarn::tarnText("Media file not found", "Medya dosyası bulunamadı", std::nullopt, language),
        tarn::tarnText(
            fmt::format("'{}' could not be opened — it may have been moved or renamed after finishing download.", name),
            fmt::format("'{}' açılamadı — indirme bitince taşınmış veya yeniden adlandırılmış olabilir.", name),
            std::nullopt, language),
        tarn::tarnText("Re-open the completed file from your download folder.",
                       "İndirme klasöründen tamamlanan dosyayı tekrar açın.", std::nullopt, language),
        tail,
        true,
        false,
    };
  }

  // Restricted to sources that are not files, so a phrase like "timed out" in the output for a
  // local file is left to the cases below.
  if (!sourceURL.isFileURL() && isNetworkFailure(text)) {
    // A URL without a host is shown in full, so that the message still names something.
    const std::string host = sourceURL.host().value_or(sourceURL.absoluteString());
    return {
        PartialMediaDiagnosticCode::bridgeStartupFailed,
        tarn::tarnText("Could not reach the stream's server", "Akışın sunucusuna ulaşılamadı", std::nullopt,
                       language),
        tarn::tarnText(fmt::format("The server '{}' could not be reached, or it stopped sending data.", host),
                       fmt::format("'{}' sunucusuna ulaşılamadı ya da sunucu veri göndermeyi bıraktı.", host),
                       std::nullopt, language),
        tarn::tarnText("Check the network connection and the address, then click Retry.",
                       "Ağ bağlantısını ve adresi kontrol edin, sonra Yeniden Dene'ye tıklayın.", std::nullopt,
                       language),
        tail.empty() ? std::string("network failure") : tail,
        true,
        false,
    };
  }

  // The earlier report is enough by itself: if the file looked incomplete, the user is told to
  // wait for more data even when the output holds no known phrase.
  if ((preflight && preflight->isLikelyIncompleteOrGrowing) || contains("invalid data found") ||
      contains("end of file")) {
    // Carries its own leading space so that the sentence reads correctly with or without it: 0.4
    // gives " (~40.0%)", and an unset fraction gives nothing.
    const std::string fraction = preflight && preflight->estimatedDownloadedFraction
                                     ? fmt::sprintf(" (~%.1f%%)", *preflight->estimatedDownloadedFraction * 100)
                                     : std::string();
    return {
        PartialMediaDiagnosticCode::unreadableOrCorrupt,
        tarn::tarnText("Not enough playable media data yet", "Henüz oynatılabilecek kadar medya verisi inmemiş",
                       std::nullopt, language),
        tarn::tarnText(
            fmt::format("'{}'{} does not yet contain a decodable video/audio keyframe sequence.", name, fraction),
            fmt::format("'{}'{} dosyasında henüz çözülebilecek eksiksiz bir video/ses karesi bloğu oluşmamış.", name,
                        fraction),
            std::nullopt, language),
        tarn::tarnText("Enable Sequential Download in your torrent client, wait a few seconds for more initial "
                       "pieces, then click Retry.",
                       "Torrent istemcisinde Sıralı İndirmeyi açın, başlangıç parçalarının biraz daha inmesini "
                       "bekleyip Yeniden Dene'ye tıklayın.",
                       std::nullopt, language),
        tail.empty() ? std::string("no playable HLS segments produced") : tail,
        true,
        false,
    };
  }

  // Last resort when neither the output nor the earlier report explains the failure, so the advice
  // points at the technical details.
  return {
      PartialMediaDiagnosticCode::bridgeStartupFailed,
      tarn::tarnText("Could not start live media stream bridge", "Canlı medya akış köprüsü başlatılamadı", std::nullopt,
                     language),
      tarn::tarnText(fmt::format("ffmpeg could not extract playable frames from '{}'.", name),
                     fmt::format("ffmpeg '{}' dosyasından oynatılabilir kare çıkaramadı.", name), std::nullopt,
                     language),
      tarn::tarnText("Check Technical Details below or verify the file is not encrypted/corrupted.",
                     "Aşağıdaki Teknik Detayları inceleyin veya dosyanın şifreli/bozuk olmadığını doğrulayın.",
                     std::nullopt, language),
      tail.empty() ? std::string("ffmpeg exited without segments") : tail,
      true,
      false,
  };
}

}  // namespace strevio::PartialMediaPreflightEngine
