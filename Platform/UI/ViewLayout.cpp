/*
 * Turns a tree of view nodes into a tree of rectangles in two passes. Proposals go down and sizes
 * come back through size(), which remembers the answers of measure(). Then place() gives a node
 * its rectangle, asks its children for their sizes again and recurses into them. Both passes share
 * the helpers for stacks, grids and lazy rows, so a node placed at the size it answered splits its
 * room as it did when measured. Environment values travel down by copy, together with the visible
 * span that lets a lazy stack build just the rows near the viewport. The size cache and the built
 * rows belong to one pass and are dropped when it ends.
 */
#include "Platform/UI/ViewLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Platform/UI/CustomLayout.h"
#include "Platform/UI/LayerHostView.h"

namespace platform::ui {

namespace {

// False for a missing offer as well as for an infinite one, so callers can treat both as having no
// length to fill.
bool finite(std::optional<double> value) { return value && std::isfinite(*value); }

// An infinite proposal gets the fallback too, unlike value_or, which would pass infinity on as the
// answer.
double orDefault(std::optional<double> proposal, double fallback) {
  return finite(proposal) ? *proposal : fallback;
}

// A missing offer stays missing and an infinite one stays infinite. Taking 24 from an offer of 10
// gives 0, so a child is not offered a negative length.
std::optional<double> shrink(std::optional<double> proposal, double by) {
  if (!proposal) return std::nullopt;
  return std::max(0.0, *proposal - by);
}

// How far a child of that length sits from the container's leading, centre or trailing edge.
double alignedOffset(HorizontalAlignment alignment, double container, double child, LayoutDirection direction) {
  // A child longer than its container gets a negative offset and overflows: centred, 140 in 100
  // starts at -20 and sticks out 20 on both sides. Leading and trailing swap edges when the
  // direction is right to left.
  switch (alignment) {
    case HorizontalAlignment::center: return (container - child) / 2;
    case HorizontalAlignment::leading: return direction == LayoutDirection::leftToRight ? 0 : container - child;
    case HorizontalAlignment::trailing: return direction == LayoutDirection::leftToRight ? container - child : 0;
  }
  return 0;
}

double alignedOffset(VerticalAlignment alignment, double container, double child) {
  switch (alignment) {
    case VerticalAlignment::top: return 0;
    case VerticalAlignment::center: return (container - child) / 2;
    case VerticalAlignment::bottom: return container - child;
  }
  return 0;
}

// The child keeps its own size. It is moved inside the container but not cut to it.
Rect aligned(Alignment alignment, Rect container, Size child, LayoutDirection direction) {
  return Rect(container.minX() + alignedOffset(alignment.horizontal, container.width(), child.width, direction),
              container.minY() + alignedOffset(alignment.vertical, container.height(), child.height), child.width,
              child.height);
}

// One axis of a flexible frame: the proposal the child gets.
std::optional<double> flexibleProposal(std::optional<double> proposal, std::optional<double> minimum,
                                       std::optional<double> ideal, std::optional<double> maximum) {
  // Without an offer the ideal goes down as it is, not held to the limits. The minimum is applied
  // last, so it wins over a smaller maximum: with a minimum of 80 and a maximum of 60, an offer of
  // 100 becomes 80.
  if (!proposal) return ideal;
  double value = *proposal;
  if (maximum) value = std::min(value, *maximum);
  if (minimum) value = std::max(value, *minimum);
  return value;
}

// One axis of a flexible frame: the length it takes around a child of that length.
double flexibleLength(std::optional<double> proposal, std::optional<double> minimum, std::optional<double> ideal,
                      std::optional<double> maximum, double child) {
  // A minimum alone lets the frame follow its child, but not past the offer: minimum 100, offer
  // 300, child 40 gives 100, while a child of 150 gives 150. A maximum makes it grow to the offer:
  // maximum 200, offer 300, child 40 gives 200. With no offer the ideal stands in for it, or else
  // the child's own length, so a maximum alone then hugs the child.
  const double offered = proposal ? *proposal : (ideal ? *ideal : child);
  double result = child;
  if (minimum) result = std::max(*minimum, std::min(result, offered));
  if (maximum) result = std::min(*maximum, std::max(result, offered));
  // With neither limit set, an ideal length counts just when nothing was offered. Under an offer
  // the frame takes its child's length.
  if (!minimum && !maximum && ideal && !proposal) result = *ideal;
  return result;
}

}  // namespace

// Inside padding the visible span is measured from the padded content's top.
ViewLayout::Context ViewLayout::padded(Context context, const EdgeInsets& insets) {
  // Both ends move by the top inset alone, so the span keeps its height: 100 to 400 inside a top
  // inset of 20 becomes 80 to 380. Without a span there is nothing to move.
  if (context.visible)
    context.visible = VisibleSpan{context.visible->top - insets.top, context.visible->bottom - insets.top};
  return context;
}

// Assigns just the environment part of the context. The visible span keeps its default and is set
// further down, where a vertical scroll view is met.
ViewLayout::Context ViewLayout::root() const {
  Context context;
  static_cast<ViewEnvironment&>(context) = environment_;
  return context;
}

ViewLayout::ViewLayout(TextMeasurer& measurer, Environment environment)
    : measurer_(measurer), environment_(environment) {}

// Works on a copy, so a node's overrides reach its own subtree and not its siblings. Applying it
// twice for the same node gives the same result, which matters because lazyRows() applies it again
// to a context that already has it.
ViewLayout::Context ViewLayout::inner(const ViewNode& node, const Context& env) const {
  Context result = env;
  if (node.font) result.font = *node.font;
  if (node.foreground) result.foreground = *node.foreground;
  if (node.layoutDirection) result.direction = *node.layoutDirection;
  if (node.locale) result.locale = *node.locale;
  if (node.lightColorScheme)
    result.colorScheme = *node.lightColorScheme ? ViewEnvironment::ColorScheme::light : ViewEnvironment::ColorScheme::dark;
  if (node.reduceMotion) result.reduceMotion = *node.reduceMotion;
  return result;
}

ViewFont ViewLayout::textFont(const ViewNode& node, ViewFont font, std::optional<double> width) const {
  // A single line wider than its room shrinks, down to the minimum scale, before it is clipped.
  if (node.minimumScaleFactor >= 1 || node.lineLimit != 1 || !width || *width <= 0) return font;
  const double natural = measurer_.measureLine(node.text, font).width;
  // Takes the width to grow in proportion to the font size. A line of 200 in a room of 150 is
  // scaled by 0.75. With a minimum scale of 0.9 it stops at 0.9, is still too wide, and is left
  // for the line measuring to shorten.
  if (natural > *width) font.size *= std::max(node.minimumScaleFactor, *width / natural);
  return font;
}

Size ViewLayout::sizeThatFits(const View& view, ProposedSize proposal) const {
  // Cache keys hold bare node addresses, so an entry kept past its tree could answer for another
  // node made later at the same address. Hence the clearing before and after. Calls on one object
  // must not overlap, as they share the cache and the built rows.
  cache_.clear();
  const Size answered = size(view.node(), proposal, root());
  cache_.clear();
  lazyRows_.clear();
  return answered;
}

LayoutNode ViewLayout::layout(const View& view, Size size) const {
  cache_.clear();
  const Size answered = this->size(view.node(), ProposedSize::of(size), root());
  // The root gets the size it answered, which may be smaller or larger than the size given, and
  // sits at the origin without being centred. The cache is kept between the two steps so that
  // placing can reuse what measuring found.
  LayoutNode laid = place(view.node(), Rect({0, 0}, answered), root());
  cache_.clear();
  lazyRows_.clear();
  return laid;
}

// Builds a row once per pass for a given stack and index. Placing then meets the same node that
// was measured, so its cached size still applies, and the stored pointer keeps the node alive
// while the cache holds its address.
const ViewNodePtr& ViewLayout::lazyRow(const ViewNodePtr& node, std::size_t index) const {
  auto [at, made] = lazyRows_.try_emplace({node.get(), index});
  if (made) {
    at->second = node->rowBuilder ? node->rowBuilder(index) : nullptr;
    // A missing builder, or one that returns null, gives the node of an empty view, so callers can
    // use the row without a null test.
    if (!at->second) at->second = View().node();
  }
  return at->second;
}

// Measures the rows at the given width with no height offered. Without a visible span it builds
// them all. With one it builds a run of rows around the span and counts the others at the height
// of row 0.
ViewLayout::LazyRows ViewLayout::lazyRows(const ViewNodePtr& nodePtr, std::optional<double> width,
                                          const Context& env) const {
  const ViewNode& node = *nodePtr;
  LazyRows rows;
  // Must come before the estimate below, which asks for row 0 and takes one from the row count.
  if (node.rowCount == 0) return rows;
  Context rowEnv = inner(node, env);
  // The span is in the stack's coordinates and would be wrong inside a row. Dropping it also keeps
  // the scroll offset out of the rows' cache keys, so a row's size is found again after the offset
  // moves.
  rowEnv.visible.reset();
  const ProposedSize proposal{finite(width) ? width : std::nullopt, std::nullopt};
  const auto add = [&](std::size_t index) {
    rows.nodes.push_back(lazyRow(nodePtr, index));
    rows.sizes.push_back(size(rows.nodes.back(), proposal, rowEnv));
  };
  double y = 0;
  if (!env.visible) {
    for (std::size_t i = 0; i < node.rowCount; ++i) {
      add(i);
      y += rows.sizes.back().height + node.spacing;
    }
  } else {
    // The rows the span reaches, a span's height of margin above and below, from the estimated position.
    const double pitch = size(lazyRow(nodePtr, 0), proposal, rowEnv).height + node.spacing;
    // The margin is one viewport height. With a span of 1000 to 1600 and a pitch of 50, rows are
    // wanted from 400 to 2200: the first is row 8 with its top at 400, and 36 rows follow from
    // there, 8 to 43.
    const double margin = env.visible->bottom - env.visible->top;
    const double from = env.visible->top - margin, to = env.visible->bottom + margin;
    if (pitch > 0 && from > 0)
      rows.first = std::min(node.rowCount - 1, static_cast<std::size_t>(std::floor(from / pitch)));
    rows.top = static_cast<double>(rows.first) * pitch;
    y = rows.top;
    // Builds at least one row, even if its estimated top is already past the end of the range. The
    // run is advanced by real heights, so taller rows than row 0 mean fewer of them.
    for (std::size_t i = rows.first; i < node.rowCount && (i == rows.first || y < to); ++i) {
      add(i);
      y += rows.sizes.back().height + node.spacing;
    }
    // Rows below the run count at the estimated pitch. In the example above with 100 rows, 56
    // remain and add 2800 to 2200, for a total of 5000. The total shifts a little as other rows
    // get measured, which the scroll view's placing allows for.
    y += static_cast<double>(node.rowCount - rows.first - rows.nodes.size()) * pitch;
  }
  double across = 0;
  for (const Size& s : rows.sizes) across = std::max(across, s.width);
  // The running position includes a gap after the last row, which is taken off here. The width is
  // that of the widest row built, not of rows left out.
  rows.size = {across, std::max(0.0, y - node.spacing)};
  return rows;
}

ViewLayout::Context ViewLayout::scrolledContent(const ViewNode& node, const Context& env, double viewport,
                                                double offset) const {
  Context content = env;
  // A span from an outer scroll view is in other coordinates and must not reach this content. A
  // vertical scroll view sets its own, where 0 is the content's top: offset 200 with a viewport of
  // 300 gives 200 to 500.
  content.visible.reset();
  if (!node.scrollsHorizontally) content.visible = VisibleSpan{offset, offset + viewport};
  return content;
}

Size ViewLayout::size(const ViewNodePtr& node, ProposedSize proposal, const Context& env) const {
  const std::optional<double> visibleTop = env.visible ? std::optional<double>(env.visible->top) : std::nullopt;
  const std::optional<double> visibleBottom = env.visible ? std::optional<double>(env.visible->bottom) : std::nullopt;
  // The context passed in is the parent's; the node's own overrides need no place in the key
  // because its address stands for them. Direction, font and visible span are part of it since the
  // same node can answer differently under each of them.
  const CacheKey key{node.get(),
                     proposal.width,
                     proposal.height,
                     static_cast<int>(env.direction),
                     env.font.size,
                     env.font.weight,
                     static_cast<int>(env.font.design),
                     visibleTop,
                     visibleBottom};
  if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
  // Measuring recurses into this function and adds entries for the descendants, so the result is
  // inserted afterwards and nothing found earlier is held across the call.
  const Size answered = measure(node, proposal, env);
  cache_.emplace(key, answered);
  return answered;
}

Size ViewLayout::stackChildSize(const ViewNodePtr& child, bool horizontal, ProposedSize proposal,
                                const Context& env) const {
  const std::optional<double> along = horizontal ? proposal.width : proposal.height;
  const std::optional<double> across = horizontal ? proposal.height : proposal.width;
  // Handled here because measure() does not know the stack's axis. A spacer takes the whole offer
  // along the stack and nothing across it, so it cannot make the stack thicker. Without an offer
  // it falls back to its minimum length.
  if (child->kind == ViewKind::spacer) {
    const double length = along ? std::max(child->minLength, *along) : child->minLength;
    return horizontal ? Size{length, 0} : Size{0, length};
  }
  // A divider stands across the stack: 1 wide in a horizontal one, 1 high in a vertical one. With
  // no offer across it measures 0 long, then gets the stack's full thickness when the stack is
  // placed and offers its own rectangle.
  if (child->kind == ViewKind::divider) {
    const double length = orDefault(across, 0);
    return horizontal ? Size{1, length} : Size{length, 1};
  }
  return size(child, proposal, env);
}

// Splits the stack's length among its children. The result is in tree order, although the children
// are asked in order of flexibility. Takes the context from before the node's own overrides and
// applies them itself.
std::vector<Size> ViewLayout::stackSizes(const ViewNode& node, ProposedSize proposal, const Context& env) const {
  const bool horizontal = node.kind == ViewKind::hstack;
  const Context childEnv = inner(node, env);
  const std::size_t count = node.children.size();
  std::vector<Size> sizes(count);
  if (count == 0) return sizes;
  const std::optional<double> along = horizontal ? proposal.width : proposal.height;
  auto proposalWith = [&](std::optional<double> length) {
    return horizontal ? ProposedSize{length, proposal.height} : ProposedSize{proposal.width, length};
  };
  auto lengthOf = [&](Size s) { return horizontal ? s.width : s.height; };
  // With no length to split, the children answer their natural lengths and no gap is shared out.
  if (!along) {
    for (std::size_t i = 0; i < count; ++i)
      sizes[i] = stackChildSize(node.children[i], horizontal, proposalWith(std::nullopt), childEnv);
    return sizes;
  }
  std::vector<double> flexibility(count);
  std::vector<double> most(count);
  std::vector<double> minimum(count);
  double minimumLeft = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Asking with infinity and with zero shows how far a child can stretch. A frame fixed at 80
    // answers 80 twice, a flexibility of 0; a text field in a horizontal stack answers infinity
    // and 0.
    most[i] = lengthOf(stackChildSize(node.children[i], horizontal, proposalWith(ProposedSize::infinity), childEnv));
    minimum[i] = lengthOf(stackChildSize(node.children[i], horizontal, proposalWith(0.0), childEnv));
    flexibility[i] = most[i] - minimum[i];
    minimumLeft += minimum[i];
  }
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // Spacers come last: they fill what the views leave and never take a share from a view.
  auto isSpacer = [&](std::size_t i) { return node.children[i]->kind == ViewKind::spacer; };
  // The stiffest children are served first, so what they leave of their share goes to those that
  // can use it. In 300 without spacing, a frame of 80 is offered 100 and takes 80; two text fields
  // then get 110 each. The sort is stable, so equals keep their tree order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (isSpacer(a) != isSpacer(b)) return !isSpacer(a);
    return flexibility[a] < flexibility[b];
  });
  std::size_t viewsLeft = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (!isSpacer(i)) ++viewsLeft;
  std::size_t spacersLeft = count - viewsLeft;
  // An equal share of what is left, but never so much that the children still to come lose their minimum
  // length (a spacer's, a fixed frame's). When every view still to place can have its whole length (and the
  // spacers their minimum), each view is offered exactly that: so a stack proposed the length it answered places
  // its children as it measured them (an equal share of that exact length would cut a text of several lines).
  double remaining = *along - node.spacing * static_cast<double>(count - 1);
  double wantedLeft = 0;
  // Spacers count with their minimum, since their greatest length is infinite and would make the
  // sum useless for the test below.
  for (std::size_t i = 0; i < count; ++i) wantedLeft += isSpacer(i) ? minimum[i] : most[i];
  for (std::size_t i : order) {
    // Taken off before the share is worked out, so that the sum covers just the children still to
    // come. With 100 left, a view wanting 200 and a spacer with a minimum of 20 after it, the view
    // is offered 80.
    minimumLeft -= minimum[i];
    // Views and spacers are counted apart, so a spacer does not thin out the views' equal share.
    std::size_t& left = isSpacer(i) ? spacersLeft : viewsLeft;
    // The small tolerance absorbs rounding, so a stack offered the very length it answered still
    // passes the test.
    const bool allFit = !isSpacer(i) && std::isfinite(wantedLeft) && wantedLeft <= remaining + 1e-9;
    const double share =
        allFit ? most[i] : std::max(0.0, std::min(remaining / static_cast<double>(left), remaining - minimumLeft));
    // Once a child of infinite length is taken off, the sum is not a number. The finiteness test
    // rejects that as well, so the children after it stay with equal shares.
    wantedLeft -= isSpacer(i) ? minimum[i] : most[i];
    sizes[i] = stackChildSize(node.children[i], horizontal, proposalWith(share), childEnv);
    // Subtracts what the child took, not what it was offered. A child that insists on more leaves
    // less for the rest, down to shares of 0.
    remaining -= lengthOf(sizes[i]);
    --left;
  }
  return sizes;
}

