#include "StrevioCLI/StrevioCLI.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/DisplayText.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCLI/DoctorCommand.h"
#include "StrevioCLI/ErrorPayload.h"
#include "StrevioCLI/PlaylistCommand.h"
#include "StrevioCLI/ProbeCommand.h"
#include "StrevioCLI/SubtitleCommands.h"
#include "StrevioCLI/VersionPayload.h"

namespace strevio::StrevioCLI {

const char* const usageText =
    "Strevio CLI (strevio) \u2014 Headless Media Probe, Subtitle Retimer & IPTV Playlist CLI\n"
    "\n"
    "USAGE:\n"
    "  strevio probe <media-file> [--json]\n"
    "  strevio sub-info <subtitle-file> [--json]\n"
    "  strevio sub-retime <in.srt|vtt|ass> [--out <path>] [--offset <sec>] [--from-fps <fps>] [--to-fps <fps>] "
    "[--strip-sdh] [--format srt|vtt] [--json]\n"
    "  strevio m3u-list <playlist.m3u> [--group <name>] [--json]\n"
    "  strevio doctor [media-or-sub] [--json]\n"
    "  strevio --version [--json]\n";

namespace {

constexpr const char* kFallbackVersion = "1.2.0";
constexpr const char* kFallbackBuild = "120";

// errno of the first failed write or flush of standard output or standard error; 0 while none failed.
std::atomic<int> firstOutputError{0};

void noteOutputError(int errorNumber) {
  int none = 0;
  // A stream can fail without errno (an earlier failure left its error flag set): still a failure.
  firstOutputError.compare_exchange_strong(none, errorNumber != 0 ? errorNumber : EIO);
}

void printUsage() {
  writeOut(stdout, usageText);
}

void runVersion(const Invocation& invocation, bool jsonMode) {
  auto [version, build] = resolvedAppVersion(invocation.programPath);
  std::string line = "strevio v" + version + " (" + build + ") (Veyra Headless Media & Subtitle CLI)";
  if (jsonMode) {
    VersionPayload payload;
    payload.version = version;
    payload.build = build;
    payload.summary = line;
    printJSON(payload.toJson());
  } else {
    writeOut(stdout, platform::DisplayText::forTerminal(line) + "\n");
  }
}

asio::awaitable<void> dispatch(const Invocation& invocation, const std::string& command, bool jsonMode,
                               const std::vector<std::string>& rest) {
  (void)rest;
  if (command == "-h" || command == "--help" || command == "help") {
    printUsage();
    co_return;
  }
  if (command == "-v" || command == "--version" || command == "version") {
    runVersion(invocation, jsonMode);
    co_return;
  }
  // Commands, in dispatch order.
  if (command == "probe" || command == "info") {
    co_await runProbe(rest, jsonMode);
    co_return;
  }
  if (command == "sub-info") {
    SubtitleCommands::runSubtitleInfo(rest, jsonMode);
    co_return;
  }
  if (command == "sub-retime" || command == "sub-convert") {
    SubtitleCommands::runRetime(rest, jsonMode);
    co_return;
  }
  if (command == "m3u-list" || command == "iptv") {
    runPlaylist(rest, jsonMode);
    co_return;
  }
  if (command == "doctor" || command == "diagnose" || command == "preflight") {
    co_await runDoctor(rest, jsonMode);
    co_return;
  }
  emitError("Unknown command '" + command + "'. Run `strevio --help`.", jsonMode, 2);
}

}  // namespace

asio::awaitable<void> main(Invocation invocation) {
  const auto& arguments = invocation.arguments;
  if (arguments.empty()) {
    printUsage();
    co_return;
  }
  const std::string command = platform::UnicodeText::lowercased(arguments.front());
  bool jsonMode = false;
  for (const auto& word : arguments) jsonMode = jsonMode || word == "--json";
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());

  std::exception_ptr failure;
  try {
    co_await dispatch(invocation, command, jsonMode, rest);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // A command that lets an error escape still fails the way every command fails.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      emitError(error.what(), jsonMode, 1);
    } catch (...) {
      emitError("Unexpected failure.", jsonMode, 1);
    }
  }
}

std::vector<std::string> collectPositionals(const std::vector<std::string>& words,
                                            const std::set<std::string>& flagsWithValues) {
  std::vector<std::string> positionals;
  for (std::size_t i = 0; i < words.size();) {
    const auto& word = words[i];
    if (flagsWithValues.count(word)) {
      i += 2;
      continue;
    }
    if (!word.starts_with("-")) positionals.push_back(word);
    ++i;
  }
  return positionals;
}

