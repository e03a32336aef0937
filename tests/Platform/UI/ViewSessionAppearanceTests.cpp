#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/FixedTextMeasurer.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewInteractionSession.h"
#include "Platform/UI/ViewQuery.h"

namespace platform::ui {
namespace {

using Events = std::vector<std::string>;

// A view model with a title that is always there and a detail that comes and goes, each telling when it appears
// and disappears.
struct Model {
  Events events;
  bool detail = false;

  View marked(View view, const std::string& name) {
    return view.onAppear([this, name] { events.push_back(name + "+"); }).onDisappear([this, name] {
      events.push_back(name + "-");
    });
  }
  View body() {
    std::vector<View> rows = {marked(Text("Title"), "title")};
    if (detail) rows.push_back(marked(Text("Detail"), "detail"));
    return VStack(rows).frame(200, 100);
  }
};

class ViewSessionAppearanceTests : public ::testing::Test {
 protected:
  void SetUp() override {
    session->setContent([this] { return model.body(); });
    session->setSize({200, 100});
  }
  FixedTextMeasurer measurer;
  Model model;
  std::unique_ptr<ViewInteractionSession> session = std::make_unique<ViewInteractionSession>(measurer);
};

TEST_F(ViewSessionAppearanceTests, ANodeAppearsOnceWhenTheContentIsShownAndNotForATreeNobodySees) {
  // Laid out for a picture or a query: nobody sees it.
  session->tree();
  EXPECT_TRUE(model.events.empty());

  session->setShown(true);
  EXPECT_EQ(model.events, (Events{"title+"}));
  // Rebuilds of the same tree, and the host saying again that it is shown, are the same appearance.
  session->setNeedsRebuild();
  session->tree();
  session->setShown(true);
  session->setSize({220, 100});
  session->tree();
  EXPECT_EQ(model.events, (Events{"title+"}));
}

TEST_F(ViewSessionAppearanceTests, ARebuildThatBringsOrDropsANodeRunsItsHooksAndHidingRunsEveryDisappear) {
  session->setShown(true);
  model.detail = true;
  session->setNeedsRebuild();
  session->tree();
  model.detail = false;
  session->setNeedsRebuild();
  session->tree();
  EXPECT_EQ(model.events, (Events{"title+", "detail+", "detail-"}));

  // Hidden, then shown again: a new appearance.
  session->setShown(false);
  EXPECT_EQ(model.events.back(), "title-");
  session->setShown(true);
  EXPECT_EQ(model.events.back(), "title+");
  EXPECT_EQ(model.events.size(), 5u);
}

TEST_F(ViewSessionAppearanceTests, TheEndOfTheSessionMakesWhatItShowedDisappear) {
  model.detail = true;
  session->setShown(true);
  session.reset();
  EXPECT_EQ(model.events, (Events{"title+", "detail+", "title-", "detail-"}));
}

TEST_F(ViewSessionAppearanceTests, AHookThatChangesTheModelRunsAfterThePassAndItsRebuildFollows) {
  // The title's appearance shows the detail, as a view that loads on appearance changes its model.
  int passes = 0;
  session->setContent([&] {
    ++passes;
    std::vector<View> rows = {Text("Title").onAppear([&] {
      model.detail = true;
      session->setNeedsRebuild();
      // A hook may look at the tree: the session lays it out again without running this hook twice.
      session->tree();
    })};
    if (model.detail) rows.push_back(model.marked(Text("Detail"), "detail"));
    return VStack(rows);
  });
  session->setShown(true);
  EXPECT_EQ(model.events, (Events{"detail+"}));
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(session->tree().children.size(), 2u);
}

TEST_F(ViewSessionAppearanceTests, AHookIsAnActionTheTreeIsBuiltAgainAfterItAndTheHostIsTold) {
  // A view that loads on appearance and tells nobody, as one that reads its entries again does.
  std::string shown = "loading";
  session->setContent([&] { return Text(shown).onAppear([&] { shown = "loaded"; }); });
  int redraws = 0;
  session->setRedrawHandler([&] { ++redraws; });
  session->setShown(true);
  EXPECT_GE(redraws, 1);
  EXPECT_TRUE(ViewQuery::findText(session->tree(), "loaded"));
}

TEST_F(ViewSessionAppearanceTests, AHostThatPostsTheHooksGetsThemAfterThePassNotDuringIt) {
  std::vector<std::function<void()>> posted;
  session->setHookPoster([&](std::function<void()> work) { posted.push_back(std::move(work)); });
  session->setShown(true);
  model.detail = true;
  session->setNeedsRebuild();
  session->tree();
  EXPECT_TRUE(model.events.empty());
  // One post for what the passes found since the last run, run in their order.
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  EXPECT_EQ(model.events, (Events{"title+", "detail+"}));

  // Work posted for a session that is gone does nothing; what it held ran as the session ended.
  model.detail = false;
  session->setNeedsRebuild();
  session->tree();
  ASSERT_EQ(posted.size(), 2u);
  session.reset();
  EXPECT_EQ(model.events, (Events{"title+", "detail+", "detail-", "title-"}));
  posted[1]();
  EXPECT_EQ(model.events.size(), 4u);
}

TEST_F(ViewSessionAppearanceTests, APresentationsContentAppearsWhenItsHostOpensItAndDisappearsWhenItCloses) {
  // A presenter whose sheet shows a marked panel while its flag is set; the host shows the content of each
  // presentation in a session of its own, as the desktop host does.
  bool presented = false;
  session->setContent([&] {
    return Text("Open").sheet([&] { return presented; }, [&](bool value) { presented = value; },
                              [&] { return model.marked(Text("Panel"), "panel"); });
  });
  session->setShown(true);
  std::unique_ptr<ViewInteractionSession> content;
  const auto sync = [&] {
    const auto shown = ViewInteraction(session->tree()).presentations();
    if (!shown.empty() && !content) {
      content = std::make_unique<ViewInteractionSession>(measurer);
      content->setContent([node = shown[0].content] { return View(node); });
      content->setShown(true);
    } else if (shown.empty()) {
      content.reset();
    }
  };
  sync();
  EXPECT_TRUE(model.events.empty());
  presented = true;
  session->setNeedsRebuild();
  sync();
  EXPECT_EQ(model.events, (Events{"panel+"}));
  presented = false;
  session->setNeedsRebuild();
  sync();
  EXPECT_EQ(model.events, (Events{"panel+", "panel-"}));
}

}  // namespace
}  // namespace platform::ui