// Finds the widest cell of each column and the tallest of each row, then adds the gaps between
// them. Columns of 30 and 50 with a spacing of 8 give a width of 88.
ViewLayout::GridMetrics ViewLayout::gridMetrics(const ViewNode& node, const Context& env) const {
  // Cells answer their ideal size: a grid is as large as its content.
  const Context childEnv = inner(node, env);
  GridMetrics metrics;
  std::size_t index = 0;
  for (std::size_t rowLength : node.gridRowLengths) {
    double rowHeight = 0;
    // Stops at the last child even if the row lengths add up to more. Rows may differ in length: a
    // column is added when the first row that reaches it does.
    for (std::size_t column = 0; column < rowLength && index < node.children.size(); ++column, ++index) {
      const Size s = size(node.children[index], {}, childEnv);
      if (metrics.columns.size() <= column) metrics.columns.push_back(0);
      metrics.columns[column] = std::max(metrics.columns[column], s.width);
      rowHeight = std::max(rowHeight, s.height);
    }
    metrics.rows.push_back(rowHeight);
  }
  double width = 0, height = 0;
  for (double c : metrics.columns) width += c;
  for (double r : metrics.rows) height += r;
  if (!metrics.columns.empty()) width += node.spacing * static_cast<double>(metrics.columns.size() - 1);
  if (!metrics.rows.empty()) height += node.verticalSpacing * static_cast<double>(metrics.rows.size() - 1);
  metrics.size = {width, height};
  return metrics;
}

