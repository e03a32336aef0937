/*
 * Builds a tree of nodes that describe an interface; nothing is laid out or drawn here. A View is
 * a handle to a shared node. Builder functions fill a fresh node and set its kind, while modifiers
 * leave the existing node alone and return a View on a new one, either around it (wrap) or copied
 * from it (with). Subtrees can therefore be shared between views. Callbacks are stored in the
 * nodes for later, so whatever they capture by reference must outlive each copy of the node.
 */
#include "Platform/UI/View.h"

namespace platform::ui {

// The wrapped view always goes in front, so it is children[0] whatever the caller put there
// before. The caller fills in the fields of its kind first and hands the node over.
View View::wrap(ViewKind kind, ViewNode&& node) const {
  node.kind = kind;
  node.children.insert(node.children.begin(), node_);
  return View(std::move(node));
}

// The copy is shallow: it has its own attributes but points to the same children. Only the
// outermost node is changed, so in Text("a").padding(6).lineLimit(1) the limit lands on the
// padding node and the text node stays as it was. The change runs exactly once before this
// returns, which is why the modifiers below may capture their arguments by reference and move out
// of them.
View View::with(const std::function<void(ViewNode&)>& change) const {
  ViewNode copy = *node_;
  change(copy);
  return View(std::move(copy));
}

View View::padding(EdgeInsets insets) const {
  ViewNode node;
  node.insets = insets;
  return wrap(ViewKind::padding, std::move(node));
}

// Both lengths are set here; to leave one axis open, use the FrameSpec overload or flexibleFrame.
View View::frame(double width, double height, Alignment alignment) const {
  FrameSpec spec;
  spec.width = width;
  spec.height = height;
  spec.alignment = alignment;
  return frame(spec);
}

View View::frame(FrameSpec spec) const {
  ViewNode node;
  node.frame = spec;
  return wrap(ViewKind::frame, std::move(node));
}

View View::flexibleFrame(std::optional<double> minWidth, std::optional<double> idealWidth,
                         std::optional<double> maxWidth, std::optional<double> minHeight,
                         std::optional<double> idealHeight, std::optional<double> maxHeight, Alignment alignment) const {
  // width and height are not touched, so this spec carries only the bounds and ideal lengths that
  // were given.
  FrameSpec spec;
  spec.minWidth = minWidth;
  spec.idealWidth = idealWidth;
  spec.maxWidth = maxWidth;
  spec.minHeight = minHeight;
  spec.idealHeight = idealHeight;
  spec.maxHeight = maxHeight;
  spec.alignment = alignment;
  return frame(spec);
}

View View::fixedSize(bool horizontal, bool vertical) const {
  ViewNode node;
  node.fixedHorizontal = horizontal;
  node.fixedVertical = vertical;
  return wrap(ViewKind::fixedSize, std::move(node));
}

View View::background(const View& decoration, Alignment alignment) const {
  ViewNode node;
  // The decoration is pushed before wrap puts the content in front, so the children end up as
  // content, then decoration. Code that reads the node has to rely on that order.
  node.children.push_back(decoration.node());
  node.decorationAlignment = alignment;
  return wrap(ViewKind::background, std::move(node));
}

// The node has the same layout as for a background, content first and decoration second; the kind
// alone tells the two apart.
View View::overlay(const View& decoration, Alignment alignment) const {
  ViewNode node;
  node.children.push_back(decoration.node());
  node.decorationAlignment = alignment;
  return wrap(ViewKind::overlay, std::move(node));
}

View View::opacity(double value) const {
  ViewNode node;
  node.opacity = value;
  return wrap(ViewKind::opacity, std::move(node));
}

View View::scaleEffect(double value, Point anchor) const {
  ViewNode node;
  node.scale = value;
  node.anchor = anchor;
  return wrap(ViewKind::scale, std::move(node));
}

View View::shadow(ShadowSpec spec) const {
  ViewNode node;
  node.shadow = spec;
  return wrap(ViewKind::shadow, std::move(node));
}

// This and the next three modifiers share the environment kind and set one field each. Chaining
// two of them nests two nodes, with the later call on the outside.
View View::layoutDirection(LayoutDirection direction) const {
  ViewNode node;
  node.layoutDirection = direction;
  return wrap(ViewKind::environment, std::move(node));
}

View View::locale(std::string identifier) const {
  ViewNode node;
  node.locale = std::move(identifier);
  return wrap(ViewKind::environment, std::move(node));
}

View View::lightColorScheme(bool light) const {
  ViewNode node;
  node.lightColorScheme = light;
  return wrap(ViewKind::environment, std::move(node));
}

View View::reduceMotion(bool reduce) const {
  ViewNode node;
  node.reduceMotion = reduce;
  return wrap(ViewKind::environment, std::move(node));
}

View View::font(ViewFont font) const {
  return with([&](ViewNode& n) { n.font = font; });
}
// Color and token are replaced together: a later call without a token clears the earlier one, so a
// name does not stay behind with another color.
View View::foreground(GraphicsColor color, std::string token) const {
  return with([&](ViewNode& n) {
    n.foreground = color;
    n.colorToken = token;
  });
}
View View::lineLimit(int lines) const {
  return with([&](ViewNode& n) { n.lineLimit = lines; });
}

View View::truncationMode(TruncationMode mode) const {
  return with([&](ViewNode& n) { n.truncationMode = mode; });
}
View View::minimumScaleFactor(double factor) const {
  return with([&](ViewNode& n) { n.minimumScaleFactor = factor; });
}
View View::help(std::string text) const {
  return with([&](ViewNode& n) { n.help = std::move(text); });
}
View View::accessibilityLabel(std::string text) const {
  return with([&](ViewNode& n) { n.accessibilityLabel = std::move(text); });
}
View View::identifier(std::string id) const {
  return with([&](ViewNode& n) { n.identifier = std::move(id); });
}
// Stored the other way round, as enabled. disabled(false) sets it back to true on this node's copy
// only and says nothing about nodes around it.
View View::disabled(bool isDisabled) const {
  return with([&](ViewNode& n) { n.enabled = !isDisabled; });
}

View View::accessibility(std::string role, std::string label, std::function<void()> defaultAction) const {
  return with([&](ViewNode& n) {
    n.accessibilityRole = std::move(role);
    // An empty label leaves an earlier one in place: accessibilityLabel("Close") followed by
    // accessibility("button") keeps "Close". The role and the action are replaced even when empty.
    if (!label.empty()) n.accessibilityLabel = std::move(label);
    n.accessibilityAction = std::move(defaultAction);
  });
}
// A node holds one tap handler, so a second onTap on the same node replaces the first instead of
// running after it. The other handler modifiers below assign in the same way.
View View::onTap(std::function<void()> action) const {
  return with([&](ViewNode& n) { n.onTap = std::move(action); });
}
View View::onHover(std::function<void(bool)> action) const {
  return with([&](ViewNode& n) { n.onHover = std::move(action); });
}
View View::onSubmit(std::function<void()> action) const {
  return with([&](ViewNode& n) { n.onSubmit = std::move(action); });
}
View View::onAppear(std::function<void()> action) const {
  return with([&](ViewNode& n) { n.onAppear = std::move(action); });
}
View View::onDisappear(std::function<void()> action) const {
  return with([&](ViewNode& n) { n.onDisappear = std::move(action); });
}
View View::keyboardShortcut(std::string key) const {
  return with([&](ViewNode& n) { n.keyboardShortcut = std::move(key); });
}
View View::focusable(bool isFocusable) const {
  return with([&](ViewNode& n) { n.focusable = isFocusable; });
}
View View::allowsHitTesting(bool allows) const {
  return with([&](ViewNode& n) { n.allowsHitTesting = allows; });
}
View View::contentShape(ShapeStyle shape) const {
  return with([&](ViewNode& n) { n.contentShape = shape; });
}
View View::sheet(std::function<bool()> isPresented, std::function<void(bool)> setPresented,
                 std::function<View()> content) const {
  // Presentations are appended, not replaced, so one view can carry several sheets and popovers,
  // in the order of the calls. A sheet takes no edge from its caller; bottom just fills the field.
  // The content function is not run here but each time the stored builder is called, so it must
  // not be empty: calling an empty std::function throws.
  return with([&](ViewNode& n) {
    n.presentations.push_back({Presentation::Kind::sheet, Presentation::Edge::bottom, std::move(isPresented),
                               std::move(setPresented), [content = std::move(content)] { return content().node(); }});
  });
}
View View::popover(std::function<bool()> isPresented, std::function<void(bool)> setPresented, Presentation::Edge edge,
                   std::function<View()> content) const {
  return with([&](ViewNode& n) {
    n.presentations.push_back({Presentation::Kind::popover, edge, std::move(isPresented), std::move(setPresented),
                               [content = std::move(content)] { return content().node(); }});
  });
}
View View::plainTextFieldStyle() const {
  return with([](ViewNode& n) { n.plainField = true; });
}
View View::animation(Animation animation) const {
  return with([&](ViewNode& n) { n.animation = animation; });
}

View Text(std::string text) {
  ViewNode node;
  node.kind = ViewKind::text;
  node.text = std::move(text);
  return View(std::move(node));
}

// Symbols and bitmaps share the image kind. A symbol sets symbolName and font, a picture sets
// bitmap and its scaling fields, and a reader has to go by those.
View Symbol(std::string symbolName, ViewFont font) {
  ViewNode node;
  node.kind = ViewKind::image;
  node.symbolName = std::move(symbolName);
  node.font = font;
  return View(std::move(node));
}

View Image(std::shared_ptr<const GraphicsImage> bitmap, bool resizable, ViewNode::ContentMode mode, bool isTemplate) {
  ViewNode node;
  node.kind = ViewKind::image;
  node.bitmap = std::move(bitmap);
  node.resizable = resizable;
  node.contentMode = mode;
  node.isTemplate = isTemplate;
  return View(std::move(node));
}

View Shape(ShapeStyle style) {
  ViewNode node;
  node.kind = ViewKind::shape;
  node.shape = style;
  return View(std::move(node));
}

View RoundedRectangle(double cornerRadius, std::optional<GraphicsColor> fill, std::optional<GraphicsColor> stroke,
                      double lineWidth) {
  // The braces fill ShapeStyle by position, here and in Capsule, so moving or inserting a field
  // there means changing both calls. A capsule passes 0 as its corner radius.
  return Shape({ShapeKind::roundedRectangle, cornerRadius, true, fill, stroke, lineWidth});
}

View Capsule(std::optional<GraphicsColor> fill, std::optional<GraphicsColor> stroke, double lineWidth) {
  return Shape({ShapeKind::capsule, 0, true, fill, stroke, lineWidth});
}

View Canvas(std::function<void(GraphicsContext&, Size)> draw) {
  ViewNode node;
  node.kind = ViewKind::canvas;
  node.draw = std::move(draw);
  return View(std::move(node));
}

View Spacer(double minLength) {
  ViewNode node;
  node.kind = ViewKind::spacer;
  node.minLength = minLength;
  return View(std::move(node));
}

View Divider() {
  ViewNode node;
  node.kind = ViewKind::divider;
  return View(std::move(node));
}

namespace {
// Takes the node pointers in order without copying the nodes. A view listed twice gives two
// entries that point to the same node.
std::vector<ViewNodePtr> nodes(const std::vector<View>& views) {
  std::vector<ViewNodePtr> result;
  result.reserve(views.size());
  for (const View& view : views) result.push_back(view.node());
  return result;
}
}  // namespace

View HStack(std::vector<View> children, double spacing, VerticalAlignment alignment) {
  ViewNode node;
  node.kind = ViewKind::hstack;
  node.children = nodes(children);
  node.spacing = spacing;
  // A horizontal stack keeps only a vertical alignment and a vertical stack only a horizontal one;
  // ZStack and Grid split their Alignment over both fields.
  node.stackVertical = alignment;
  return View(std::move(node));
}

View VStack(std::vector<View> children, double spacing, HorizontalAlignment alignment) {
  ViewNode node;
  node.kind = ViewKind::vstack;
  node.children = nodes(children);
  node.spacing = spacing;
  node.stackHorizontal = alignment;
  return View(std::move(node));
}

View ZStack(std::vector<View> children, Alignment alignment) {
  ViewNode node;
  node.kind = ViewKind::zstack;
  node.children = nodes(children);
  node.stackHorizontal = alignment.horizontal;
  node.stackVertical = alignment.vertical;
  return View(std::move(node));
}

View Grid(std::vector<std::vector<View>> rows, double horizontalSpacing, double verticalSpacing, Alignment alignment) {
  ViewNode node;
  node.kind = ViewKind::grid;
  for (const auto& row : rows) {
    // The cells are stored flat, row after row, and the lengths tell where each row ends: rows of
    // 3 and 1 cells give four children and the lengths 3, 1. The lengths must add up to the number
    // of children. An empty row is kept as a 0.
    node.gridRowLengths.push_back(row.size());
    for (const View& cell : row) node.children.push_back(cell.node());
  }
  node.spacing = horizontalSpacing;
  node.verticalSpacing = verticalSpacing;
  node.stackHorizontal = alignment.horizontal;
  node.stackVertical = alignment.vertical;
  return View(std::move(node));
}

View Layout(std::shared_ptr<const CustomLayout> layout, std::vector<View> children) {
  ViewNode node;
  node.kind = ViewKind::custom;
  node.children = nodes(children);
  node.layout = std::move(layout);
  return View(std::move(node));
}

View Button(View label, std::function<void()> action) {
  ViewNode node;
  node.kind = ViewKind::button;
  node.children.push_back(label.node());
  node.action = std::move(action);
  return View(std::move(node));
}

View Button(View label, std::function<void()> action, ButtonStyle style) {
  // Without a style the label itself is the body, and the node has neither buttonStyle nor
  // buttonLabel.
  if (!style) return Button(std::move(label), std::move(action));
  ViewNode node;
  node.kind = ViewKind::button;
  // The style runs right away for the unpressed body. The bare label is kept beside it because the
  // body may bury the label anywhere in its tree, and the pressed body has to be built from the
  // label again.
  node.children.push_back(style(label, false).node());
  node.buttonLabel = label.node();
  node.buttonStyle = [style](const ViewNodePtr& l, bool pressed) { return style(View(l), pressed).node(); };
  node.action = std::move(action);
  return View(std::move(node));
}

// A styled button calls its style anew on each call and gets a fresh tree; the node itself is not
// changed. A plain button returns its normal body, so pressing it makes no difference here, and a
// node without children gives an empty view.
View pressedBody(const ViewNode& button) {
  if (button.buttonStyle && button.buttonLabel) return View(button.buttonStyle(button.buttonLabel, true));
  return button.children.empty() ? View() : View(button.children[0]);
}

View Scroll(View content, bool horizontal) {
  ViewNode node;
  node.kind = ViewKind::scroll;
  node.children.push_back(content.node());
  node.scrollsHorizontally = horizontal;
  return View(std::move(node));
}

View Scroll(View content, std::shared_ptr<ScrollPosition> position) {
  View scroll = Scroll(std::move(content));
  // The node is copied so that the position can be added before it is handed to a new View. The
  // position itself is shared, not copied: the view model and all copies of this node refer to the
  // same object. This overload always scrolls vertically.
  ViewNode node = *scroll.node();
  node.scrollPosition = std::move(position);
  return View(std::move(node));
}

View LazyVStack(std::size_t count, std::function<View(std::size_t)> row, double spacing,
                HorizontalAlignment alignment) {
  ViewNode node;
  node.kind = ViewKind::lazyVStack;
  node.rowCount = count;
  node.spacing = spacing;
  node.stackHorizontal = alignment;
  // No row is built here; the builder makes a new node each time it is asked for an index. With an
  // empty row function rowBuilder stays unset while rowCount keeps its value, so a reader must
  // check the builder before calling it.
  if (row) node.rowBuilder = [row = std::move(row)](std::size_t index) { return row(index).node(); };
  return View(std::move(node));
}

View Progress(std::optional<double> fraction) {
  ViewNode node;
  node.kind = ViewKind::progress;
  node.progress = fraction;
  return View(std::move(node));
}

namespace {
// The three text controls differ only in the flags passed in: a plain field sets neither, a secure
// field sets secure, an editor sets multiline and has an empty placeholder. No caller sets both.
View field(std::string placeholder, TextBinding binding, bool secure, bool multiline) {
  ViewNode node;
  node.kind = ViewKind::textField;
  node.placeholder = std::move(placeholder);
  node.binding = std::move(binding);
  node.secure = secure;
  node.multiline = multiline;
  return View(std::move(node));
}
}  // namespace

View TextField(std::string placeholder, TextBinding binding) { return field(std::move(placeholder), std::move(binding), false, false); }
View SecureField(std::string placeholder, TextBinding binding) { return field(std::move(placeholder), std::move(binding), true, false); }
View TextEditor(TextBinding binding) { return field({}, std::move(binding), false, true); }

View Menu(View label, std::vector<MenuItem> items) {
  ViewNode node;
  node.kind = ViewKind::menu;
  node.children.push_back(label.node());
  // The items are kept apart from the children, which hold only the label.
  node.menuItems = std::move(items);
  return View(std::move(node));
}

View Picker(View label, const std::vector<std::string>& titles, std::size_t selection,
            std::function<void(std::size_t)> select) {
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    MenuItem item;
    item.title = titles[i];
    // Items are matched by index, so equal titles stay distinct, and a selection past the end
    // checks none. With three titles and selection 1 only the second is checked, and choosing the
    // third calls select(2). The check mark is fixed when the menu is built; a new selection shows
    // once the picker is built again with it.
    item.checked = i == selection;
    // Each item holds its own copy of select and of its index, since the loop variable and the
    // parameter are gone when an item is chosen.
    item.action = [select, i] {
      if (select) select(i);
    };
    items.push_back(std::move(item));
  }
  return Menu(std::move(label), std::move(items));
}

}  // namespace platform::ui
