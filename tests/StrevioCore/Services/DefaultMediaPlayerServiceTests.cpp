/*
 * Checks how the player finds its own bundle and identifier, makes itself the default for media
 * formats and reports the current handlers. Most tests use an in-memory registry that records
 * calls and can be told to ignore or refuse them; the last one goes through gio in a temporary
 * home. Applying first finds and registers the bundle, then groups formats by type, skips groups
 * already assigned, sets role handlers and, where those do not take, asks the desktop for a
 * default application.
 */
#include "StrevioCore/Services/DefaultMediaPlayerService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Platform/Desktop/GioDefaultApplicationRegistry.h"
#include "Platform/Desktop/InMemoryDefaultApplicationRegistry.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "StrevioCore/Models/MediaFormatCatalog.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using platform::InMemoryDefaultApplicationRegistry;
using Answer = InMemoryDefaultApplicationRegistry::DefaultApplicationAnswer;
using Failure = DefaultPlayerApplyOutcome::Failure;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The home-folder location that the bundle search is expected to try. The in-memory desktop
// reports it as present only after a test adds it to existingPaths.
const std::string homeBundle = "/home/user/Applications/Strevio.app";

// Runs a coroutine to its end on a context of its own. run() returns once the coroutine has
// finished, so get() has a result waiting, or rethrows what the coroutine threw. Calling get()
// before run() would block forever, as nothing else drives the context.
template <typename T>
T await(asio::awaitable<T> work) {
  asio::io_context context;
  auto result = asio::co_spawn(context, std::move(work), asio::use_future);
  context.run();
  return result.get();
}

// Looks a format up in the catalog by extension. A miss fails the test but still returns a
// placeholder with an empty type, so the caller can carry on.
MediaFormatSpec spec(const std::string& ext) {
  for (const MediaFormatSpec& s : MediaFormatCatalog::allSpecs()) {
    if (s.ext() == ext) return s;
  }
  ADD_FAILURE() << "no spec " << ext;
  return MediaFormatSpec(ext, MediaFormatCategory::video, "");
}

// A desktop with the player installed in the home folder and nothing assigned yet.
std::shared_ptr<InMemoryDefaultApplicationRegistry> installedDesktop() {
  auto desktop = std::make_shared<InMemoryDefaultApplicationRegistry>();
  desktop->existingPaths.insert(homeBundle);
  return desktop;
}

// Runs the whole assignment synchronously. The desktop is shared with the coroutine, so the test
// can read the recorded calls afterwards.
DefaultPlayerApplyOutcome apply(const std::shared_ptr<InMemoryDefaultApplicationRegistry>& desktop,
                                std::vector<MediaFormatSpec> specs) {
  return await(DefaultMediaPlayerService::setStrevioAsDefault(std::move(specs), desktop));
}

// Locations are added from lowest to highest priority, so each step must override the one before:
// /Applications, then the home folder, then the bundle the program runs from. That last path is
// accepted with an upper-case extension and without being listed in existingPaths.
TEST(DefaultMediaPlayerService, TheApplicationIsFoundInItsFoldersInOrder) {
  InMemoryDefaultApplicationRegistry desktop;
  EXPECT_FALSE(DefaultMediaPlayerService::resolveStrevioAppURL(desktop));
  desktop.existingPaths.insert("/Applications/Strevio.app");
  EXPECT_EQ(DefaultMediaPlayerService::resolveStrevioAppURL(desktop), "/Applications/Strevio.app");
  desktop.existingPaths.insert(homeBundle);
  EXPECT_EQ(DefaultMediaPlayerService::resolveStrevioAppURL(desktop), homeBundle);
  desktop.bundlePath = "/opt/Players/Strevio.APP";
  EXPECT_EQ(DefaultMediaPlayerService::resolveStrevioAppURL(desktop), "/opt/Players/Strevio.APP");
}

