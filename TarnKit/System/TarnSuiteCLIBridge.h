#pragma once
// Carrying a headless suite command out through the target's command-line tool: finding the tool,
// turning an envelope into its arguments, running it under a watchdog and condensing its output into
// one line. A value from a payload or a target name that would land in a positional argument and
// begins with "-" is refused (the tool would read it as an option), and the command then has no
// command-line form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Notifications/Distributed/DistributedNotificationCenter.h"
#include "Platform/Url/Url.h"
#include "TarnKit/System/TarnSuiteApp.h"
#include "TarnKit/System/TarnSuiteCLIInvocation.h"
#include "TarnKit/System/TarnSuiteCommandEnvelope.h"
#include "TarnKit/System/TarnSuiteCommandResult.h"

namespace tarn::TarnSuiteCLIBridge {

// The tool names of an application, in the order they are tried.
std::vector<std::string> cliBinaryNames(TarnSuiteApp app);
// The first executable among: each extra folder with each name; the installed bundle's
// Contents/MacOS, Contents/Helpers and Contents/Resources/bin with each name; ~/.local/bin with each
// name; then the kit's locator for each name.
std::optional<platform::Url> cliExecutableURL(TarnSuiteApp app, const std::vector<std::string>& extraSearchDirectories,
                                              std::string_view systemApplicationsDirectory =
                                                  TarnSuiteApps::systemApplicationsDirectory);
bool isCLIAvailable(TarnSuiteApp app);

std::optional<TarnSuiteCLIInvocation> invocation(const TarnSuiteCommandEnvelope& envelope);
// "on", "off" or "toggle".
std::string normalizeToggleAction(const std::optional<std::string>& value);
struct PathAndSQL {
  std::string path;
  std::string sql;
};
std::optional<PathAndSQL> parsePathAndSQL(const std::optional<std::string>& payload,
                                          const std::optional<std::string>& targetName);
// Controls in the line (escape sequences, C1) become U+FFFD.
std::string extractSummary(std::string_view stdoutText, std::string_view stderrText, std::string_view binaryName,
                           int32_t exitCode);

// Nothing when the envelope has no command-line form or no tool is found. Blocks until the tool ends
// or the watchdog stopped it.
std::optional<TarnSuiteCommandResult> runCLI(const TarnSuiteCommandEnvelope& envelope,
                                             const std::vector<std::string>& extraSearchDirectories,
                                             double timeoutSeconds);
TarnSuiteCommandResult runRawCLI(TarnSuiteApp app, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& extraSearchDirectories, double timeoutSeconds);
// The summary of a run whose tool printed more than the runner keeps (it was stopped then).
std::string outputLimitSummary(std::string_view binaryName);
// Runs the tool; a tool that prints more than the runner's full-capture limit is stopped there and its
// result, not succeeded, says so. After the time-out (at least 1 s; clamped to what a nanosecond count holds, NaN as
// the least) the run is cancelled, and a tool that outlasts SIGTERM is killed with its group.
TarnSuiteCommandResult runExecutable(const platform::Url& executable, const std::vector<std::string>& arguments,
                                     double timeoutSeconds);
// "com.veyra.suite.datachanged." + the display name in lower case.
std::string dataChangedNotificationName(TarnSuiteApp app);
// Tells every peer that the application's own data changed: posts that name with no object on the
// given centre (the process-wide one when none is given).
void postDataChanged(TarnSuiteApp app, platform::DistributedNotificationCenter* center = nullptr);

// The watchdog's wait in nanoseconds.
int64_t watchdogNanoseconds(double timeoutSeconds);

}  // namespace tarn::TarnSuiteCLIBridge
