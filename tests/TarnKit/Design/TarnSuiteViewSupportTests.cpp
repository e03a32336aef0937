// What the suite views share: clamped rounding, the adaptive grid, the header that picks its
// arrangement, and direct delivery through the live port over a real bus.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "Platform/Notifications/Distributed/FakeDistributedNotificationCenter.h"
#include "Platform/Workspace/FakeApplicationWorkspace.h"
#include "TarnKit/Design/TarnAdaptiveGridLayout.h"
#include "TarnKit/Design/TarnClampedRounding.h"
#include "TarnKit/Design/TarnHeaderFitLayout.h"
#include "TarnKit/Design/TarnSuiteDirectCommand.h"
#include "TarnKit/Design/TarnSuiteLiveActionPort.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/TestSupport.h"
#include "tests/TarnKit/Design/SuiteViewTesting.h"

namespace tarn {
namespace {

// Texts are looked up with a home, defaults and catalogs of the test's own.
class TarnSuiteViewSupportTests : public strevio::test::LocalizedTextTest {};

using namespace platform::ui;
using platform::Rect;
using platform::Size;

// NaN has no place in an ordering, so it is taken as 0 and then moved into the range: between 5
// and 100 it gives 5. Halves round away from zero, so 12.5 gives 13 and -12.5 gives -13.
TEST_F(TarnSuiteViewSupportTests, RoundingClampsBeforeConverting) {
  const double inf = std::numeric_limits<double>::infinity();
  // As a double this limit becomes 2^63, one more than int64_t can hold, and converting such a
  // double is undefined in C++. That is why values at or past the ends have to be clamped while
  // they are still doubles.
  constexpr int64_t most = std::numeric_limits<int64_t>::max();
  constexpr int64_t least = std::numeric_limits<int64_t>::min();
  struct Case {
    double value;
    int64_t lowest, highest, expected;
  };
  // 9.2233720368547748e18 is the last double below 2^63, namely 2^63 - 1024, and must come through
  // exactly; 9.3e18 is already past the end and gives the limit itself.
  const std::vector<Case> cases = {
      {12.5, least, most, 13},
      {-12.5, least, most, -13},
      {0.49, least, most, 0},
      {std::nan(""), least, most, 0},
      {inf, least, most, most},
      {-inf, least, most, least},
      {9.3e18, least, most, most},
      {-9.3e18, least, most, least},
      {9.2233720368547748e18, least, most, 9223372036854774784},
      {250, 0, 100, 100},
      {-4, 0, 100, 0},
      {std::nan(""), 5, 100, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TarnClampedRounding::rounded(c.value, c.lowest, c.highest), c.expected) << c.value;
  // A fraction is held to 0 through 1, with NaN counted as 0; a value already inside, such as
  // 0.25, is returned unchanged.
  EXPECT_EQ(TarnClampedRounding::unitFraction(std::nan("")), 0);
  EXPECT_EQ(TarnClampedRounding::unitFraction(-inf), 0);
  EXPECT_EQ(TarnClampedRounding::unitFraction(inf), 1);
  EXPECT_EQ(TarnClampedRounding::unitFraction(0.25), 0.25);
}

// A cell of fixed size: it keeps its width however wide the column is, which makes the centring
// visible.
View box(double w, double h) { return Spacer().frame(w, h); }
// A cell of fixed height that takes whatever width it is offered, up to 1e9, so its frame shows
// the column's full width.
View stretchy(double h) { return Spacer().frame(FrameSpec{}).flexibleFrame(std::nullopt, std::nullopt, 1e9, h, h, h); }

TEST_F(TarnSuiteViewSupportTests, AdaptiveGridFitsColumnsOfTheMinimumWidth) {
  const TarnAdaptiveGridLayout grid(155, 8, 8);
  struct Case {
    double width;
    std::size_t columns;
  };
  // n columns need 155 n + 8 (n - 1) points: two need 318, so 317 still gives one; three need 481
  // and six need 970, while a seventh would need 1141. Below 155 the count stays at one, even for
  // a width of 0.
  for (const Case& c : std::vector<Case>{{0, 1}, {100, 1}, {317, 1}, {318, 2}, {500, 3}, {1000, 6}})
    EXPECT_EQ(grid.columnCount(c.width), c.columns) << c.width;
  // Four cells in two columns of (400 - 8) / 2 = 196: two rows with 8 between.
  const LayoutNode laid = test::layOut(grid({stretchy(20), stretchy(30), stretchy(20), stretchy(20)}), {400, 500});
  ASSERT_EQ(laid.children.size(), 4u);
  EXPECT_EQ(laid.frame.size, (Size{400, 30 + 8 + 20}));
  // The first row is as high as its tallest cell, 30, so the cell of 20 is centred at y = (30 -
  // 20) / 2 = 5.
  EXPECT_EQ(laid.children[0].frame, Rect(0, 5, 196, 20));
  EXPECT_EQ(laid.children[1].frame, Rect(204, 0, 196, 30));
  // The second row starts below the first and the gap, at 30 + 8 = 38. Its cells are equally high,
  // so neither is shifted.
  EXPECT_EQ(laid.children[2].frame, Rect(0, 38, 196, 20));
  EXPECT_EQ(laid.children[3].frame, Rect(204, 38, 196, 20));
  // Narrow cells are centred in their column.
  const LayoutNode centred = test::layOut(grid({box(100, 10), box(100, 10)}), {400, 500});
  // Half of what the column leaves over: (196 - 100) / 2 = 48.
  EXPECT_EQ(centred.children[0].frame, Rect(48, 0, 100, 10));
  // Right to left the first cell stands at the right.
  const LayoutNode mirrored =
      test::layOut(grid({stretchy(20), stretchy(20)}), {400, 500}, LayoutDirection::rightToLeft);
  EXPECT_EQ(mirrored.children[0].frame, Rect(204, 0, 196, 20));
}

TEST_F(TarnSuiteViewSupportTests, HeaderRowWhenItFitsElseStacked) {
  const TarnHeaderFitLayout header(8, 8, 8);
  // 100 + 8 + 8 (gap) + 8 + 60 = 184.
  const View view = header({box(100, 20), box(60, 10)});
  // Exactly the needed 184 points still counts as fitting. The trailing part ends at the right
  // edge, at x = 184 - 60 = 124, and is centred against the higher title at y = (20 - 10) / 2 = 5.
  const LayoutNode row = test::layOut(view, {184, 100});
  EXPECT_EQ(row.frame.size, (Size{184, 20}));
  EXPECT_EQ(row.children[0].frame, Rect(0, 0, 100, 20));
  EXPECT_EQ(row.children[1].frame, Rect(124, 5, 60, 10));
  // One point less is enough to stack the parts. Both then start at the left, the second at y = 20
  // + 8 = 28, and the header still reports the full width it was offered.
  const LayoutNode stacked = test::layOut(view, {183, 100});
  EXPECT_EQ(stacked.frame.size, (Size{183, 20 + 8 + 10}));
  EXPECT_EQ(stacked.children[0].frame, Rect(0, 0, 100, 20));
  EXPECT_EQ(stacked.children[1].frame, Rect(0, 28, 60, 10));
  // Alone, the title takes the row while it fits beside the gap.
  EXPECT_EQ(test::layOut(header({box(100, 20)}), {116, 100}).frame.size, (Size{116, 20}));
  // Right to left the trailing part stands at the left.
  const LayoutNode mirrored = test::layOut(view, {300, 100}, LayoutDirection::rightToLeft);
  // With 300 points to spare the title ends at the right edge, so it starts at 300 - 100 = 200.
  EXPECT_EQ(mirrored.children[0].frame, Rect(200, 0, 100, 20));
  EXPECT_EQ(mirrored.children[1].frame, Rect(0, 5, 60, 10));
}

// Wires a real command bus and the live port to fakes for the workspace and the notification
// centre, all under a temporary home. A test chooses the target's state with install and run,
// delivers through the port, then reads the envelope on disk and the calls the fakes recorded.
class LivePortTest : public ::testing::Test {
 protected:
  LivePortTest() {
    std::filesystem::create_directories(applications);
    bus.setApplicationEnvironment(&workspace, applications);
  }
  // An empty folder named after the application is enough for the port to count it as installed.
  void install(TarnSuiteApp app) {
    std::filesystem::create_directories(applications + "/" + std::string(TarnSuiteApps::rawValue(app)) + ".app");
  }
  // Sets the whole list of running applications, so a second call would replace the first
  // application rather than add another.
  void run(TarnSuiteApp app) {
    workspace.setRunningApplications(
        {{4242, TarnSuiteApps::bundleIdentifier(app), std::string(TarnSuiteApps::rawValue(app)), std::nullopt}});
  }

  // The order of these members matters, since they are built from top to bottom: the paths come
  // from home, the bus takes the address of center, and the port takes the addresses of bus and
  // workspace. Destruction runs the other way, so the port and the bus go before what they point
  // to.
  strevio::test::ScopedHome home;
  std::string applications = home.root().file("System/Applications");
  platform::FakeDistributedNotificationCenter center;
  platform::FakeApplicationWorkspace workspace;
  TarnSuiteCommandBus bus{home.root().file("telemetry"), &center};
  TarnSuiteLiveActionPort port{&bus, &workspace, applications};
};

TEST_F(LivePortTest, DirectDeliveryToARunningTargetWritesItsEnvelopeAndWakesIt) {
  install(TarnSuiteApp::norvik);
  run(TarnSuiteApp::norvik);
  EXPECT_TRUE(port.isInstalled(TarnSuiteApp::norvik));
  EXPECT_TRUE(port.isRunning(TarnSuiteApp::norvik));
  // The last argument asks for the target to be brought forward; it accounts for the single
  // activation expected below.
  EXPECT_EQ(TarnSuiteDirectCommand::deliver(port, TarnSuiteCommandKind::norvikOpenDiskLab, TarnSuiteApp::strevio,
                                            TarnSuiteApp::norvik, true),
            TarnSuiteDirectCommand::Outcome::delivered);
  const auto pending =
      bus.peekPendingCommand(TarnSuiteApp::norvik, platform::Date::now(), TarnSuiteCommandBus::listenerMaxAgeSeconds);
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->kind, TarnSuiteCommandKind::norvikOpenDiskLab);
  EXPECT_EQ(pending->sourceApp, TarnSuiteApp::strevio);
  EXPECT_EQ(bus.envelopePath(TarnSuiteApp::norvik), bus.commandsDirectory() + "/norvik-cmd.json");
  const auto posted = center.posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, "com.veyra.suite.command.norvik");
  EXPECT_FALSE(posted[0].object);
  // A running target is activated and not opened a second time.
  EXPECT_EQ(workspace.activations().size(), 1u);
  EXPECT_TRUE(workspace.openRequests().empty());
}

TEST_F(LivePortTest, DirectDeliveryStartsAnInstalledTargetOnlyActivatingWhenAsked) {
  install(TarnSuiteApp::pardane);
  EXPECT_EQ(TarnSuiteDirectCommand::deliver(port, TarnSuiteCommandKind::pardaneToggleHUD, TarnSuiteApp::strevio,
                                            TarnSuiteApp::pardane, false),
            TarnSuiteDirectCommand::Outcome::delivered);
  // The envelope is written although the target is not running yet. No notification goes out in
  // that case; the target is opened instead.
  EXPECT_TRUE(std::filesystem::exists(bus.commandsDirectory() + "/pardane-cmd.json"));
  EXPECT_TRUE(center.posted().empty());
  EXPECT_TRUE(workspace.activations().empty());
  // The false in the request is the activation flag handed on from deliver, so the target is
  // started without being brought forward.
  EXPECT_EQ(workspace.openRequests(),
            (std::vector<platform::FakeApplicationWorkspace::OpenRequest>{{applications + "/Pardane.app", false}}));
}

TEST_F(LivePortTest, NothingIsWrittenForAnAbsentTargetNorAfterARefusedFolder) {
  EXPECT_EQ(TarnSuiteDirectCommand::deliver(port, TarnSuiteCommandKind::quarnelOpenCrosshair, TarnSuiteApp::strevio,
                                            TarnSuiteApp::quarnel, false),
            TarnSuiteDirectCommand::Outcome::unavailable);
  // The target is checked before anything touches the disk, so not even the commands folder comes
  // into being.
  EXPECT_FALSE(std::filesystem::exists(bus.commandsDirectory()));
  // A commands folder that cannot be made (a file stands in its place): nothing posted, nothing opened.
  install(TarnSuiteApp::quarnel);
  run(TarnSuiteApp::quarnel);
  // Only the parent may exist as a folder here: the plain file written next takes the very path
  // the bus needs for its commands folder.
  std::filesystem::create_directories(std::filesystem::path(bus.commandsDirectory()).parent_path());
  // The helper takes a path relative to the home's root, while the bus reports the full one.
  home.root().write(std::filesystem::relative(bus.commandsDirectory(), home.root().path()).string(), "not a folder");
  EXPECT_EQ(TarnSuiteDirectCommand::deliver(port, TarnSuiteCommandKind::quarnelOpenCrosshair, TarnSuiteApp::strevio,
                                            TarnSuiteApp::quarnel, false),
            TarnSuiteDirectCommand::Outcome::notStored);
  // The file in the way is left as it was, neither removed nor replaced by a folder.
  EXPECT_TRUE(std::filesystem::is_regular_file(bus.commandsDirectory()));
  // The target is running, so a stored command would have been posted. The missing post shows that
  // storing comes first and that its failure ends the delivery.
  EXPECT_TRUE(center.posted().empty());
  EXPECT_TRUE(workspace.activations().empty());
}

}  // namespace
}  // namespace tarn
