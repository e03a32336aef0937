/*
 * Turns a suite command into a call of the target application's command-line tool, runs the tool
 * and condenses its output into one result. invocation maps the command to an application and
 * arguments, cliExecutableURL finds the tool, runExecutable runs it under a timeout, and
 * extractSummary picks the line to show. runCLI joins these steps and returns nothing if there is
 * no form or no tool, while runRawCLI takes ready-made arguments and reports a missing tool as a
 * failed result. No state is kept between calls, so the tool is searched for anew each time.
 */
#include "TarnKit/System/TarnSuiteCLIBridge.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/DisplayText.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/System/TarnBinaryLocator.h"
#include "TarnKit/System/TarnProcessCancellation.h"
#include "TarnKit/System/TarnProcessError.h"
#include "TarnKit/System/TarnProcessRunner.h"

namespace tarn::TarnSuiteCLIBridge {

namespace {

using K = TarnSuiteCommandKind;
using A = TarnSuiteApp;
using Args = std::vector<std::string>;
using platform::FilePaths::appending;

bool isSpaceOrBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view text, bool horizontalOnly = false) {
  const auto blank = [&](char c) { return horizontalOnly ? (c == ' ' || c == '\t') : isSpaceOrBreak(c); };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Makes absent, empty and blank text the same: " x " becomes "x" and "   " becomes nothing, so
// mapped can test for a value with a plain if.
std::optional<std::string> present(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string text = trimmed(*value);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> either(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a ? a : b;
}

std::string lowerName(A app) { return platform::AsciiText::lowercased(TarnSuiteApps::rawValue(app)); }

// The table of command-line forms; nothing for kinds without one or missing a needed value.
std::optional<TarnSuiteCLIInvocation> mapped(const TarnSuiteCommandEnvelope& e, bool& refused) {
  const auto P = present(e.payload);
  const auto N = present(e.targetName);
  // A PID of 1 or less counts as missing: 1 is the system's first process, and 0 and negative
  // numbers stand for process groups where a signal is sent.
  const std::optional<std::string> pid =
      e.targetPID && *e.targetPID > 1 ? std::optional<std::string>(std::to_string(*e.targetPID)) : std::nullopt;
  // PN prefers the payload and falls back to the target name; NP does the reverse. With payload
  // "a" and target name "b", PN is "a" and NP is "b"; with only one present, both give that one.
  const auto PN = either(P, N);
  const auto NP = either(N, P);
  // A value from the sender placed where the tool reads positional arguments.
  const auto positional = [&](const std::string& value) -> std::string {
    // A leading dash could make the tool read the value as an option, as with a target name of
    // "--all" after "kill-tree". The flag is only raised here; the case goes on building its
    // arguments, and invocation throws them away.
    if (!value.empty() && value.front() == '-') refused = true;
    return value;
  };
  const auto make = [&](A app, Args args) { return std::optional<TarnSuiteCLIInvocation>(TarnSuiteCLIInvocation{app, std::move(args)}); };
  const std::optional<TarnSuiteCLIInvocation> none;
  switch (e.kind) {
    case K::norvikSmartOffload: return make(A::norvik, {"offload", "--mode", "gentle", "--json"});
    case K::norvikBalancedOffload: return make(A::norvik, {"offload", "--mode", "balanced", "--json"});
    case K::norvikThawAll: return make(A::norvik, {"thaw", "--all", "--json"});
    case K::norvikFreezePID: {
      // A name alone is not enough here: without a usable PID there is no command, and N is only
      // added as "--name".
      if (!pid) return none;
      Args args{"freeze", *pid, "--json"};
      if (N) args.insert(args.end(), {"--name", positional(*N)});
      return make(A::norvik, args);
    }
    case K::quarnelAllFrozen: return make(A::quarnel, {"kill-frozen", "--json"});
    case K::quarnelProcessTree:
      // A PID wins over any name, so a name is checked and passed only when no PID above 1 came
      // with the command.
      if (pid) return make(A::quarnel, {"kill-tree", *pid, "--json"});
      if (!NP) return none;
      return make(A::quarnel, {"kill-tree", positional(*NP), "--json"});
    // normalizeToggleAction returns "on", "off" or "toggle" and nothing else, so its result needs
    // no check by positional.
    case K::rusmereToggleTopUp: return make(A::rusmere, {"topup", normalizeToggleAction(P), "--json"});
    case K::belquinNewIdentity: return make(A::belquin, {"newnym", "--json"});
    case K::zorrickToggleShield: return make(A::zorrick, {"shield", normalizeToggleAction(P), "--json"});
    case K::zorrickSwitchProfile:
      if (!PN) return none;
      return make(A::zorrick, {"profile", positional(*PN), "--json"});
    case K::lumbrecRunWorkflow: {
      Args args{"run"};
      if (NP) args.push_back(positional(*NP));
      args.push_back("--json");
      return make(A::lumbrec, args);
    }
    case K::kelvishQuickSearch:
      if (!PN) return none;
      return make(A::kelvish, {"search", positional(*PN), "--limit", "25", "--json"});
    case K::yolvaneSaveURL: {
      // With no payload the clipboard is named as the source and a target name is ignored; with
      // one, the target name becomes the title.
      if (!P) return make(A::yolvane, {"save", "--clipboard", "--json"});
      Args args{"save", positional(*P), "--json"};
      if (N) args.insert(args.end(), {"--title", positional(*N)});
      return make(A::yolvane, args);
    }
    case K::arventaAskPrompt:
      if (!P) return none;
      return make(A::arventa, {"ask", positional(*P), "--json"});
    case K::arventaIndexFolder:
      if (!P) return none;
      return make(A::arventa, {"index", positional(*P), "--json"});
    case K::gilvaneRunQuery:
    case K::calvrinRunSQL: {
      const auto ps = parsePathAndSQL(P, N);
      if (!ps) return none;
      const bool gilvane = e.kind == K::gilvaneRunQuery;
      // Path and SQL are checked separately after splitting, so a dash at the start of the SQL
      // refuses the command just as one in the path does.
      return make(gilvane ? A::gilvane : A::calvrin,
                  {gilvane ? "query" : "sql", positional(ps->path), positional(ps->sql), "--json"});
    }
    case K::harbrelParkFolder:
      if (!P) return none;
      return make(A::harbrel, {"park", positional(*P)});
    case K::harbrelToggleTLS: return make(A::harbrel, {"secure", P ? positional(*P) : std::string("all")});
    case K::jovrelRefresh: return make(A::jovrel, {"status", "--json"});
    case K::jovrelStartAll: return make(A::jovrel, {"start-all", "--json"});
    case K::jovrelStopAll: return make(A::jovrel, {"stop-all", "--json"});
    case K::jovrelPruneDangling: return make(A::jovrel, {"prune", "--json"});
    case K::lestromRefresh:
    case K::lestromGenerateAICommit: {
      Args args{e.kind == K::lestromRefresh ? "refresh" : "ai-commit"};
      if (PN) args.push_back(positional(*PN));
      args.push_back("--json");
      return make(A::lestrom, args);
    }
    case K::kalvernRefreshDrives: return make(A::kalvern, {"list", "--json"});
    case K::kalvernEjectAllExternal: return make(A::kalvern, {"eject-all", "--json"});
    case K::mordaneToggleLockdown: return make(A::mordane, {"lockdown", normalizeToggleAction(P), "--json"});
    case K::mordaneSetMode:
      if (!PN) return none;
      return make(A::mordane, {"mode", positional(*PN), "--json"});
    case K::mordaneSwitchProfile:
      if (!PN) return none;
      return make(A::mordane, {"profile", positional(*PN), "--json"});
    case K::mordaneBlockProcess:
      if (!NP) return none;
      return make(A::mordane, {"block", positional(*NP), "--json"});
    case K::nimbrelRefresh: return make(A::nimbrel, {"list", "--json"});
    case K::nimbrelStartMachine:
      if (!NP) return none;
      return make(A::nimbrel, {"start", positional(*NP), "--headless"});
    case K::nimbrelStopMachine:
      if (!NP) return none;
      return make(A::nimbrel, {"stop", positional(*NP)});
    case K::nimbrelCreateSnapshot: {
      // The target name goes before the payload: "vm" and "before" give "snapshot vm before",
      // while a lone value takes the first place whichever field it came from.
      if (!N && !P) return none;
      Args args{"snapshot"};
      if (N) args.push_back(positional(*N));
      if (P) args.push_back(positional(*P));
      return make(A::nimbrel, args);
    }
    case K::eskerinQuickUpscale:
      if (!PN) return none;
      return make(A::eskerin, {"upscale", positional(*PN), "--scale", "2", "--json"});
    case K::eskerinRemoveBackground:
      if (!PN) return none;
      return make(A::eskerin, {"remove-bg", positional(*PN), "--json"});
    case K::pelwickScanDevices: return make(A::pelwick, {"scan", "--json"});
    case K::pelwickStartBackup:
    case K::pelwickExportMessages: {
      Args args{e.kind == K::pelwickStartBackup ? "backup" : "export-messages"};
      if (PN) args.push_back(positional(*PN));
      args.push_back("--json");
      return make(A::pelwick, args);
    }
    case K::quinvaleScanSnapshots:
      return make(A::quinvale, {"snapshots", P ? positional(*P) : std::string("/"), "--json"});
    case K::sarvelSwitchTopology:
      if (!P) return none;
      return make(A::sarvel, {"mode", positional(*P), "--json"});
    case K::sarvelToggleKillSwitch: return make(A::sarvel, {"killswitch", normalizeToggleAction(P), "--json"});
    case K::sarvelImportURI:
      if (!P) return none;
      return make(A::sarvel, {"import", positional(*P), "--json"});
    case K::tindrelRunAll: return make(A::tindrel, {"run", "--all"});
    case K::tindrelRunPlan:
      // With neither payload nor target name this builds the same call as tindrelRunAll instead of
      // giving nothing.
      if (!PN) return make(A::tindrel, {"run", "--all"});
      return make(A::tindrel, {"run", positional(*PN)});
    case K::sandrikToggleShield: return make(A::sandrik, {"shield", normalizeToggleAction(P), "--json"});
    case K::sandrikSyncProjectRules: return make(A::sandrik, {"sync-rules", "--json"});
    case K::tolvernCompleteTask:
      if (!P) return none;
      return make(A::tolvern, {"done", positional(*P)});
    case K::tolvernRefreshFromFocus: return make(A::tolvern, {"status", "--json"});
    case K::verrinScanApp:
      if (!PN) return none;
      return make(A::verrin, {"scan", positional(*PN), "--json"});
    case K::verrinScanOrphans: return make(A::verrin, {"orphans", "--json"});
    case K::lindquelSwitchProfile:
      if (!PN) return none;
      return make(A::lindquel, {"profile", "use", positional(*PN), "--json"});
    case K::lindquelScanNow: return make(A::lindquel, {"status", "--json"});
    case K::lindquelPrivacyAudit: return make(A::lindquel, {"privacy-audit", "--json"});
    case K::brevaneScanMac: return make(A::brevane, {"scan-mac", "--json"});
    case K::brevaneScanMobile: return make(A::brevane, {"scan-mobile", "--json"});
    case K::brevaneExportPDF: {
      Args args{"export-pdf", "--json"};
      if (P) args.insert(args.end(), {"--out", positional(*P)});
      return make(A::brevane, args);
    }
    case K::brevaneVerifyReport:
      if (!PN) return none;
      return make(A::brevane, {"verify-report", positional(*PN), "--json"});
    case K::brevaneDoctor: return make(A::brevane, {"doctor", "--json"});
    default: return none;
  }
}

std::optional<std::string> textMember(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

TarnSuiteCommandResult notFound(TarnSuiteApp app) {
  const std::string name(TarnSuiteApps::rawValue(app));
  // 127 is the code shells use for a command that was not found.
  return TarnSuiteCommandResult{false, 127, "", name + " CLI binary not found.", TarnSuiteCommandTransport::unavailable(),
                                tarnText(name + " CLI is not installed.", name + " CLI aracı kurulu değil.")};
}

}  // namespace

// The order is the order of preference within a folder. Apart from the two applications listed by
// hand, the lower-case name with "-cli" comes before the bare one.
std::vector<std::string> cliBinaryNames(TarnSuiteApp app) {
  if (app == A::carvoss) return {"dremlow", "carvoss-cli", "carvoss"};
  if (app == A::nimbrel) return {"nimbrel", "nimbrel-cli"};
  return {lowerName(app) + "-cli", lowerName(app)};
}

std::optional<platform::Url> cliExecutableURL(TarnSuiteApp app, const std::vector<std::string>& extraSearchDirectories,
                                              std::string_view systemApplicationsDirectory) {
  // Candidates are listed by place first and by name second, so a less preferred name in an
  // earlier folder beats the preferred name in a later one. With two names, one extra folder and
  // an installed bundle there are 2 + 6 + 2 = 10 paths to try before the general lookup by name.
  const auto names = cliBinaryNames(app);
  std::vector<std::string> candidates;
  for (const auto& folder : extraSearchDirectories)
    for (const auto& name : names) candidates.push_back(appending(folder, name));
  if (const auto bundle = TarnSuiteApps::installedURL(app, systemApplicationsDirectory)) {
    for (const char* sub : {"Contents/MacOS", "Contents/Helpers", "Contents/Resources/bin"})
      for (const auto& name : names) candidates.push_back(appending(appending(bundle->path(), sub), name));
  }
  for (const auto& name : names)
    candidates.push_back(appending(appending(platform::FilePaths::homeDirectory(), ".local/bin"), name));
  for (const auto& path : candidates)
    if (TarnBinaryLocator::isExecutableFile(path)) return platform::Url::fileURL(path);
  for (const auto& name : names)
    if (auto url = TarnBinaryLocator::locate(name, platform::Bundle::main(), {})) return url;
  return std::nullopt;
}

// Looks without extra folders, so a tool that lies only in a folder passed to runCLI may not be
// seen here.
bool isCLIAvailable(TarnSuiteApp app) { return cliExecutableURL(app, {}).has_value(); }

std::optional<TarnSuiteCLIInvocation> invocation(const TarnSuiteCommandEnvelope& envelope) {
  bool refused = false;
  // mapped reports a refusal through the flag, not through its result: the arguments it returns
  // may still contain the refused value and must not be used.
  auto result = mapped(envelope, refused);
  if (refused) return std::nullopt;
  return result;
}

// Letter case does not matter but blanks do: "ON" gives "on", while " on " gives "toggle" unless
// it is trimmed first, as mapped does. Unknown words give "toggle" too.
std::string normalizeToggleAction(const std::optional<std::string>& value) {
  if (!value) return "toggle";
  const std::string word = platform::AsciiText::lowercased(*value);
  for (const char* on : {"on", "enable", "enabled", "true", "1"})
    if (word == on) return "on";
  for (const char* off : {"off", "disable", "disabled", "false", "0"})
    if (word == off) return "off";
  return "toggle";
}

std::optional<PathAndSQL> parsePathAndSQL(const std::optional<std::string>& payload,
                                          const std::optional<std::string>& targetName) {
  // Three forms are tried in turn, and one that yields an empty half falls through to the next: a
  // JSON object, "path::sql", and last the target name as path with the whole payload as SQL.
  // {"file": "a.db", "query": "select 1"} and "a.db::select 1" both give "a.db" and "select 1".
  if (!payload) return std::nullopt;
  const std::string& p = *payload;
  if (!p.empty() && p.front() == '{') {
    if (const auto json = platform::JsonReader::parse(p); json && json->is_object()) {
      // The first key wins as soon as it holds text, even empty text: an empty "path" is not
      // replaced by "file", and this form then fails.
      const auto path = either(textMember(*json, "path"), textMember(*json, "file"));
      const auto sql = either(textMember(*json, "sql"), textMember(*json, "query"));
      if (path && sql) {
        PathAndSQL result{trimmed(*path), trimmed(*sql)};
        if (!result.path.empty() && !result.sql.empty()) return result;
      }
    }
  }
  // Splits at the first "::", so later ones stay in the SQL: "a.db::select x::text" gives "a.db"
  // and "select x::text".
  if (const auto at = p.find("::"); at != std::string::npos) {
    PathAndSQL result{trimmed(std::string_view(p).substr(0, at)), trimmed(std::string_view(p).substr(at + 2))};
    if (!result.path.empty() && !result.sql.empty()) return result;
  }
  if (targetName && !targetName->empty() && !p.empty()) return PathAndSQL{*targetName, p};
  return std::nullopt;
}

namespace {

std::string rawSummary(std::string_view stdoutText, std::string_view stderrText, std::string_view binaryName,
                       int32_t exitCode) {
  // Taken only when the output parses as JSON. An object gives the first non-empty text among the
  // three keys in that order, and one without any goes on to the line scan; an array of three
  // gives the tool's name and "3 item(s)".
  if (const auto json = platform::JsonReader::parse(stdoutText)) {
    if (json->is_object()) {
      for (const char* key : {"summary", "message", "error"})
        if (const auto text = textMember(*json, key); text && !text->empty()) return *text;
    } else if (json->is_array()) {
      return std::string(binaryName) + ": " + std::to_string(json->size()) + " item(s)";
    }
  }
  // The error output is read only if the tool failed and wrote some; a failure with empty error
  // output is summed up from the standard output.
  const std::string_view scan = exitCode != 0 && !stderrText.empty() ? stderrText : stdoutText;
  std::size_t start = 0;
  // The bound includes the size itself, where substr is still valid and gives an empty line; the
  // next start lies past it and ends the loop. The empty line inside "\r\n" is skipped.
  while (start <= scan.size()) {
    std::size_t end = start;
    while (end < scan.size() && scan[end] != '\n' && scan[end] != '\r' && scan[end] != '\v' && scan[end] != '\f') ++end;
    const auto line = scan.substr(start, end - start);
    if (!trimmed(line, true).empty()) {
      std::string result = trimmed(line);
      if (!result.empty()) return result;
    }
    start = end + 1;
  }
  if (exitCode != 0) return std::string(binaryName) + " exited with code " + std::to_string(exitCode) + ".";
  return std::string(binaryName) + " completed.";
}

}  // namespace

std::string extractSummary(std::string_view stdoutText, std::string_view stderrText, std::string_view binaryName,
                           int32_t exitCode) {
  // The line is shown to the user: a tool's escape sequences and other controls do not get through.
  return platform::DisplayText::forTerminal(rawSummary(stdoutText, stderrText, binaryName, exitCode));
}

std::string outputLimitSummary(std::string_view binaryName) {
  return platform::DisplayText::forTerminal(binaryName) + " printed more than " +
         std::to_string(TarnProcessRunner::fullCaptureLimit / (1024 * 1024)) + " MiB and was stopped.";
}

std::string dataChangedNotificationName(TarnSuiteApp app) { return "com.veyra.suite.datachanged." + lowerName(app); }

void postDataChanged(TarnSuiteApp app, platform::DistributedNotificationCenter* center) {
  (center != nullptr ? *center : platform::DistributedNotificationCenter::defaultCenter())
      .post(dataChangedNotificationName(app));
}

// The result lies between 1 second and 9.0e9 seconds: 0.25 gives 1000000000, 2.5 gives 2500000000,
// and infinity gives 9.0e18, where INT64_MAX is about 9.22e18.
int64_t watchdogNanoseconds(double timeoutSeconds) {
  // Clamped before the conversion: a NaN, an infinity or a huge value would make it undefined.
  constexpr double largestSeconds = 9.0e9;  // below INT64_MAX nanoseconds
  // NaN is handled first because both comparisons below are false for it and would let it through.
  double seconds = std::isnan(timeoutSeconds) ? 1.0 : timeoutSeconds;
  if (seconds < 1.0) seconds = 1.0;
  if (seconds > largestSeconds) seconds = largestSeconds;
  return static_cast<int64_t>(seconds * 1e9);
}

TarnSuiteCommandResult runExecutable(const platform::Url& executable, const std::vector<std::string>& arguments,
                                     double timeoutSeconds) {
  const std::string path = executable.path();
  const auto slash = path.rfind('/');
  const std::string binaryName = slash == std::string::npos ? path : path.substr(slash + 1);
  auto cancellation = std::make_shared<TarnProcessCancellation>();

  std::mutex lock;
  std::condition_variable wake;
  bool finished = false;
  // Cancels the run if the deadline passes before finished is set. It uses this function's locals
  // by reference, so it must be joined before they go. The time counts from when this thread gets
  // going, not from the start of the tool.
  std::thread watchdog([&, cancellation] {
    std::unique_lock guard(lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(watchdogNanoseconds(timeoutSeconds));
    // wait_until returns the predicate's value, so a spurious wake-up does not cancel, and a run
    // that ended before the thread got here is seen at once.
    if (!wake.wait_until(guard, deadline, [&] { return finished; })) cancellation->cancel();
  });

  TarnSuiteCommandResult result;
  // Both kinds of exception become results with exit code -1, so that control reaches the join;
  // destroying a thread that is still joinable ends the program.
  try {
    const auto ran = TarnProcessRunner::run(executable, arguments, std::nullopt, std::nullopt, true, cancellation);
    const std::string out = trimmed(ran.stdoutString());
    const std::string err = trimmed(ran.stderrString());
    // Reaching the output limit fails the command even if the exit code is 0, and the text is not
    // searched for a summary.
    if (ran.stdoutLimitReached) {
      result = TarnSuiteCommandResult{
          false, ran.exitCode, out, err, TarnSuiteCommandTransport::cli(binaryName), outputLimitSummary(binaryName)};
    } else {
      result = TarnSuiteCommandResult{ran.exitCode == 0,
                                      ran.exitCode,
                                      out,
                                      err,
                                      TarnSuiteCommandTransport::cli(binaryName),
                                      extractSummary(out, err, binaryName, ran.exitCode)};
    }
  } catch (const TarnProcessError& error) {
    const std::string text = error.errorDescription();
    result = TarnSuiteCommandResult{false, -1, "", text, TarnSuiteCommandTransport::cli(binaryName), text};
  } catch (const std::exception& error) {
    result = TarnSuiteCommandResult{false, -1, "", error.what(), TarnSuiteCommandTransport::cli(binaryName), error.what()};
  }
  {
    // Set under the mutex, or the watchdog could test the flag just before the change and then
    // miss the notification, sleeping until the deadline.
    std::lock_guard guard(lock);
    finished = true;
  }
  wake.notify_all();
  watchdog.join();
  return result;
}

TarnSuiteCommandResult runRawCLI(TarnSuiteApp app, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& extraSearchDirectories, double timeoutSeconds) {
  const auto tool = cliExecutableURL(app, extraSearchDirectories);
  if (!tool) return notFound(app);
  // The arguments are passed on as given; the check for leading dashes belongs to invocation.
  return runExecutable(*tool, arguments, timeoutSeconds);
}

std::optional<TarnSuiteCommandResult> runCLI(const TarnSuiteCommandEnvelope& envelope,
                                             const std::vector<std::string>& extraSearchDirectories,
                                             double timeoutSeconds) {
  // An empty return means that no tool was run; one that ran and failed gives a result instead.
  const auto call = invocation(envelope);
  if (!call) return std::nullopt;
  const auto tool = cliExecutableURL(call->targetApp, extraSearchDirectories);
  if (!tool) return std::nullopt;
  return runExecutable(*tool, call->arguments, timeoutSeconds);
}

}  // namespace tarn::TarnSuiteCLIBridge
