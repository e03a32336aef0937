/*
 * Runs the probe command: takes a path from the arguments, awaits the engine's report and prints
 * it as text or JSON. Both modes start from the same summary line, but each cleans outside text in
 * its own way, for the terminal or for JSON. Failures leave through emitError, which does not
 * return, so the later steps can rely on having a path and a report.
 */
#include "StrevioCLI/ProbeCommand.h"

#include <cstdio>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/DisplayText.h"
#include "Platform/Url/Url.h"
#include "StrevioCLI/ProbePayload.h"
#include "StrevioCLI/StrevioCLI.h"
#include "StrevioCore/Engine/MediaFileProbe.h"

namespace strevio::StrevioCLI {

std::string probeSummary(const MediaFileProbeReport& report) {
  std::string picture = "audio-only";
  // Needs both dimensions; with only one known the text stays "audio-only". The HDR mark is added
  // independently of that.
  if (report.width && report.height) picture = fmt::format("{}\u00d7{}", *report.width, *report.height);
  if (report.isHDR) picture += " HDR";
  return fmt::format("{}: {} \u00b7 {:.1f}s \u00b7 video={}, audio={}, sub={}", report.fileName, picture,
                     report.durationSeconds, report.videoTrackCount, report.audioTrackCount, report.subtitleTrackCount);
}

std::string probeText(const MediaFileProbeReport& report) {
  // The file name and the code come from outside: no terminal control of theirs reaches the terminal.
  std::string text = platform::DisplayText::forTerminal(probeSummary(report)) + "\n";
  if (report.videoCodecFourCC) {
    text += "  Codec: " + platform::DisplayText::fourCharacterCode(*report.videoCodecFourCC) + "\n";
  }
  if (report.nominalFrameRate) {
    text += "  FPS:   " + platform::NumberText::doubleWithFraction(*report.nominalFrameRate) + "\n";
  }
  if (report.estimatedBitrateKbps) {
    text += "  Rate:  " + platform::NumberText::doubleWithFraction(*report.estimatedBitrateKbps) + " kbps\n";
  }
  return text;
}

// The coroutine holds rest by reference, so the caller must keep the vector alive until the await
// completes.
asio::awaitable<void> runProbe(const std::vector<std::string>& rest, bool jsonMode) {
  auto positionals = collectPositionals(rest, {});
  if (positionals.empty()) emitError("Usage: strevio probe <media-file> [--json]", jsonMode, 2);
  // Only the first positional is probed; further ones are ignored.
  const std::string path = resolvePathArgument(positionals.front());

  std::optional<MediaFileProbeReport> report;
  std::string failure;
  // Only std::exception is turned into a message here; anything else passes on to the caller.
  try {
    report = co_await SubtitleToolsAndMediaProbeEngine::probeMediaFile(platform::Url::fileURL(path));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!report) emitError(failure, jsonMode, 1);

  if (jsonMode) {
    ProbePayload payload;
    // Works on a copy, so the summary below is still built from the report as probed and cleaned
    // once, as a whole.
    payload.report = *report;
    // A file name that is not UTF-8 shows with U+FFFD rather than failing a probe that worked.
    payload.report.path = platform::DisplayText::forJson(report->path);
    payload.report.fileName = platform::DisplayText::forJson(report->fileName);
    if (payload.report.videoCodecFourCC) {
      payload.report.videoCodecFourCC = platform::DisplayText::forJson(*payload.report.videoCodecFourCC);
    }
    payload.summary = platform::DisplayText::forJson(probeSummary(*report));
    printJSON(payload.toJson());
  } else {
    writeOut(stdout, probeText(*report));
  }
}

}  // namespace strevio::StrevioCLI