// The registry's identifier counts only when the program runs from an .app path and the identifier
// is not empty. "org.example.tool" is ignored because /usr/local/bin is no bundle; the beta
// identifier passes both conditions and is used as it is.
TEST(DefaultMediaPlayerService, TheIdentifierComesFromARunningApplicationOnly) {
  struct Case {
    std::string bundlePath;
    std::optional<std::string> identifier;
    std::string expected;
  };
  const Case cases[] = {
      {"/usr/local/bin", "org.example.tool", "com.veyra.strevio"},
      {"/opt/Strevio.app", std::nullopt, "com.veyra.strevio"},
      {"/opt/Strevio.app", "", "com.veyra.strevio"},
      {"/opt/Strevio.app", "com.veyra.strevio.beta", "com.veyra.strevio.beta"},
  };
  for (const Case& c : cases) {
    InMemoryDefaultApplicationRegistry desktop;
    desktop.bundlePath = c.bundlePath;
    desktop.bundleIdentifier = c.identifier;
    EXPECT_EQ(DefaultMediaPlayerService::resolveBundleIdentifier(desktop), c.expected) << c.bundlePath;
  }
}

// A missing bundle ends the run before the registry is changed. Each requested extension is then
// reported with the same reason, in the order asked.
TEST(DefaultMediaPlayerService, WithoutTheApplicationEveryFormatFailsAndNothingIsRegistered) {
  auto desktop = std::make_shared<InMemoryDefaultApplicationRegistry>();
  const auto outcome = apply(desktop, {spec("mp4"), spec("mkv")});
  const std::string reason(DefaultMediaPlayerService::bundleNotFoundReason);
  EXPECT_EQ(reason, "Strevio.app bundle not found in ~/Applications or /Applications.");
  EXPECT_TRUE(outcome.succeededExtensions.empty());
  EXPECT_EQ(outcome.failedExtensions, (std::vector<Failure>{{"mp4", reason}, {"mkv", reason}}));
  EXPECT_FALSE(outcome.allSucceeded());
  EXPECT_TRUE(desktop->registrations.empty());
  EXPECT_TRUE(desktop->roleHandlerCalls.empty());
}

// Registration happens even with no formats to assign. allSucceeded() is false here although
// nothing failed, so an empty failure list alone does not mean success.
TEST(DefaultMediaPlayerService, AnEmptyRunRegistersTheApplicationAndIsNoSuccess) {
  auto desktop = installedDesktop();
  const auto outcome = apply(desktop, {});
  EXPECT_EQ(desktop->registrations, (Pairs{{homeBundle, "com.veyra.strevio"}}));
  EXPECT_TRUE(outcome.succeededExtensions.empty());
  EXPECT_TRUE(outcome.failedExtensions.empty());
  EXPECT_FALSE(outcome.allSucceeded());
}

// The two formats are recognised in different ways: mkv through the desktop's application and that
// application's identifier, mp4 through the recorded role handler. Both comparisons ignore case.
TEST(DefaultMediaPlayerService, FormatsAlreadyAssignedSucceedWithoutAnyChange) {
  auto desktop = installedDesktop();
  desktop->applicationsByType["org.matroska.mkv"] = "/usr/share/applications/strevio.desktop";
  desktop->identifiersByApplication["/usr/share/applications/strevio.desktop"] = "COM.Veyra.Strevio";
  desktop->roleHandlers["public.mpeg-4"] = "com.veyra.STREVIO";
  const auto outcome = apply(desktop, {spec("mkv"), spec("mp4")});
  EXPECT_EQ(outcome.succeededExtensions, (std::vector<std::string>{"mkv", "mp4"}));
  EXPECT_TRUE(outcome.allSucceeded());
  EXPECT_TRUE(desktop->roleHandlerCalls.empty());
  EXPECT_TRUE(desktop->defaultApplicationCalls.empty());
}

// Groups keep the order in which their type first appears, and the extensions inside a group stay
// together. Asking for ogg, mp4, oga therefore reports ogg, oga, mp4, so callers can't rely on the
// order they passed in.
TEST(DefaultMediaPlayerService, ExtensionsOfOneTypeAreOneGroup) {
  auto desktop = installedDesktop();
  const auto outcome = apply(desktop, {spec("ogg"), spec("mp4"), spec("oga")});
  // ogg and oga share their type: one role-handler call for both, and both land together.
  EXPECT_EQ(desktop->roleHandlerCalls,
            (Pairs{{"org.xiph.ogg-audio", "com.veyra.strevio"}, {"public.mpeg-4", "com.veyra.strevio"}}));
  EXPECT_EQ(outcome.succeededExtensions, (std::vector<std::string>{"ogg", "oga", "mp4"}));
  EXPECT_TRUE(desktop->defaultApplicationCalls.empty());
}

