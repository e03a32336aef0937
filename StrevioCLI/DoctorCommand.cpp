#include "StrevioCLI/DoctorCommand.h"

#include <cstdio>
#include <optional>

#include "Platform/Text/DisplayText.h"
#include "Platform/Url/Url.h"
#include "StrevioCLI/DoctorPayload.h"
#include "StrevioCLI/StrevioCLI.h"
#include "StrevioCore/Services/MediaPlayerDoctorEngine.h"
#include "StrevioCore/Services/PlaybackLibraryStore.h"

namespace strevio::StrevioCLI {

namespace {

constexpr int64_t kMaxRecentItems = 30;

std::string statusWord(StrevioDoctorSeverity severity) {
  switch (severity) {
    case StrevioDoctorSeverity::pass:
      return "PASS";
    case StrevioDoctorSeverity::warning:
      return "WARNING";
    case StrevioDoctorSeverity::fail:
      return "FAIL";
  }
  return "FAIL";
}

// JSON text must be UTF-8; a file name that is not (a Latin-1 name from an old disk) is shown with
// U+FFFD in place of its bad bytes rather than losing the whole report.
std::string asJsonText(const std::string& bytes) { return platform::DisplayText::forJson(bytes); }

std::optional<std::string> asJsonText(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  return asJsonText(*bytes);
}

// Details name files and folders; a line break in a name must not start a line of its own.
std::string shown(const std::string& text) { return platform::DisplayText::forTerminal(text); }

DoctorPayload jsonSafePayload(const StrevioDoctorReport& report) {
  DoctorPayload payload = DoctorPayload::fromReport(report);
  payload.summary = asJsonText(payload.summary);
  for (auto& check : payload.checks) {
    check.title = asJsonText(check.title);
    check.detail = asJsonText(check.detail);
    check.remediation = asJsonText(check.remediation);
    check.technicalDetails = asJsonText(check.technicalDetails);
  }
  return payload;
}

}  // namespace

std::string doctorText(const StrevioDoctorReport& report) {
  std::string text =
      "Strevio Doctor: " + statusWord(report.overallStatus) + " (" + std::to_string(report.healthScore) + "/100)\n";
  text += "  " + shown(report.summary) + "\n";
  for (const auto& check : report.checks) {
    text += "  [" + statusWord(check.status) + "] " + shown(check.title) + ": " + shown(check.detail) + "\n";
    if (check.remediation) text += "         Fix: " + shown(*check.remediation) + "\n";
  }
  return text;
}

asio::awaitable<void> runDoctor(const std::vector<std::string>& rest, bool jsonMode) {
  const auto positionals = collectPositionals(rest, {});
  std::optional<platform::Url> target;
  if (!positionals.empty()) target = platform::Url::fileURL(resolvePathArgument(positionals.front()));

  // Opening the store only reads the document; the doctor never writes through it.
  PlaybackLibraryStore store(std::nullopt, kMaxRecentItems);
  const StrevioDoctorReport report = co_await MediaPlayerDoctorEngine::run(store, std::move(target));

  if (jsonMode) {
    printJSON(jsonSafePayload(report).toJson());
  } else {
    writeOut(stdout, doctorText(report));
  }
  // Ends at once, as the failing commands do: no queued work or static destructor runs afterwards.
  if (report.overallStatus == StrevioDoctorSeverity::fail) exitProcess(1);
}

}  // namespace strevio::StrevioCLI