// Answers one node's size without the cache; other code goes through size(). Kinds that wrap a
// view read child 0 without a test, so such a node must have been built with its content.
Size ViewLayout::measure(const ViewNodePtr& nodePtr, ProposedSize proposal, const Context& env) const {
  const ViewNode& node = *nodePtr;
  const Context env2 = inner(node, env);
  switch (node.kind) {
    case ViewKind::text: {
      std::optional<double> width = finite(proposal.width) ? proposal.width : std::nullopt;
      const ViewFont font = textFont(node, env2.font, width);
      Size measured = measurer_.measure(node.text, font, width, node.lineLimit, node.truncationMode);
      // Offered fewer lines' height than it needs, a text takes the lines that fit (at least one), the last cut
      // with an ellipsis. So a text of several lines is flexible in a stack and yields to the fixed views.
      const double lineHeight = measurer_.lineHeight(font);
      // Half a point of slack keeps rounding from costing a line. A text of three 20-point lines
      // offered a height of 50 is measured again with a limit of 2. Offered 0 it still takes one
      // line, which is therefore the minimum a vertical stack reserves for it.
      if (finite(proposal.height) && lineHeight > 0 && measured.height > *proposal.height + 0.5) {
        const int fitting = std::max(1, static_cast<int>(std::floor((*proposal.height + 0.5) / lineHeight)));
        if (!node.lineLimit || fitting < *node.lineLimit)
          measured = measurer_.measure(node.text, font, width, fitting, node.truncationMode);
      }
      // A single line reports no more than its room, so a text that will be cut short does not
      // push its neighbours away.
      if (node.lineLimit == 1 && width) measured.width = std::min(measured.width, *width);
      return measured;
    }
    case ViewKind::image: {
      if (node.bitmap && node.bitmap->isConsistent()) {
        const Size natural{static_cast<double>(node.bitmap->width), static_cast<double>(node.bitmap->height)};
        if (!node.resizable) return natural;
        // Keeps the picture's aspect: fit inside the offer, or fill it on the longer side.
        const double sx = finite(proposal.width) ? *proposal.width / natural.width : std::nan("");
        const double sy = finite(proposal.height) ? *proposal.height / natural.height : std::nan("");
        // Not-a-number marks an axis without a usable offer. A picture of 200 by 100 offered 100
        // by 100 has ratios 0.5 and 1: fit takes 0.5 and gives 100 by 50, fill takes 1 and gives
        // 200 by 100. With one axis offered its ratio is used alone; with none the size stays
        // natural.
        double factor = 1;
        if (!std::isnan(sx) && !std::isnan(sy))
          factor = node.contentMode == ViewNode::ContentMode::fit ? std::min(sx, sy) : std::max(sx, sy);
        else if (!std::isnan(sx)) factor = sx;
        else if (!std::isnan(sy)) factor = sy;
        return {natural.width * factor, natural.height * factor};
      }
      // Without a usable bitmap the image is a square with the font size as its side, so it
      // follows the text around it.
      if (node.resizable) return {orDefault(proposal.width, env2.font.size), orDefault(proposal.height, env2.font.size)};
      return {env2.font.size, env2.font.size};
    }
    case ViewKind::shape:
    // An infinite offer is answered with infinity, which makes these fully flexible in a stack.
    // The 10 applies when an axis has no offer.
    case ViewKind::canvas: return {proposal.width.value_or(10), proposal.height.value_or(10)};
    case ViewKind::spacer:
      // Stacks do not come here for their spacers. Elsewhere there is no main axis, so the spacer
      // stretches both ways.
      return {proposal.width ? std::max(node.minLength, *proposal.width) : node.minLength,
              proposal.height ? std::max(node.minLength, *proposal.height) : node.minLength};
    case ViewKind::divider: return {orDefault(proposal.width, 0), 1};
    case ViewKind::hstack:
    case ViewKind::vstack: {
      // Passes the outer context, since stackSizes() applies the node's overrides itself.
      const std::vector<Size> sizes = stackSizes(node, proposal, env);
      const bool horizontal = node.kind == ViewKind::hstack;
      double along = sizes.empty() ? 0 : node.spacing * static_cast<double>(sizes.size() - 1);
      double across = 0;
      for (const Size& s : sizes) {
        along += horizontal ? s.width : s.height;
        across = std::max(across, horizontal ? s.height : s.width);
      }
      return horizontal ? Size{along, across} : Size{across, along};
    }
    case ViewKind::zstack: {
      Size result{0, 0};
      for (const auto& child : node.children) {
        const Size s = size(child, proposal, env2);
        result = {std::max(result.width, s.width), std::max(result.height, s.height)};
      }
      return result;
    }
    case ViewKind::grid: return gridMetrics(node, env).size;
    case ViewKind::scroll: {
      // As large as offered; with no offer, as large as the content (a lazy stack's estimated from its first row).
      const double offset = node.scrollPosition ? std::max(0.0, node.scrollPosition->offset) : 0;
      // No length is offered along the scrolling axis, so the content takes its natural length
      // there. Without a finite height the viewport counts as 0, and a lazy stack then builds as
      // little as one row and estimates the rest.
      const Size content = size(node.children[0],
                                node.scrollsHorizontally ? ProposedSize{std::nullopt, proposal.height}
                                                         : ProposedSize{proposal.width, std::nullopt},
                                scrolledContent(node, env2, finite(proposal.height) ? *proposal.height : 0, offset));
      return {finite(proposal.width) ? *proposal.width : content.width,
              finite(proposal.height) ? *proposal.height : content.height};
    }
    // A bar and a field take any width offered, unbounded included, as a frame with no maximum does: asked
    // for its most, each answers all of it, so siblings in a stack share the width with them equally.
    case ViewKind::progress: {
      // Offered a small square (or a taller box), an indeterminate one is a spinner and takes the square;
      // otherwise it is a bar.
      const double width = proposal.width.value_or(160);
      // An offer of 20 by 20 gives a spinner of 20 by 20; 20 by 10 gives a bar of 20 by 4. Without
      // a height offer it is a bar at any width.
      if (!node.progress && finite(proposal.height) && std::isfinite(width) && width <= 32 && *proposal.height >= width)
        return {width, width};
      return {width, 4};
    }
    case ViewKind::textField: {
      const double line = measurer_.lineHeight(env2.font) + 8;
      // A single-line field ignores the height offered. An editor takes a finite height whole, but
      // treats an infinite one as none and answers four lines, which is also the most a vertical
      // stack sees in it.
      return {proposal.width.value_or(160), node.multiline ? orDefault(proposal.height, 4 * line) : line};
    }
    case ViewKind::custom: {
      // The callbacks go through size(), so a layout that asks a child the same question
      // repeatedly gets the remembered answer.
      std::vector<LayoutSubview> subviews;
      for (const auto& child : node.children)
        subviews.emplace_back([this, child, env2](ProposedSize p) { return size(child, p, env2); });
      return node.layout ? node.layout->sizeThatFits(proposal, subviews) : Size{0, 0};
    }
    case ViewKind::lazyVStack:
      return lazyRows(nodePtr, proposal.width, env2).size;
    case ViewKind::padding: {
      const EdgeInsets& in = node.insets;
      // When the insets exceed the offer, the child is offered 0 and the insets are still added
      // back. An offer of 15 with 10 on both sides therefore answers at least 20.
      const Size s = size(node.children[0],
                          {shrink(proposal.width, in.left + in.right), shrink(proposal.height, in.top + in.bottom)},
                          padded(env2, in));
      return {s.width + in.left + in.right, s.height + in.top + in.bottom};
    }
    case ViewKind::frame: {
      const FrameSpec& f = node.frame;
      // A fixed side replaces the offer to the child and is also the answer, even if the child
      // comes out larger and overflows. The free side passes the offer through and takes the
      // child's length.
      if (!f.isFlexible()) {
        const Size s = size(node.children[0], {f.width ? f.width : proposal.width, f.height ? f.height : proposal.height},
                            env2);
        return {f.width.value_or(s.width), f.height.value_or(s.height)};
      }
      // A fixed side takes precedence over the limits on the same axis, both here and in the
      // answer below.
      const ProposedSize childProposal{
          f.width ? f.width : flexibleProposal(proposal.width, f.minWidth, f.idealWidth, f.maxWidth),
          f.height ? f.height : flexibleProposal(proposal.height, f.minHeight, f.idealHeight, f.maxHeight)};
      const Size s = size(node.children[0], childProposal, env2);
      return {f.width ? *f.width : flexibleLength(proposal.width, f.minWidth, f.idealWidth, f.maxWidth, s.width),
              f.height ? *f.height : flexibleLength(proposal.height, f.minHeight, f.idealHeight, f.maxHeight, s.height)};
    }
    case ViewKind::fixedSize:
      // Dropping the offer makes the child answer its natural length on that axis, so a text does
      // not wrap to a narrow width.
      return size(node.children[0], {node.fixedHorizontal ? std::nullopt : proposal.width,
                                     node.fixedVertical ? std::nullopt : proposal.height}, env2);
    // These take the size of their content. The decoration of a background or overlay is not
    // asked, so it cannot enlarge the view, and a scale leaves the layout size alone.
    case ViewKind::background:
    case ViewKind::overlay:
    case ViewKind::opacity:
    case ViewKind::scale:
    case ViewKind::shadow:
    case ViewKind::environment:
    case ViewKind::menu:
    case ViewKind::button: return size(node.children[0], proposal, env2);
  }
  return {0, 0};
}