// An ignored role handler accepts the call without effect, which shows that the assignment looks
// at the result before it decides. Only then is the desktop asked, with the bundle path and the
// type. An unchanged answer is reported as "declined", while an error passes its own text on as
// the reason.
TEST(DefaultMediaPlayerService, WhenHandlersDoNotTakeTheDesktopIsAsked) {
  struct Case {
    Answer answer;
    std::vector<std::string> succeeded;
    std::vector<Failure> failed;
  };
  const Case cases[] = {
      {Answer::makeDefault, {"mkv"}, {}},
      {Answer::leaveUnchanged, {}, {{"mkv", "declined"}}},
      {Answer::fail, {}, {{"mkv", "No permission to change associations."}}},
  };
  for (const Case& c : cases) {
    auto desktop = installedDesktop();
    desktop->roleHandlersIgnored.insert("org.matroska.mkv");
    desktop->defaultApplicationAnswer = c.answer;
    desktop->defaultApplicationError = "No permission to change associations.";
    const auto outcome = apply(desktop, {spec("mkv")});
    EXPECT_EQ(desktop->defaultApplicationCalls, (Pairs{{homeBundle, "org.matroska.mkv"}}));
    EXPECT_EQ(outcome.succeededExtensions, c.succeeded);
    EXPECT_EQ(outcome.failedExtensions, c.failed);
  }
}

TEST(DefaultMediaPlayerService, DynamicTypesThatDoNotTakeFailWithTheirIdentifier) {
  auto desktop = installedDesktop();
  // An extension and type made up for the test, which the assertion below confirms resolve to a
  // dynamic type.
  const MediaFormatSpec odd("xyzv", MediaFormatCategory::video, "com.example.xyzv");
  const std::string dynamic = DefaultMediaPlayerService::resolveUTType(odd).identifier();
  ASSERT_TRUE(DefaultMediaPlayerService::resolveUTType(odd).isDynamic());
  // Both identifiers have to be ignored, since either one taking effect would count as success.
  desktop->roleHandlersIgnored = {dynamic, "com.example.xyzv"};
  const auto outcome = apply(desktop, {odd, spec("mkv")});
  // Both the type's identifier and the format's preferred one were tried.
  EXPECT_EQ(desktop->roleHandlerCalls.size(), 3u);
  EXPECT_EQ(outcome.failedExtensions, (std::vector<Failure>{{"xyzv", "dynamic UTI (" + dynamic + ")"}}));
  EXPECT_EQ(outcome.succeededExtensions, (std::vector<std::string>{"mkv"}));
  EXPECT_TRUE(desktop->defaultApplicationCalls.empty());
}

// The running bundle is registered in place of the installed home copy, and the fallback
// identifier is used for the registration and the role handler alike.
TEST(DefaultMediaPlayerService, AnApplicationWithAnEmptyIdentifierRegistersUnderTheCatalogs) {
  auto desktop = installedDesktop();
  desktop->bundlePath = "/opt/Strevio.app";
  desktop->bundleIdentifier = "";
  apply(desktop, {spec("mkv")});
  EXPECT_EQ(desktop->registrations, (Pairs{{"/opt/Strevio.app", "com.veyra.strevio"}}));
  EXPECT_EQ(desktop->roleHandlerCalls, (Pairs{{"org.matroska.mkv", "com.veyra.strevio"}}));
}

TEST(DefaultMediaPlayerService, StatusesNameTheCurrentHandler) {
  InMemoryDefaultApplicationRegistry desktop;
  desktop.applicationsByType["org.matroska.mkv"] = "/usr/share/applications/vlc.desktop";
  desktop.identifiersByApplication["/usr/share/applications/vlc.desktop"] = "vlc";
  // The workspace's application wins over a recorded handler.
  desktop.roleHandlers["org.matroska.mkv"] = "com.veyra.strevio";
  desktop.applicationsByType["public.mpeg-4"] = "/Applications/Strevio.app";
  desktop.identifiersByApplication["/Applications/Strevio.app"] = "Com.Veyra.Strevio";
  // An application without an identifier falls back on the recorded handler.
  desktop.applicationsByType["public.avi"] = "/opt/Old Player";
  desktop.roleHandlers["public.avi"] = "org.example.old";
  desktop.roleHandlers["com.apple.quicktime-movie"] = "com.veyra.strevio";

  // The identifier passed here decides isStrevioDefault, and results come back in the order of the
  // formats.
  const auto statuses = DefaultMediaPlayerService::inspectStatuses(
      {spec("mkv"), spec("mp4"), spec("avi"), spec("mov"), spec("webm")}, "com.veyra.strevio", desktop);
  ASSERT_EQ(statuses.size(), 5u);
  // The name comes from the application's file name without its extension, and the identifier from
  // the application or else the recorded handler. For avi that gives "Old Player" next to
  // "org.example.old". mov has no application, so the handler's identifier serves as both, and
  // webm has neither. The mp4 identifier keeps its own spelling, though it matches without regard
  // to case.
  const DefaultAppFormatStatus expected[] = {
      {spec("mkv"), "org.matroska.mkv", false, "vlc", "vlc"},
      {spec("mp4"), "public.mpeg-4", true, "Strevio", "Com.Veyra.Strevio"},
      {spec("avi"), "public.avi", false, "Old Player", "org.example.old"},
      {spec("mov"), "com.apple.quicktime-movie", true, "com.veyra.strevio", "com.veyra.strevio"},
      {spec("webm"), "org.webmproject.webm", false, std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], expected[i]) << statuses[i].id();
}

