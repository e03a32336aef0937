#include "StrevioCLI/SubtitleCommands.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/DisplayText.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/Url.h"
#include "StrevioCLI/RetimePayload.h"
#include "StrevioCLI/StrevioCLI.h"
#include "StrevioCLI/SubtitleInfoPayload.h"
#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Engine/SubtitleTextHelpers.h"
#include "StrevioCore/Engine/SubtitleToolsAndMediaProbeEngine.h"

namespace strevio::SubtitleCommands {

const char* const subtitleInfoUsage = "Usage: strevio sub-info <subtitle-file> [--json]";
const char* const retimeUsage =
    "Usage: strevio sub-retime <in.srt|vtt|ass> --out <out.srt|vtt> [--offset <sec>] [--from-fps 25] "
    "[--to-fps 23.976] [--strip-sdh] [--json]";

namespace {

// The summaries name files: no terminal control in a name reaches the terminal.
void printLine(const std::string& line) {
  StrevioCLI::writeOut(stdout, platform::DisplayText::forTerminal(line) + "\n");
}

SubtitleTrack readTrackOrExit(const std::string& path, bool jsonMode) {
  try {
    return SubtitleParser::parseFile(platform::Url::fileURL(path));
  } catch (const std::exception& error) {
    StrevioCLI::emitError(error.what(), jsonMode, 1);
  }
}

std::optional<double> numberOption(std::string_view name, const std::vector<std::string>& rest) {
  const auto word = StrevioCLI::optionValue(name, rest);
  if (!word) return std::nullopt;
  return StrevioCLI::numberValue(*word);
}

// The latest time a subtitle file states to the millisecond: past 2^53 ms a double no longer holds every
// millisecond (about 285,000 years; any later time is an offset or frame rate typed wrong).
constexpr double kLatestWritableSeconds = 9007199254740.991;

// The first cue that retiming moved beyond what a subtitle file can hold, or squeezed (through lost
// precision) below the tenth of a second every retimed cue lasts; its position from 1.
std::optional<std::size_t> firstUnwritableCue(const std::vector<SubtitleCue>& cues) {
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const SubtitleCue& cue = cues[i];
    if (!(cue.endTime <= kLatestWritableSeconds) || !(cue.endTime - cue.startTime >= 0.0999)) return i + 1;
  }
  return std::nullopt;
}

}  // namespace

void runSubtitleInfo(const std::vector<std::string>& rest, bool jsonMode) {
  const auto positionals = StrevioCLI::collectPositionals(rest, {});
  if (positionals.empty()) StrevioCLI::emitError(subtitleInfoUsage, jsonMode, 2);
  const std::string path = StrevioCLI::resolvePathArgument(positionals.front());
  const SubtitleTrack track = readTrackOrExit(path, jsonMode);

  const double span = track.cues.empty() ? 0 : track.cues.back().endTime;
  const std::string summary = platform::FilePaths::lastComponent(path) + ": " + std::to_string(track.cues.size()) +
                              " cue(s) [" + std::string(track.format.displayBadge()) + ", lang=" + track.languageCode +
                              ", span=" + fmt::sprintf("%.1f", span) + "s]";
  if (!jsonMode) {
    printLine(summary);
    StrevioCLI::exitProcess(0);
  }
  // A file name that is not UTF-8 shows with U+FFFD; the language code is read from the name.
  using platform::DisplayText::forJson;
  SubtitleInfoPayload payload;
  payload.path = forJson(path);
  payload.format = std::string(track.format.rawValue());
  payload.languageCode = forJson(track.languageCode);
  payload.cueCount = static_cast<int64_t>(track.cues.size());
  payload.durationSpanSeconds = std::round(span * 1000) / 1000;
  // Near the top of the double range the scaling overflows; the unrounded span is still exact enough.
  if (!std::isfinite(payload.durationSpanSeconds)) payload.durationSpanSeconds = span;
  payload.summary = forJson(summary);
  StrevioCLI::printJSON(payload.toJson());
  StrevioCLI::exitProcess(0);
}

