#pragma once
// The proposal layout engine. A container proposes a size to each child and the child answers with the size it
// takes; no proposal (nullopt) asks for the ideal size, infinity offers all the room there is.
// - Stacks share the free length among their children, least flexible first (flexibility: the difference
//   between the lengths answered to infinity and to zero), then place them with their spacing. Spacers take
//   what the views leave, so a text beside a spacer is not cut short.
// - Frames clamp proposals and answers; fixed size takes the ideal size; padding shrinks the proposal.
// - Right to left mirrors horizontal placement (stacks run from the right, leading means right).
#include <map>
#include <tuple>

#include "Platform/UI/LayoutNode.h"
#include "Platform/UI/ProposedSize.h"
#include "Platform/UI/TextMeasurer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewEnvironment.h"

namespace platform::ui {

class ViewLayout {
 public:
  using Environment = ViewEnvironment;

  explicit ViewLayout(TextMeasurer& measurer, Environment environment = ViewEnvironment());

  Size sizeThatFits(const View& view, ProposedSize proposal) const;
  // Proposes the size to the root and places it at the origin with the size it answers.
  LayoutNode layout(const View& view, Size size) const;

 private:
  // What layout passes down: the environment, and inside a vertical scrolling area the span of its content that
  // shows (points from the content's top, less the padding above), which lazy stacks lay out.
  struct VisibleSpan {
    double top = 0;
    double bottom = 0;
  };
  struct Context : ViewEnvironment {
    std::optional<VisibleSpan> visible;
  };
  Context root() const;
  static Context padded(Context context, const EdgeInsets& insets);
  Size size(const ViewNodePtr& node, ProposedSize proposal, const Context& env) const;
  Size measure(const ViewNodePtr& node, ProposedSize proposal, const Context& env) const;
  LayoutNode place(const ViewNodePtr& node, Rect rect, const Context& env) const;
  std::vector<Size> stackSizes(const ViewNode& node, ProposedSize proposal, const Context& env) const;
  struct GridMetrics {
    std::vector<double> columns;
    std::vector<double> rows;
    Size size;
  };
  GridMetrics gridMetrics(const ViewNode& node, const Context& env) const;
  Size stackChildSize(const ViewNodePtr& child, bool horizontal, ProposedSize proposal, const Context& env) const;
  Context inner(const ViewNode& node, const Context& env) const;
  // The rows of a lazy stack that layout builds at the width: those the visible span (and its margin) reaches,
  // from `first`, which starts at `top`; the rows before and after count at the first row's height.
  struct LazyRows {
    std::size_t first = 0;
    std::vector<ViewNodePtr> nodes;
    std::vector<Size> sizes;
    double top = 0;
    Size size;
  };
  LazyRows lazyRows(const ViewNodePtr& node, std::optional<double> width, const Context& env) const;
  const ViewNodePtr& lazyRow(const ViewNodePtr& node, std::size_t index) const;
  // The content's span and where it is placed: the scroll's offset, held within the content.
  Context scrolledContent(const ViewNode& node, const Context& env, double viewport, double offset) const;
  ViewFont textFont(const ViewNode& node, ViewFont font, std::optional<double> width) const;

  // Answers already given in this pass: stacks ask each child several times, and without this the work would
  // grow with the power of the nesting depth. Keyed by node, proposal and the environment values sizes read.
  using CacheKey = std::tuple<const ViewNode*, std::optional<double>, std::optional<double>, int, double, int, int,
                              std::optional<double>, std::optional<double>>;
  mutable std::map<CacheKey, Size> cache_;
  // The rows lazy stacks built in this pass, kept so each is built once and its answers stay cached.
  mutable std::map<std::pair<const ViewNode*, std::size_t>, ViewNodePtr> lazyRows_;

  TextMeasurer& measurer_;
  Environment environment_;
};

}  // namespace platform::ui
