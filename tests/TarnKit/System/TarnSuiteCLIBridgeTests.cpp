/*
 * Checks the path from a suite command to a finished tool run: an envelope is turned into
 * arguments, an executable is looked up, the tool runs under a time and output limit, and its
 * output is boiled down to one summary line. The first tests are pure and call the bridge with
 * literal values. The ones built on the fixture write small shell scripts into a temporary folder
 * and let the bridge find and start them, so they need a working /bin/sh and real time.
 * Throughout, an empty optional means that a command has no usable command line or tool, which
 * differs from a tool that ran and failed.
 */
#include "TarnKit/System/TarnSuiteCLIBridge.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TarnKit/System/TarnProcessRunner.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/System/SuiteRecordTestSupport.h"

namespace tarn {
namespace {

namespace B = TarnSuiteCLIBridge;
using K = TarnSuiteCommandKind;
using A = TarnSuiteApp;
using Args = std::vector<std::string>;

// The target is derived from the kind, so a test can't build a mismatched pair by accident. The
// optional values come in the order pid, name, payload, and the tables below write {} for one that
// is absent: envelope(kind, {}, "n", "p") has a name and a payload but no pid.
TarnSuiteCommandEnvelope envelope(K kind, std::optional<int32_t> pid = std::nullopt,
                                  std::optional<std::string> name = std::nullopt,
                                  std::optional<std::string> payload = std::nullopt) {
  return TarnSuiteCommandEnvelope(platform::Uuid(), test::sampleTime(), A::sandrik, TarnSuiteCommandKinds::targetApp(kind),
                                  kind, pid, std::move(name), std::move(payload));
}

// Reduces an invocation to its arguments so that rows can be compared directly. The target check
// happens on the way, so each row that yields a command line also proves that it goes to the
// application its kind belongs to.
std::optional<Args> argsOf(const TarnSuiteCommandEnvelope& e) {
  const auto call = B::invocation(e);
  if (!call) return std::nullopt;
  EXPECT_EQ(call->targetApp, TarnSuiteCommandKinds::targetApp(e.kind));
  return call->arguments;
}

// One envelope and the arguments it must produce. An empty expectation says that the envelope must
// be refused, which is not the same as an empty argument list.
struct Row {
  TarnSuiteCommandEnvelope envelope;
  std::optional<Args> expected;
};

// Pins the exact arguments, their order included, because the tools receive them as written here.
// Rows for the same kind show which value wins: a workflow with name "n" and payload "p" runs "n",
// and the payload is used where no name is given.
TEST(TarnSuiteCLIBridge, InvocationRows) {
  // A pid must be above 1. Freezing pid 1, pid 0 or no pid gives nothing, while a process tree
  // with pid 1 falls back to the name and becomes "kill-tree Finder". A query needs both a file
  // and a statement, which may come as JSON, as "a.db::select 1", or as name plus payload; "select
  // 1" alone lacks the file and is refused. Kinds with a sensible default, such as saving from the
  // clipboard or running all plans, accept an envelope without values.
  const std::vector<Row> rows = {
      {envelope(K::norvikSmartOffload), Args{"offload", "--mode", "gentle", "--json"}},
      {envelope(K::norvikBalancedOffload), Args{"offload", "--mode", "balanced", "--json"}},
      {envelope(K::norvikThawAll), Args{"thaw", "--all", "--json"}},
      {envelope(K::norvikFreezePID, 4242, "Preview"), Args{"freeze", "4242", "--json", "--name", "Preview"}},
      {envelope(K::norvikFreezePID, 1), std::nullopt},
      {envelope(K::norvikFreezePID, 0), std::nullopt},
      {envelope(K::norvikFreezePID), std::nullopt},
      {envelope(K::quarnelAllFrozen), Args{"kill-frozen", "--json"}},
      {envelope(K::quarnelProcessTree, 77), Args{"kill-tree", "77", "--json"}},
      {envelope(K::quarnelProcessTree, 1, "Finder"), Args{"kill-tree", "Finder", "--json"}},
      {envelope(K::quarnelProcessTree), std::nullopt},
      {envelope(K::rusmereToggleTopUp), Args{"topup", "toggle", "--json"}},
      {envelope(K::belquinNewIdentity), Args{"newnym", "--json"}},
      {envelope(K::zorrickToggleShield, {}, {}, "off"), Args{"shield", "off", "--json"}},
      {envelope(K::zorrickSwitchProfile, {}, "Work"), Args{"profile", "Work", "--json"}},
      {envelope(K::zorrickSwitchProfile), std::nullopt},
      {envelope(K::lumbrecRunWorkflow), Args{"run", "--json"}},
      {envelope(K::lumbrecRunWorkflow, {}, "n", "p"), Args{"run", "n", "--json"}},
      {envelope(K::kelvishQuickSearch, {}, {}, "cats"), Args{"search", "cats", "--limit", "25", "--json"}},
      {envelope(K::yolvaneSaveURL, {}, "Title", "https://x"), Args{"save", "https://x", "--json", "--title", "Title"}},
      {envelope(K::yolvaneSaveURL), Args{"save", "--clipboard", "--json"}},
      {envelope(K::arventaAskPrompt, {}, {}, "why?"), Args{"ask", "why?", "--json"}},
      {envelope(K::arventaAskPrompt), std::nullopt},
      {envelope(K::arventaIndexFolder, {}, {}, "/d"), Args{"index", "/d", "--json"}},
      {envelope(K::gilvaneRunQuery, {}, {}, R"({"file":"/x.db","query":"select 2"})"),
       Args{"query", "/x.db", "select 2", "--json"}},
      {envelope(K::gilvaneRunQuery, {}, {}, "a.db::select 1"), Args{"query", "a.db", "select 1", "--json"}},
      {envelope(K::gilvaneRunQuery, {}, "a.db", "select 1"), Args{"query", "a.db", "select 1", "--json"}},
      {envelope(K::gilvaneRunQuery, {}, {}, "select 1"), std::nullopt},
      {envelope(K::harbrelParkFolder, {}, {}, "/site"), Args{"park", "/site"}},
      {envelope(K::harbrelToggleTLS), Args{"secure", "all"}},
      {envelope(K::harbrelToggleTLS, {}, {}, "example.test"), Args{"secure", "example.test"}},
      {envelope(K::jovrelRefresh), Args{"status", "--json"}},
      {envelope(K::jovrelStartAll), Args{"start-all", "--json"}},
      {envelope(K::jovrelStopAll), Args{"stop-all", "--json"}},
      {envelope(K::jovrelPruneDangling), Args{"prune", "--json"}},
      {envelope(K::lestromRefresh, {}, {}, "  \n\t "), Args{"refresh", "--json"}},
      {envelope(K::lestromGenerateAICommit, {}, "/repo"), Args{"ai-commit", "/repo", "--json"}},
      {envelope(K::kalvernRefreshDrives), Args{"list", "--json"}},
      {envelope(K::kalvernEjectAllExternal), Args{"eject-all", "--json"}},
      {envelope(K::calvrinRunSQL, {}, {}, "b.db::select 3"), Args{"sql", "b.db", "select 3", "--json"}},
      {envelope(K::mordaneToggleLockdown, {}, {}, "1"), Args{"lockdown", "on", "--json"}},
      {envelope(K::mordaneSetMode, {}, {}, "strict"), Args{"mode", "strict", "--json"}},
      {envelope(K::mordaneSwitchProfile, {}, "Home"), Args{"profile", "Home", "--json"}},
      {envelope(K::mordaneBlockProcess, {}, "evil", "p"), Args{"block", "evil", "--json"}},
      {envelope(K::nimbrelRefresh), Args{"list", "--json"}},
      {envelope(K::nimbrelStartMachine, {}, "devbox"), Args{"start", "devbox", "--headless"}},
      {envelope(K::nimbrelStopMachine, {}, "devbox"), Args{"stop", "devbox"}},
      {envelope(K::nimbrelCreateSnapshot, {}, "devbox", "before-upgrade"), Args{"snapshot", "devbox", "before-upgrade"}},
      {envelope(K::nimbrelCreateSnapshot, {}, {}, "before-upgrade"), Args{"snapshot", "before-upgrade"}},
      {envelope(K::nimbrelCreateSnapshot), std::nullopt},
      {envelope(K::eskerinQuickUpscale, {}, {}, "/i.png"), Args{"upscale", "/i.png", "--scale", "2", "--json"}},
      {envelope(K::eskerinRemoveBackground, {}, "/i.png"), Args{"remove-bg", "/i.png", "--json"}},
      {envelope(K::pelwickScanDevices), Args{"scan", "--json"}},
      {envelope(K::pelwickStartBackup), Args{"backup", "--json"}},
      {envelope(K::pelwickExportMessages, {}, {}, "/out"), Args{"export-messages", "/out", "--json"}},
      {envelope(K::quinvaleScanSnapshots), Args{"snapshots", "/", "--json"}},
      {envelope(K::quinvaleScanSnapshots, {}, {}, "/Volumes/X"), Args{"snapshots", "/Volumes/X", "--json"}},
      {envelope(K::sarvelSwitchTopology, {}, {}, "mesh"), Args{"mode", "mesh", "--json"}},
      {envelope(K::sarvelToggleKillSwitch, {}, {}, "Enabled"), Args{"killswitch", "on", "--json"}},
      {envelope(K::sarvelToggleKillSwitch, {}, {}, "maybe"), Args{"killswitch", "toggle", "--json"}},
      {envelope(K::sarvelImportURI, {}, {}, "vless://x"), Args{"import", "vless://x", "--json"}},
      {envelope(K::tindrelRunAll), Args{"run", "--all"}},
      {envelope(K::tindrelRunPlan), Args{"run", "--all"}},
      {envelope(K::tindrelRunPlan, {}, "nightly"), Args{"run", "nightly"}},
      {envelope(K::sandrikToggleShield, {}, {}, "DISABLE"), Args{"shield", "off", "--json"}},
      {envelope(K::sandrikSyncProjectRules), Args{"sync-rules", "--json"}},
      {envelope(K::tolvernCompleteTask, {}, {}, "T-1"), Args{"done", "T-1"}},
      {envelope(K::tolvernRefreshFromFocus), Args{"status", "--json"}},
      {envelope(K::verrinScanApp, {}, {}, "/Applications/X.app"), Args{"scan", "/Applications/X.app", "--json"}},
      {envelope(K::verrinScanOrphans), Args{"orphans", "--json"}},
      {envelope(K::lindquelSwitchProfile, {}, "Quiet"), Args{"profile", "use", "Quiet", "--json"}},
      {envelope(K::lindquelScanNow), Args{"status", "--json"}},
      {envelope(K::lindquelPrivacyAudit), Args{"privacy-audit", "--json"}},
      {envelope(K::brevaneScanMac), Args{"scan-mac", "--json"}},
      {envelope(K::brevaneScanMobile), Args{"scan-mobile", "--json"}},
      {envelope(K::brevaneExportPDF), Args{"export-pdf", "--json"}},
      {envelope(K::brevaneExportPDF, {}, {}, "/r.pdf"), Args{"export-pdf", "--json", "--out", "/r.pdf"}},
      {envelope(K::brevaneVerifyReport, {}, {}, "/r.pdf"), Args{"verify-report", "/r.pdf", "--json"}},
      {envelope(K::brevaneDoctor), Args{"doctor", "--json"}},
  };
  // Several rows share a kind, so a failure prints the row index as well as the kind's raw value.
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(argsOf(rows[i].envelope), rows[i].expected) << i << " " << TarnSuiteCommandKinds::rawValue(rows[i].envelope.kind);
}

// Walks the whole list of kinds, so a kind added later is covered without a new row.
TEST(TarnSuiteCLIBridge, SixtyHeadlessKindsHaveACommandLineFormAndNoOtherKindDoes) {
  int withForm = 0;
  for (const auto kind : TarnSuiteCommandKinds::allCases) {
    // Every needed value supplied.
    const bool has = B::invocation(envelope(kind, 4242, "name", "a.db::select 1")).has_value();
    // Counts the kinds that produce a command line when pid, name and payload are all present. The
    // payload "a.db::select 1" is chosen because it also satisfies the kinds that need a file and
    // a query.
    if (has) ++withForm;
    // The rule runs one way only: a command line implies a headless kind, but a headless kind may
    // lack one, as the play/pause kind below does.
    if (!TarnSuiteCommandKinds::isHeadlessFeature(kind)) {
      EXPECT_FALSE(has) << TarnSuiteCommandKinds::rawValue(kind);
    }
  }
  // Giving a kind a command line, or taking one away, changes this number, so it must be updated
  // together with the bridge.
  EXPECT_EQ(withForm, 60);
  EXPECT_FALSE(B::invocation(envelope(K::alcrinthTogglePlayPause)));
}

// Values from an envelope become separate arguments, and a tool would read one with a leading dash
// as an option. The whole invocation is refused then; the value is not dropped or quoted.
TEST(TarnSuiteCLIBridge, APayloadThatLooksLikeAnOptionIsRefused) {
  EXPECT_FALSE(B::invocation(envelope(K::kelvishQuickSearch, {}, {}, "--delete-all")));
  // There is no pid here, so the name would become the positional argument, and "-9" is refused in
  // that place too.
  EXPECT_FALSE(B::invocation(envelope(K::quarnelProcessTree, {}, "-9")));
  // The check applies to the parts after splitting at "::", so the file "-x.db" is caught although
  // the statement behind it is harmless.
  EXPECT_FALSE(B::invocation(envelope(K::gilvaneRunQuery, {}, {}, "-x.db::select 1")));
  // A title is refused as well, even though it would follow --title as that option's value.
  EXPECT_FALSE(B::invocation(envelope(K::yolvaneSaveURL, {}, "-t", "https://x")));
  // Toggle words are normalised, so nothing from the sender reaches the tool there.
  EXPECT_TRUE(B::invocation(envelope(K::zorrickToggleShield, {}, {}, "-on")));
  // Only the first character matters: a dash inside a word passes.
  EXPECT_TRUE(B::invocation(envelope(K::kelvishQuickSearch, {}, {}, "a-b")));
}

// Maps free text onto three words. Case is ignored but blanks are not trimmed, so "Enabled" gives
// "on" while " on" matches nothing and gives "toggle". Unknown, empty and absent input all end in
// "toggle" and not in an error.
TEST(TarnSuiteCLIBridge, ToggleWords) {
  for (const char* on : {"on", "ON", "enable", "Enabled", "true", "1"}) EXPECT_EQ(B::normalizeToggleAction(on), "on") << on;
  for (const char* off : {"off", "disable", "disabled", "FALSE", "0"}) EXPECT_EQ(B::normalizeToggleAction(off), "off") << off;
  for (const char* other : {"", "yes", " on", "2"}) EXPECT_EQ(B::normalizeToggleAction(other), "toggle") << other;
  EXPECT_EQ(B::normalizeToggleAction(std::nullopt), "toggle");
}

// The arguments are standard output, standard error, tool name and exit code. JSON fields are
// tried first, then plain lines, then a sentence built from the tool name.
TEST(TarnSuiteCLIBridge, Summaries) {
  // An empty summary counts as missing, so the message is used.
  EXPECT_EQ(B::extractSummary(R"({"summary":"","message":"Done"})", "", "t", 0), "Done");
  // A JSON summary is returned untrimmed, unlike the plain lines further down.
  EXPECT_EQ(B::extractSummary(R"({"summary":" keep "})", "", "t", 0), " keep ");
  // A summary that is not a string is passed over, here the number 5, and the error text is taken.
  EXPECT_EQ(B::extractSummary(R"({"error":"bad","summary":5})", "", "t", 1), "bad");
  EXPECT_EQ(B::extractSummary("[1,2,3]", "", "norvik-cli", 0), "norvik-cli: 3 item(s)");
  // After a failure the first line of standard error that isn't blank wins over standard output,
  // with its indentation removed.
  EXPECT_EQ(B::extractSummary("out line\n", "\n  first err\nsecond err\n", "t", 3), "first err");
  // With nothing on standard error, a failed run falls back to the first line of standard output
  // that isn't blank.
  EXPECT_EQ(B::extractSummary("\n \t\nout line\n", "", "t", 3), "out line");
  // On exit code 0 standard error is not consulted, so a tool that merely warns still counts as
  // completed.
  EXPECT_EQ(B::extractSummary("", "err", "t", 0), "t completed.");
  EXPECT_EQ(B::extractSummary("", "", "norvik-cli", 2), "norvik-cli exited with code 2.");
}

// The order of the names is part of the contract, since the list is what the lookup goes through.
// Most tools here put the "-cli" name first, but nimbrel has its plain name first and carvoss
// starts with a different name altogether.
TEST(TarnSuiteCLIBridge, ToolNames) {
  EXPECT_EQ(B::cliBinaryNames(A::carvoss), (Args{"dremlow", "carvoss-cli", "carvoss"}));
  EXPECT_EQ(B::cliBinaryNames(A::nimbrel), (Args{"nimbrel", "nimbrel-cli"}));
  EXPECT_EQ(B::cliBinaryNames(A::norvik), (Args{"norvik-cli", "norvik"}));
}

// Gives each test its own folder for fake tools, so that lookups depend on what the test has
// written there.
class TarnSuiteCLIBridgeToolTest : public ::testing::Test {
 protected:
  // Writes a shell script and makes it executable. The mode must be set separately, because a file
  // without execute permission is skipped by the lookup.
  std::string tool(const std::string& relative, const std::string& body) {
    const std::string path = root.write(relative, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  strevio::test::ScopedHome home;
  strevio::test::TemporaryDirectory root;
};

// Each step adds a tool in a place that ranks higher and leaves the earlier ones where they are.
// The answer changing each time is what proves the order: extra folders, then Contents/MacOS, then
// Contents/Helpers.
TEST_F(TarnSuiteCLIBridgeToolTest, SearchOrder) {
  const std::string system = root.path() + "/Applications";
  // Neither the extra folder nor the applications folder exists yet, and a missing folder means
  // "not found" and not a failure.
  EXPECT_FALSE(B::cliExecutableURL(A::norvik, {root.path() + "/extra"}, system));
  // ~/.local/bin is the last place of our own.
  const std::string local = home.root().path();
  const std::string homeTool = root.write("unused", "");
  (void)homeTool;
  const std::string bundleHelper = tool("Applications/Norvik.app/Contents/Helpers/norvik", "exit 0");
  EXPECT_EQ(B::cliExecutableURL(A::norvik, {}, system)->path(), bundleHelper);
  const std::string bundleMacOS = tool("Applications/Norvik.app/Contents/MacOS/norvik-cli", "exit 0");
  EXPECT_EQ(B::cliExecutableURL(A::norvik, {}, system)->path(), bundleMacOS);
  // The extra folder holds only the second name, yet it beats the bundle's tool with the first
  // name: the folder outranks the name.
  const std::string extraSecondName = tool("extra/norvik", "exit 0");
  EXPECT_EQ(B::cliExecutableURL(A::norvik, {root.path() + "/extra"}, system)->path(), extraSecondName);
  // A file without execute permission is not a tool.
  const std::string plain = root.write("extra2/norvik-cli", "x");
  // The first folder has the preferred name but no execute permission, so the search moves on to
  // the next folder and does not give up.
  EXPECT_EQ(B::cliExecutableURL(A::norvik, {root.path() + "/extra2", root.path() + "/extra"}, system)->path(),
            extraSecondName);
  (void)plain;
  (void)local;
}

// Runs real child processes and compares whole results, so a change in any field shows up.
TEST_F(TarnSuiteCLIBridgeToolTest, RunsFakeToolsAndSummarisesThem) {
  const std::string extra = root.path() + "/bin";
  tool("bin/quarnel-cli", R"(echo '{"message":"Killed 3"}'; echo warn >&2; exit 0)");
  const auto ok = B::runCLI(envelope(K::quarnelAllFrozen), {extra}, 10);
  ASSERT_TRUE(ok);
  // The newline that echo adds is gone from both texts, and the warning on standard error doesn't
  // spoil a run that exited with 0.
  EXPECT_EQ(*ok, (TarnSuiteCommandResult{true, 0, R"({"message":"Killed 3"})", "warn",
                                         TarnSuiteCommandTransport::cli("quarnel-cli"), "Killed 3"}));

  tool("bin/norvik-cli", R"(echo "args: $*"; echo "  first problem" >&2; echo second >&2; exit 3)");
  // The script echoes its own arguments, which shows that the invocation reaches the child
  // unchanged and in order.
  const auto failed = B::runCLI(envelope(K::norvikThawAll), {extra}, 10);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->succeeded);
  EXPECT_EQ(failed->exitCode, 3);
  EXPECT_EQ(failed->stdoutText, "args: thaw --all --json");
  EXPECT_EQ(failed->summary, "first problem");

  // No form, or no tool: nothing, so the caller can fall back to envelopes.
  EXPECT_FALSE(B::runCLI(envelope(K::alcrinthTogglePlayPause), {extra}, 10));
  EXPECT_FALSE(B::runCLI(envelope(K::jovrelRefresh), {extra}, 10));
  // The raw call always has to hand back a result, so a missing tool is reported with 127, the
  // code shells use for a command not found.
  const auto missing = B::runRawCLI(A::jovrel, {"status"}, {extra}, 10);
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_EQ(missing.stderrText, "Jovrel CLI binary not found.");
  EXPECT_EQ(missing.transport, TarnSuiteCommandTransport::unavailable());
  EXPECT_EQ(missing.summary, "Jovrel CLI is not installed.");
}

// Covers both ways a tool can end at the time-out: the first script dies on a polite termination
// signal, the second ignores it.
TEST_F(TarnSuiteCLIBridgeToolTest, ASlowToolIsStoppedAfterTheTimeOutEvenWhenItTrapsTermination) {
  const std::string extra = root.path() + "/bin";
  tool("bin/jovrel-cli", "sleep 60");
  // A signal ignored by the shell stays ignored in the sleep it starts, so only a signal that
  // can't be ignored ends this one.
  tool("bin/kalvern-cli", "trap '' TERM; sleep 60");
  for (const auto kind : {K::jovrelRefresh, K::kalvernRefreshDrives}) {
    const auto started = std::chrono::steady_clock::now();
    const auto result = B::runCLI(envelope(kind), {extra}, 0.2);  // raised to 1 s
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(result);
    // No exit code of the tool's own exists here, so -1 stands in for it, and the same explanation
    // fills both standard error and the summary.
    EXPECT_EQ(result->exitCode, -1);
    EXPECT_FALSE(result->succeeded);
    EXPECT_EQ(result->stderrText, result->summary);
    EXPECT_FALSE(result->summary.empty());
    // The lower bound proves that 0.2 s was not taken literally; 900 ms leaves a little slack
    // below the full second.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    // Generous: far below the tool's own 60 s.
    EXPECT_LT(took, std::chrono::seconds(30));
  }
}

// Output is collected in memory, so an endless printer has to be cut off by size as well as by
// time.
TEST_F(TarnSuiteCLIBridgeToolTest, AToolThatKeepsPrintingIsStoppedAtTheCaptureLimitAndTheResultSaysSo) {
  const std::string extra = root.path() + "/bin";
  // After one readable line the loop prints "y" without end and without a newline. The doubled
  // backslash is for C++, so that tr receives \0.
  tool("bin/jovrel-cli", "trap '' TERM; echo first line; while :; do cat /dev/zero | tr '\\0' y; done");
  const auto started = std::chrono::steady_clock::now();
  const auto result = B::runCLI(envelope(K::jovrelRefresh), {extra}, 45);
  // Stopped by the limit, long before the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->succeeded);
  // What was captured before the stop is kept, up to the limit, and it starts with the beginning
  // of the output, not its tail.
  EXPECT_LE(result->stdoutText.size(), TarnProcessRunner::fullCaptureLimit);
  EXPECT_EQ(result->stdoutText.substr(0, 10), "first line");
  EXPECT_EQ(result->summary, "jovrel-cli printed more than 8 MiB and was stopped.");
  EXPECT_EQ(result->transport, TarnSuiteCommandTransport::cli("jovrel-cli"));
}

// A summary may be shown in a terminal, where raw control characters could move the cursor or
// change the title. They are replaced one for one, and the text around them stays readable.
TEST(TarnSuiteCLIBridge, SummariesShowNoTerminalControls) {
  // The UTF-8 form of U+FFFD, the replacement character.
  const std::string replacement = "\xEF\xBF\xBD";
  // Some literals are split because a hex escape takes every hex digit after it: "\x07done" would
  // swallow the "d". The JSON row shows that replacing happens after decoding, since the escape
  // character only appears then. In the third row the two bytes C2 9B are one control character
  // and give one replacement. A tab is kept.
  const struct {
    std::string stdoutText;
    std::string expected;
  } rows[] = {
      {"\x1b]0;owned\x07"
       "done",
       replacement + "]0;owned" + replacement + "done"},
      {R"({"summary":"a\u001b[2Jb"})", "a" + replacement + "[2Jb"},
      {"ok \xC2\x9B"
       "31m",
       "ok " + replacement + "31m"},
      {"tab\tkept", "tab\tkept"},
  };
  for (const auto& row : rows) EXPECT_EQ(B::extractSummary(row.stdoutText, "", "t", 0), row.expected) << row.expected;
}

// Converting a double that doesn't fit into an integer is undefined in C++, so the limits must be
// applied to the seconds before they are multiplied.
TEST(TarnSuiteCLIBridge, TimeOutsAreClampedBeforeTheNanosecondConversion) {
  EXPECT_EQ(B::watchdogNanoseconds(0.2), 1'000'000'000);
  EXPECT_EQ(B::watchdogNanoseconds(-5), 1'000'000'000);
  // NaN compares false with everything, so a plain minimum or maximum could let it through; it has
  // to end at the one-second floor.
  EXPECT_EQ(B::watchdogNanoseconds(std::nan("")), 1'000'000'000);
  EXPECT_EQ(B::watchdogNanoseconds(45), 45'000'000'000);
  // The ceiling itself is not pinned, only that it is positive and that infinity and 1e300 meet at
  // the same value.
  const int64_t huge = B::watchdogNanoseconds(std::numeric_limits<double>::infinity());
  EXPECT_GT(huge, 0);
  EXPECT_EQ(B::watchdogNanoseconds(1e300), huge);
}

}  // namespace
}  // namespace tarn