void runRetime(const std::vector<std::string>& rest, bool jsonMode) {
  static const std::set<std::string> kValueOptions{"--out", "-o", "--offset", "--from-fps", "--to-fps", "--format"};
  const auto positionals = StrevioCLI::collectPositionals(rest, kValueOptions);
  if (positionals.empty()) StrevioCLI::emitError(retimeUsage, jsonMode, 2);
  const std::string inputPath = StrevioCLI::resolvePathArgument(positionals.front());

  const double offset = numberOption("--offset", rest).value_or(0);
  const std::optional<double> sourceFPS = numberOption("--from-fps", rest);
  const std::optional<double> targetFPS = numberOption("--to-fps", rest);
  bool stripSDH = false;
  for (const auto& word : rest) stripSDH = stripSDH || word == "--strip-sdh";
  std::optional<std::string> formatWord;
  if (auto word = StrevioCLI::optionValue("--format", rest)) formatWord = platform::UnicodeText::lowercased(*word);

  std::string outputPath;
  if (auto out = StrevioCLI::optionValue("--out", rest)) {
    outputPath = StrevioCLI::resolvePathArgument(*out);
  } else if (auto shortOut = StrevioCLI::optionValue("-o", rest)) {
    outputPath = StrevioCLI::resolvePathArgument(*shortOut);
  } else {
    const std::string folder = platform::FilePaths::deletingLastComponent(inputPath);
    const std::string stem = platform::FilePaths::deletingExtension(platform::FilePaths::lastComponent(inputPath));
    outputPath = platform::FilePaths::appending(folder, stem + "-synced." + (formatWord == "vtt" ? "vtt" : "srt"));
  }
  if (!formatWord) {
    formatWord = platform::UnicodeText::lowercased(platform::FilePaths::extension(outputPath)) == "vtt" ? "vtt" : "srt";
  }

  // Writing over the input would destroy it: the result is often smaller (a file the readers find no
  // cue in comes out empty) and an ASS file would lose its styling.
  if (platform::FileIO::isSameFile(inputPath, outputPath)) {
    StrevioCLI::emitError("The output '" + platform::FilePaths::lastComponent(outputPath) +
                              "' is the input file; choose another --out path.",
                          jsonMode, 1);
  }

  SubtitleTrack track = readTrackOrExit(inputPath, jsonMode);
  std::vector<SubtitleCue> cues =
      SubtitleToolsAndMediaProbeEngine::retime(std::move(track.cues), offset, sourceFPS, targetFPS);
  if (const auto position = firstUnwritableCue(cues)) {
    const SubtitleCue& cue = cues[*position - 1];
    StrevioCLI::emitError(fmt::format("Retiming moves cue {} to {:g} s - {:g} s, beyond what a subtitle file can hold; "
                                      "check --offset, --from-fps and --to-fps.",
                                      *position, cue.startTime, cue.endTime),
                          jsonMode, 1);
  }
  const std::size_t inputCueCount = cues.size();
  if (stripSDH) cues = SubtitleToolsAndMediaProbeEngine::stripSDHTags(cues);
  const SubtitleTextHelpers::CueBlockStyle style =
      *formatWord == "vtt" ? SubtitleTextHelpers::CueBlockStyle::webVTT : SubtitleTextHelpers::CueBlockStyle::srt;

  const std::string summary =
      "Wrote " + std::to_string(cues.size()) + " cue(s) (" + platform::UnicodeText::uppercased(*formatWord) +
      ", offset=" + platform::NumberText::doubleWithFraction(offset) + "s, stripSDH=" + (stripSDH ? "true" : "false") +
      ") -> " + platform::FilePaths::lastComponent(outputPath);
  // The result is made ready before the file is written: once the output is in place, nothing may
  // report the command as failed.
  std::string result;
  if (jsonMode) {
    using platform::DisplayText::forJson;
    RetimePayload payload;
    payload.inputPath = forJson(inputPath);
    payload.outputPath = forJson(outputPath);
    payload.format = forJson(*formatWord);
    payload.inputCueCount = static_cast<int64_t>(inputCueCount);
    payload.outputCueCount = static_cast<int64_t>(cues.size());
    payload.offsetSeconds = offset;
    payload.stripSDH = stripSDH;
    payload.summary = forJson(summary);
    result = StrevioCLI::jsonLine(payload.toJson());
  } else {
    result = platform::DisplayText::forTerminal(summary) + "\n";
  }

  std::vector<std::string> createdFolders;
  try {
    createdFolders = platform::FileIO::createDirectories(platform::FilePaths::deletingLastComponent(outputPath));
    // Written as it is made: the text of a large file is never held whole.
    platform::FileIO::writeFileAtomicallyInPieces(outputPath, [&](const platform::FileIO::PieceWriter& write) {
      SubtitleTextHelpers::writeCueBlocks(cues, style, write);
    });
  } catch (const std::exception& error) {
    platform::FileIO::removeCreatedDirectories(createdFolders);
    StrevioCLI::emitError(error.what(), jsonMode, 1);
  }
  StrevioCLI::writeOut(stdout, result);
  // The cues and texts of a large file need no freeing one by one: the process ends here.
  StrevioCLI::exitProcess(0);
}

}  // namespace strevio::SubtitleCommands