// Expects the rectangle a parent worked out from this node's answer, and proposes that rectangle's
// size to the children. A change to how a kind is measured must be matched here, or the children
// will not fit the room their parent took.
LayoutNode ViewLayout::place(const ViewNodePtr& nodePtr, Rect rect, const Context& env) const {
  const ViewNode& node = *nodePtr;
  const Context env2 = inner(node, env);
  LayoutNode result{nodePtr, rect, env2.direction, env2.font, env2.foreground, {}, env2, {}};
  const ProposedSize offered = ProposedSize::of(rect.size);
  switch (node.kind) {
    case ViewKind::text:
      // The shrunk font is stored in the result so that drawing uses the same size the lines were
      // wrapped with.
      result.font = textFont(node, env2.font, rect.width());
      result.lines = measurer_.wrap(node.text, result.font, rect.width(), node.lineLimit, node.truncationMode);
      if (const double lineHeight = measurer_.lineHeight(result.font);
          lineHeight > 0 && static_cast<double>(result.lines.size()) * lineHeight > rect.height() + 0.5) {
        // A frame too short for every line: the last line that fits ends in the ellipsis.
        const int fitting = std::max(1, static_cast<int>(std::floor((rect.height() + 0.5) / lineHeight)));
        // Uses the same slack and rounding as measuring, so the number of lines wrapped agrees
        // with the height that was answered.
        result.lines = measurer_.wrap(node.text, result.font, rect.width(), fitting, node.truncationMode);
      }
      break;
    case ViewKind::canvas:
      // A hosted view takes its laid-out size, as a platform view takes its frame from its host.
      if (node.hostedView) {
        // The size is set first because the hosted view arranges its content inside it. This
        // changes the hosted view during layout(), whereas sizeThatFits() does not touch it.
        node.hostedView->setFrameSize(rect.size);
        node.hostedView->layout();
      }
      break;
    case ViewKind::image:
    case ViewKind::shape:
    case ViewKind::spacer:
    case ViewKind::divider: break;
    case ViewKind::hstack:
    case ViewKind::vstack: {
      const bool horizontal = node.kind == ViewKind::hstack;
      // Splits the rectangle's length afresh, with the outer context as in measuring.
      const std::vector<Size> sizes = stackSizes(node, offered, env);
      double offset = 0;
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Size s = sizes[i];
        Rect child;
        if (horizontal) {
          // Right to left, children are laid from the right edge. In a rectangle from 0 to 300
          // with a spacing of 10, a first child of 80 starts at 220 and a second of 50 at 160.
          const double x = env2.direction == LayoutDirection::leftToRight ? rect.minX() + offset
                                                                          : rect.maxX() - offset - s.width;
          child = Rect(x, rect.minY() + alignedOffset(node.stackVertical, rect.height(), s.height), s.width, s.height);
          offset += s.width + node.spacing;
        } else {
          child = Rect(rect.minX() + alignedOffset(node.stackHorizontal, rect.width(), s.width, env2.direction),
                       rect.minY() + offset, s.width, s.height);
          offset += s.height + node.spacing;
        }
        result.children.push_back(place(node.children[i], child, env2));
      }
      break;
    }
    case ViewKind::zstack:
      for (const auto& child : node.children)
        result.children.push_back(place(child,
                                        aligned({node.stackHorizontal, node.stackVertical}, rect,
                                                size(child, offered, env2), env2.direction),
                                        env2));
      break;
    case ViewKind::scroll: {
      // The content starts at the viewport's top leading corner; the renderer clips it to the viewport.
      const ProposedSize proposal = node.scrollsHorizontally ? ProposedSize{std::nullopt, rect.height()}
                                                             : ProposedSize{rect.width(), std::nullopt};
      if (node.scrollsHorizontally) {
        // Scrolled, the content moves towards the leading edge (the right one right to left), at most to its end.
        const Size content = size(node.children[0], proposal, env2);
        // Content of 500 in a viewport of 300 can move 200, so an offset of 250 is held at 200.
        // Content shorter than the viewport gives a negative extent; raising it to 0 keeps the
        // clamp's bounds in order, as std::clamp requires.
        const double extent = content.width - rect.width();
        const double along =
            node.scrollPosition ? std::clamp(node.scrollPosition->offset, 0.0, std::max(0.0, extent)) : 0;
        const double x = env2.direction == LayoutDirection::leftToRight ? rect.minX() - along
                                                                        : rect.maxX() - content.width + along;
        result.children.push_back(place(node.children[0], Rect(x, rect.minY(), content.width, content.height), env2));
        break;
      }
      // Scrolled, the content moves up by the offset, at most to its end.
      double offset = node.scrollPosition ? std::max(0.0, node.scrollPosition->offset) : 0;
      Context contentEnv = scrolledContent(node, env2, rect.height(), offset);
      Size content = size(node.children[0], proposal, contentEnv);
      // Past the end it holds at the end; a lazy stack's extent moves a little as other rows are measured.
      for (int round = 0; round < 4; ++round) {
        const double end = std::max(0.0, content.height - rect.height());
        // The first round accepts an offset that is not past the end. Later rounds have moved to
        // the end and must stay within half a point of it. Offset 900 with content of 1000 in 300
        // goes to 700; if the new rows bring the content to 1010, the next round goes to 710. The
        // round limit stops an estimate that keeps shifting.
        if (offset <= end && (round == 0 || offset >= end - 0.5)) break;
        offset = end;
        // The span must follow the corrected offset, or a lazy stack would build the rows around
        // the old position.
        contentEnv = scrolledContent(node, env2, rect.height(), offset);
        content = size(node.children[0], proposal, contentEnv);
      }
      // Right to left, content that differs in width from the viewport is held at the right edge.
      const double x = env2.direction == LayoutDirection::leftToRight ? rect.minX() : rect.maxX() - content.width;
      result.children.push_back(
          place(node.children[0], Rect(x, rect.minY() - offset, content.width, content.height), contentEnv));
      break;
    }
    case ViewKind::lazyVStack: {
      // The context carries the span the scroll view settled on, so this finds the same run of
      // rows that was measured.
      const LazyRows rows = lazyRows(nodePtr, rect.width(), env2);
      Context rowEnv = env2;
      rowEnv.visible.reset();
      // Starts below the rows left out above. The first child placed is therefore the first row of
      // the run, not necessarily row 0.
      double y = rect.minY() + rows.top;
      for (std::size_t i = 0; i < rows.nodes.size(); ++i) {
        const Size s = rows.sizes[i];
        result.children.push_back(
            place(rows.nodes[i],
                  Rect(rect.minX() + alignedOffset(node.stackHorizontal, rect.width(), s.width, env2.direction), y,
                       s.width, s.height),
                  rowEnv));
        y += s.height + node.spacing;
      }
      break;
    }
    case ViewKind::progress: break;
    // Single-line and secure fields carry no lines. For an editor of 16 points or narrower the
    // wrap width is held at 1, so the wrapping still gets a positive width.
    case ViewKind::textField:
      // An editor wraps its text inside the field's 8-point margins; secure fields are never wrapped here.
      if (node.multiline && !node.secure)
        result.lines = measurer_.wrap(node.binding.value(), env2.font, std::max(1.0, rect.width() - 16), std::nullopt);
      break;
    case ViewKind::grid: {
      // Column and row lengths come from the cells' natural sizes again, not from the rectangle. A
      // larger rectangle leaves the grid at its top leading corner.
      const GridMetrics metrics = gridMetrics(node, env);
      std::size_t index = 0;
      double y = rect.minY();
      for (std::size_t row = 0; row < node.gridRowLengths.size(); ++row) {
        double offset = 0;
        for (std::size_t column = 0; column < node.gridRowLengths[row] && index < node.children.size();
             ++column, ++index) {
          const double width = metrics.columns[column];
          const double x = env2.direction == LayoutDirection::leftToRight ? rect.minX() + offset
                                                                          : rect.maxX() - offset - width;
          const Rect cell(x, y, width, metrics.rows[row]);
          // The child is asked again with its cell's size, so a flexible one fills the cell and a
          // fixed one is aligned in it.
          const Size s = size(node.children[index], ProposedSize::of(cell.size), env2);
          result.children.push_back(
              place(node.children[index], aligned({node.stackHorizontal, node.stackVertical}, cell, s, env2.direction),
                    env2));
          offset += width + node.spacing;
        }
        y += metrics.rows[row] + node.verticalSpacing;
      }
      break;
    }
    case ViewKind::custom: {
      std::vector<LayoutSubview> subviews;
      for (const auto& child : node.children)
        subviews.emplace_back([this, child, env2](ProposedSize p) { return size(child, p, env2); });
      // The layout works in a rectangle at the origin and need not know where the view sits or
      // which way it reads; position and direction are applied below.
      if (node.layout) node.layout->placeSubviews(Rect({0, 0}, rect.size), offered, subviews);
      for (std::size_t i = 0; i < subviews.size(); ++i) {
        // A subview the layout did not place, or one under a node without a layout, goes to the
        // origin at its natural size.
        Rect local = subviews[i].placement().value_or(Rect({0, 0}, subviews[i].sizeThatFits({})));
        // Mirrors the rectangle within the width: in 300, a child from 20 to 70 moves to 230 to
        // 280.
        if (env2.direction == LayoutDirection::rightToLeft) local.origin.x = rect.width() - local.maxX();
        result.children.push_back(place(node.children[i],
                                        Rect(rect.minX() + local.minX(), rect.minY() + local.minY(), local.width(),
                                             local.height()),
                                        env2));
      }
      break;
    }
    case ViewKind::padding: {
      const EdgeInsets& in = node.insets;
      // Right to left the two side insets trade places, so the left inset is in effect the leading
      // one. The inner width is the same either way.
      const double leading = env2.direction == LayoutDirection::leftToRight ? in.left : in.right;
      const Rect inside(rect.minX() + leading, rect.minY() + in.top,
                        std::max(0.0, rect.width() - in.left - in.right), std::max(0.0, rect.height() - in.top - in.bottom));
      const Context content = padded(env2, in);
      const Size s = size(node.children[0], ProposedSize::of(inside.size), content);
      // A child smaller than the inner area is centred in it; a larger one overflows evenly on
      // both sides.
      result.children.push_back(
          place(node.children[0], aligned(Alignment::center(), inside, s, env2.direction), content));
      break;
    }
    case ViewKind::frame: {
      const FrameSpec& f = node.frame;
      ProposedSize childProposal = offered;
      if (!f.isFlexible()) {
        childProposal = {f.width ? f.width : offered.width, f.height ? f.height : offered.height};
      } else {
        // Mirrors the proposal made when measuring, with the frame's own rectangle as the offer.
        // The child may then answer smaller or larger than the frame, and the alignment decides on
        // which side the difference falls.
        childProposal = {f.width ? f.width : flexibleProposal(offered.width, f.minWidth, f.idealWidth, f.maxWidth),
                         f.height ? f.height : flexibleProposal(offered.height, f.minHeight, f.idealHeight, f.maxHeight)};
      }
      const Size s = size(node.children[0], childProposal, env2);
      result.children.push_back(place(node.children[0], aligned(f.alignment, rect, s, env2.direction), env2));
      break;
    }
    case ViewKind::fixedSize: {
      const Size s = size(node.children[0], {node.fixedHorizontal ? std::nullopt : offered.width,
                                             node.fixedVertical ? std::nullopt : offered.height}, env2);
      // The child keeps its natural length even in a smaller rectangle and then sticks out evenly
      // around the centre.
      result.children.push_back(place(node.children[0], aligned(Alignment::center(), rect, s, env2.direction), env2));
      break;
    }
    case ViewKind::background:
    case ViewKind::overlay: {
      result.children.push_back(place(node.children[0], rect, env2));
      // The decoration is offered the content's rectangle but may answer more and overflow it.
      // Content is child 0 and decoration child 1 for both kinds, so which one lies in front must
      // be told from the kind, not from the child order.
      const Size s = size(node.children[1], offered, env2);
      result.children.push_back(place(node.children[1], aligned(node.decorationAlignment, rect, s, env2.direction), env2));
      break;
    }
    case ViewKind::opacity:
    case ViewKind::scale:
    case ViewKind::shadow:
    case ViewKind::environment:
    case ViewKind::menu:
    // The content gets the whole rectangle unchanged. A scale does not show in the rectangles of
    // the result.
    case ViewKind::button: result.children.push_back(place(node.children[0], rect, env2)); break;
  }
  return result;
}

}  // namespace platform::ui