// The real desktop in a home of the test's own: after the run the desktop's own tool names the player.
TEST(DefaultMediaPlayerService, TheRealDesktopMakesThePlayerTheDefault) {
  if (!test::haveProgram("gio")) GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
  test::ScopedHome home;
  const std::string bundle = platform::FilePaths::appending(home.root().path(), "home/Applications/Strevio.app");
  // Stops the test before any association is written if the home folder is not the temporary one;
  // otherwise the run would change the user's own settings.
  ASSERT_EQ(platform::FilePaths::homeDirectory(), platform::FilePaths::appending(home.root().path(), "home"));
  platform::FileIO::createDirectories(platform::FilePaths::appending(bundle, "Contents/MacOS"));
  // The desktop refuses an entry whose program does not exist.
  platform::FileIO::writeFileAtomically(platform::FilePaths::appending(bundle, "Contents/MacOS/Strevio"), "#!/bin/sh\n",
                                        0755);
  auto desktop = std::make_shared<platform::GioDefaultApplicationRegistry>();

  // Establishes that the player is not the default beforehand, so the later checks show the effect
  // of the run.
  EXPECT_FALSE(
      DefaultMediaPlayerService::inspectStatuses({spec("avi")}, "com.veyra.strevio", *desktop)[0].isStrevioDefault);
  // Every format of the catalog can be assigned.
  const std::vector<MediaFormatSpec>& all = MediaFormatCatalog::allSpecs();
  const auto outcome = await(DefaultMediaPlayerService::setStrevioAsDefault(all, desktop));
  std::vector<std::string> extensions;
  for (const MediaFormatSpec& each : all) extensions.push_back(each.ext());
  // Both lists are sorted because grouping by type can report extensions in another order than the
  // catalog's.
  std::vector<std::string> succeeded = outcome.succeededExtensions;
  std::sort(succeeded.begin(), succeeded.end());
  std::sort(extensions.begin(), extensions.end());
  EXPECT_EQ(succeeded, extensions);
  for (const auto& failure : outcome.failedExtensions) ADD_FAILURE() << failure.ext << ": " << failure.reason;
  for (const auto& status : DefaultMediaPlayerService::inspectStatuses(all, "com.veyra.strevio", *desktop))
    EXPECT_TRUE(status.isStrevioDefault) << status.id();

  // Asks gio in a separate process, so the answer comes from what was stored on disk and not from
  // state held by the registry object. The match depends on the exact wording and curly quotes of
  // gio's message.
  const auto query = test::runProgram("/bin/sh", {"-c", "exec gio mime video/x-matroska"});
  EXPECT_EQ(query.exitCode, 0) << query.err;
  EXPECT_NE(query.out.find("Default application for “video/x-matroska”: com.veyra.strevio.desktop"), std::string::npos)
      << query.out;

  const auto statuses =
      DefaultMediaPlayerService::inspectStatuses({spec("mkv"), spec("mp4")}, "com.veyra.strevio", *desktop);
  EXPECT_TRUE(statuses[0].isStrevioDefault);
  // With gio the name shown is the identifier, unlike the in-memory cases, where an application's
  // name comes from its path.
  EXPECT_EQ(statuses[0].currentHandlerName, "com.veyra.strevio");
  EXPECT_TRUE(statuses[1].isStrevioDefault);
}

}  // namespace
}  // namespace strevio
