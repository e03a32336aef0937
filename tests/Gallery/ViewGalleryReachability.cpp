// Every enabled button and field of every gallery cell, pressed at its centre through the view layer's hit
// testing, as a person would press it: the press must land on that control (a button arms, a field is the one
// hit), not on something laid over it. A control a scroll view holds out of sight is scrolled into view first, as
// a person would scroll to it. The cells are laid out with the Pango metrics the sheets are drawn with.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewInteractionSession.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "bench/gallery/GallerySheet.h"
#include "tests/Support/TestSupport.h"

namespace {

using namespace platform::ui;

struct Control {
  std::string where;  // sheet, cell and control, for the failure message
  bool reachable = false;
};

// The controls of a laid-out cell that a person can press: buttons and fields with no disabled node above them.
void collect(const LayoutNode& laid, bool enabled, std::vector<const LayoutNode*>& out) {
  enabled = enabled && laid.node->enabled;
  if (!enabled) return;
  if (laid.node->kind == ViewKind::button || laid.node->kind == ViewKind::textField) out.push_back(&laid);
  for (const LayoutNode& child : laid.children) collect(child, enabled, out);
}

std::string describe(const LayoutNode& node) {
  std::string line = ViewQuery::dump(node);
  line = line.substr(0, line.find('\n'));
  const auto texts = ViewQuery::texts(node);
  if (!texts.empty()) line += " \"" + texts.front() + "\"";
  return line;
}

bool pressesAtCentre(const LayoutNode& root, const LayoutNode& control) {
  const platform::Point centre{control.frame.midX(), control.frame.midY()};
  ViewInteraction interaction(root);
  const auto path = interaction.hitPath(centre);
  if (std::find(path.begin(), path.end(), &control) == path.end()) return false;
  if (control.node->kind == ViewKind::textField) {
    // The field is the deepest one hit.
    for (auto it = path.rbegin(); it != path.rend(); ++it)
      if ((*it)->node->kind == ViewKind::textField) return *it == &control;
    return false;
  }
  // The button arms; released far away, it fires nothing.
  interaction.pointerDown(centre);
  const bool armed = interaction.pressedButton() == &control;
  interaction.pointerUp({-1e6, -1e6});
  return armed;
}

using Path = std::vector<std::size_t>;

// The control at the path, and the innermost scroll view above it whose viewport does not hold its centre.
const LayoutNode* at(const LayoutNode& root, const Path& path, const LayoutNode** hidingScroll) {
  *hidingScroll = nullptr;
  std::vector<const LayoutNode*> above = ViewQuery::nodesOnPath(root, path);
  if (above.empty()) return nullptr;
  const LayoutNode* node = above.back();
  above.pop_back();
  const platform::Point centre{node->frame.midX(), node->frame.midY()};
  for (auto it = above.rbegin(); it != above.rend() && !*hidingScroll; ++it) {
    const platform::Rect& f = (*it)->frame;
    if ((*it)->node->kind == ViewKind::scroll &&
        !(centre.x >= f.minX() && centre.x < f.maxX() && centre.y >= f.minY() && centre.y < f.maxY()))
      *hidingScroll = *it;
  }
  return node;
}

bool reachable(ViewInteractionSession& session, const Path& path) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const LayoutNode* scroll = nullptr;
    const LayoutNode* control = at(session.tree(), path, &scroll);
    if (!control) return false;
    if (!scroll) return pressesAtCentre(session.tree(), *control);
    // Scrolled until its centre is in the middle of the viewport (or as far as the content goes).
    const platform::Point inside{scroll->frame.midX(), scroll->frame.midY()};
    if (!session.scroll(inside, control->frame.midX() - inside.x, control->frame.midY() - inside.y)) return false;
  }
  return false;
}

TEST(ViewGalleryTests, EveryEnabledControlOfEveryCellTakesAPressAtItsCentre) {
  strevio::test::ScopedHome home;
  PangoTextMeasurer measurer(gallery::kGalleryScale);
  std::vector<Control> controls;
  gallery::setCellVisitor([&](const std::string& path, const gallery::GalleryCell& cell, platform::Size size) {
    const LayoutNode root = ViewLayout(measurer).layout(cell.view, size);
    std::vector<const LayoutNode*> found;
    collect(root, true, found);
    const std::string sheet = path.substr(path.find_last_of('/') + 1);
    for (const LayoutNode* control : found) {
      const Path controlPath = ViewQuery::pathTo(root, control).value_or(Path{});
      const std::string where = sheet + " / " + cell.caption + " / " + describe(*control);
      const LayoutNode* hiding = nullptr;
      at(root, controlPath, &hiding);
      if (!hiding) {
        controls.push_back({where, pressesAtCentre(root, *control)});
        continue;
      }
      // Out of sight: a fresh session scrolls to it from the cell's own scroll positions.
      ViewInteractionSession session(measurer);
      const platform::ui::View view = cell.view;
      session.setContent([view] { return view; });
      session.setSize(size);
      controls.push_back({where, reachable(session, controlPath)});
    }
  });
  for (const auto& [name, writer] : gallery::gallerySheets()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(writer(home.root().path()));
  }
  gallery::setCellVisitor(nullptr);

  ASSERT_GT(controls.size(), 500u);  // the sheets hold several hundred
  std::vector<std::string> unreachable;
  for (const Control& c : controls)
    if (!c.reachable) unreachable.push_back(c.where);
  std::string list;
  for (const std::string& where : unreachable) list += "\n  " + where;
  EXPECT_TRUE(unreachable.empty()) << unreachable.size() << " of " << controls.size() << " unreachable:" << list;
}

}  // namespace