std::optional<std::string> optionValue(std::string_view name, const std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == name) {
      if (i + 1 < words.size()) return words[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<double> numberValue(std::string_view word) {
  // Non-finite offsets and frame rates would corrupt every cue, so "nan" and "inf" count as no number.
  return platform::NumberText::parseFiniteDouble(word);
}

std::string jsonLine(const nlohmann::json& payload) {
  std::string line;
  try {
    line = platform::JsonWriter::write(payload, platform::JsonStyle::compact);
  } catch (const platform::JsonEncodingError&) {
    // Printing nothing and exiting 0 would report a failure as success.
    emitError("Could not encode the result as JSON.", true, 1);
  }
  line += '\n';
  return line;
}

void printJSON(const nlohmann::json& payload) { writeOut(stdout, jsonLine(payload)); }

void writeOut(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) noteOutputError(errno);
}

int32_t finishOutput(int32_t exitCode) {
  for (std::FILE* stream : {stdout, stderr}) {
    errno = 0;
    if (std::fflush(stream) != 0) noteOutputError(errno);
    if (std::ferror(stream)) noteOutputError(0);
  }
  const int error = firstOutputError.load();
  if (error == 0) return exitCode;
  const std::string message = "Error: Could not write the result: " + platform::FileIO::describeError(error) + "\n";
  // Standard error may be the stream that failed; there is nowhere else to tell.
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  return exitCode == 0 ? 1 : exitCode;
}

void exitProcess(int32_t code) {
  // Ends at once, like a command that fails: no queued work or static destructor runs after the error.
  std::_Exit(finishOutput(code));
}

void emitError(const std::string& message, bool jsonMode, int32_t exitCode) {
  if (jsonMode) {
    // JSON text must be UTF-8; a message naming a file whose name is not gets U+FFFD in its place.
    std::string text = platform::DisplayText::forJson(message);
    ErrorPayload payload{false, text, text};
    std::string line;
    try {
      line = platform::JsonWriter::write(payload.toJson(), platform::JsonStyle::compact);
    } catch (const platform::JsonEncodingError&) {
      line = R"({"error":"Could not encode the result as JSON.","ok":false,"summary":"Could not encode the result as JSON."})";
    }
    writeOut(stdout, line + "\n");
  } else {
    writeOut(stderr, "Error: " + platform::DisplayText::forTerminal(message) + "\n");
  }
  exitProcess(exitCode);
}

std::pair<std::string, std::string> resolvedAppVersion(const std::string& programPath) {
  // A program started through PATH sees only its bare name; the path the shell found it at is the
  // program path, which the kernel knows.
  std::string path = programPath;
  if (path.find('/') == std::string::npos) {
    if (auto self = platform::FilePaths::resolvingSymlinks("/proc/self/exe")) path = *self;
  }
  path = platform::FilePaths::makeAbsolute(path);
  if (auto resolved = platform::FilePaths::resolvingSymlinks(path)) path = *resolved;
  std::optional<platform::PlistValue> plist;
  if (const auto contents = platform::Bundle::bundleContentsPath(path)) {
    plist = platform::PropertyList::readFile(platform::FilePaths::appending(*contents, "Info.plist"));
  }
  // An installed tool, <prefix>/bin/strevio, keeps it in <prefix>/share/strevio.
  if (!plist) {
    plist = platform::PropertyList::readFile(
        platform::FilePaths::appending(platform::Bundle::installedResourcesPath(path), "Info.plist"));
  }
  const platform::PlistDictionary* info = plist ? plist->get<platform::PlistDictionary>() : nullptr;
  if (!info) return {kFallbackVersion, kFallbackBuild};
  auto shortVersion = info->find("CFBundleShortVersionString");
  if (shortVersion == info->end() || !shortVersion->second.get<std::string>()) return {kFallbackVersion, kFallbackBuild};
  std::string build = "1";
  if (auto it = info->find("CFBundleVersion"); it != info->end()) {
    if (const auto* text = it->second.get<std::string>()) build = *text;
  }
  return {*shortVersion->second.get<std::string>(), build};
}

std::string resolvePathArgument(std::string_view argument) {
  return platform::FilePaths::resolveCommandLinePath(argument);
}

}  // namespace strevio::StrevioCLI
