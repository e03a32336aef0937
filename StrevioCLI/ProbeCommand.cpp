#include "StrevioCLI/ProbeCommand.h"

#include <cstdio>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/Url.h"
#include "StrevioCLI/ProbePayload.h"
#include "StrevioCLI/StrevioCLI.h"
#include "StrevioCore/Engine/MediaFileProbe.h"

namespace strevio::StrevioCLI {

std::string probeSummary(const MediaFileProbeReport& report) {
  std::string picture = "audio-only";
  if (report.width && report.height) picture = fmt::format("{}\u00d7{}", *report.width, *report.height);
  if (report.isHDR) picture += " HDR";
  return fmt::format("{}: {} \u00b7 {:.1f}s \u00b7 video={}, audio={}, sub={}", report.fileName, picture,
                     report.durationSeconds, report.videoTrackCount, report.audioTrackCount, report.subtitleTrackCount);
}

std::string probeText(const MediaFileProbeReport& report) {
  std::string text = probeSummary(report) + "\n";
  if (report.videoCodecFourCC) text += "  Codec: " + *report.videoCodecFourCC + "\n";
  if (report.nominalFrameRate) {
    text += "  FPS:   " + platform::NumberText::doubleWithFraction(*report.nominalFrameRate) + "\n";
  }
  if (report.estimatedBitrateKbps) {
    text += "  Rate:  " + platform::NumberText::doubleWithFraction(*report.estimatedBitrateKbps) + " kbps\n";
  }
  return text;
}

namespace {

// JSON text must be UTF-8; a file name that is not (a Latin-1 name from an old disk) is shown with
// U+FFFD in place of its bad bytes rather than failing a probe that worked.
std::string asJsonText(const std::string& bytes) {
  return platform::UnicodeText::isValidUTF8(bytes) ? bytes : platform::TextDecoding::decodeLossyUTF8(bytes);
}

}  // namespace

asio::awaitable<void> runProbe(const std::vector<std::string>& rest, bool jsonMode) {
  auto positionals = collectPositionals(rest, {});
  if (positionals.empty()) emitError("Usage: strevio probe <media-file> [--json]", jsonMode, 2);
  const std::string path = resolvePathArgument(positionals.front());

  std::optional<MediaFileProbeReport> report;
  std::string failure;
  try {
    report = co_await SubtitleToolsAndMediaProbeEngine::probeMediaFile(platform::Url::fileURL(path));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!report) emitError(failure, jsonMode, 1);

  if (jsonMode) {
    ProbePayload payload;
    payload.report = *report;
    payload.report.path = asJsonText(report->path);
    payload.report.fileName = asJsonText(report->fileName);
    payload.summary = asJsonText(probeSummary(*report));
    printJSON(payload.toJson());
  } else {
    std::string text = probeText(*report);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

}  // namespace strevio::StrevioCLI
