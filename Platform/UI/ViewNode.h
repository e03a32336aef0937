#pragma once
// One node of a view tree: an element (text, image, shape, canvas, spacer, divider), a container (stacks, custom
// layouts) or a modifier wrapping its first child (padding, frames, fixed size, background and overlay, opacity,
// scale, shadow, environment, button). Nodes are immutable values shared between trees.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Size.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/Graphics/GraphicsImage.h"
#include "Platform/UI/Alignment.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/LayoutDirection.h"
#include "Platform/UI/MenuItem.h"
#include "Platform/UI/ScrollPosition.h"
#include "Platform/UI/TextBinding.h"
#include "Platform/UI/TruncationMode.h"
#include "Platform/UI/ViewFont.h"

namespace platform {
class GraphicsContext;
}

namespace platform::ui {

class CustomLayout;
class LayerHostView;
struct ViewNode;
using ViewNodePtr = std::shared_ptr<const ViewNode>;

enum class ViewKind {
  text,
  image,
  shape,
  canvas,
  spacer,
  divider,
  hstack,
  vstack,
  zstack,
  grid,
  custom,
  scroll,
  progress,
  textField,
  menu,
  lazyVStack,
  padding,
  frame,
  fixedSize,
  background,
  overlay,
  opacity,
  scale,
  shadow,
  environment,
  button,
};

enum class ShapeKind { rectangle, roundedRectangle, capsule, ellipse };

struct ShapeStyle {
  ShapeKind kind = ShapeKind::rectangle;
  double cornerRadius = 0;
  bool continuousCorners = true;
  std::optional<GraphicsColor> fill;
  std::optional<GraphicsColor> stroke;  // drawn inside the border
  double lineWidth = 1;
};

struct FrameSpec {
  std::optional<double> width, height;  // fixed
  std::optional<double> minWidth, idealWidth, maxWidth;
  std::optional<double> minHeight, idealHeight, maxHeight;
  Alignment alignment;
  bool isFlexible() const { return minWidth || idealWidth || maxWidth || minHeight || idealHeight || maxHeight; }
};

struct ShadowSpec {
  GraphicsColor color = GraphicsColor::rgb(0, 0, 0, 0.33);
  double radius = 0;
  double x = 0;
  double y = 0;
};

// A sheet or popover a node presents while its bound flag is true. The content is built when it is shown;
// a popover points at its node's frame from the edge.
struct Presentation {
  enum class Kind { sheet, popover } kind = Kind::sheet;
  enum class Edge { top, bottom, leading, trailing } edge = Edge::bottom;
  std::function<bool()> isPresented;
  std::function<void(bool)> setPresented;
  std::function<ViewNodePtr()> content;
};

struct ViewNode {
  ViewKind kind = ViewKind::zstack;
  std::vector<ViewNodePtr> children;  // a modifier's content first; background and overlay: then the decoration

  // Text and symbols.
  std::string text;
  std::optional<ViewFont> font;              // inherited by descendants when set on a modifier-free node
  std::optional<GraphicsColor> foreground;   // inherited likewise
  std::optional<int> lineLimit;
  TruncationMode truncationMode = TruncationMode::tail;  // where a cut text shows its ellipsis
  double minimumScaleFactor = 1;
  std::string symbolName;  // image: a symbol key; unknown keys draw nothing but stay on the node
  std::shared_ptr<const GraphicsImage> bitmap;  // image: a picture (an emblem's bitmap, a thumbnail)
  bool resizable = false;
  bool isTemplate = false;  // a bitmap drawn as a mask in the foreground colour
  enum class ContentMode { fit, fill } contentMode = ContentMode::fit;

  ShapeStyle shape;
  std::function<void(GraphicsContext&, Size)> draw;  // canvas
  std::shared_ptr<LayerHostView> hostedView;         // canvas: a hosted layer-backed view, sized by layout

  // Stacks.
  HorizontalAlignment stackHorizontal = HorizontalAlignment::center;  // vstack, zstack
  VerticalAlignment stackVertical = VerticalAlignment::center;        // hstack, zstack
  double spacing = 8;
  double minLength = 0;  // spacer
  std::vector<std::size_t> gridRowLengths;  // grid: the children are its cells row by row
  double verticalSpacing = 8;                // grid: between rows (spacing is between columns)
  std::shared_ptr<const CustomLayout> layout;

  // Scroll: the axis the content may exceed the viewport on, and where it is scrolled to (none: the top).
  bool scrollsHorizontally = false;
  std::shared_ptr<ScrollPosition> scrollPosition;
  // Lazy stacks: how many rows, and the row at an index, built only when layout needs it.
  std::size_t rowCount = 0;
  std::function<ViewNodePtr(std::size_t)> rowBuilder;
  // Progress: a fraction in 0...1, or nothing for an indeterminate (busy) indicator.
  std::optional<double> progress;
  // Text fields: the bound text, the placeholder, and whether it is secure (rendered as bullets, never dumped).
  TextBinding binding;
  std::string placeholder;
  bool secure = false;
  bool multiline = false;  // a text editor
  bool plainField = false; // drawn without the platform's box (a decoration supplies one)

  // Menus and pickers: the label is the first child, the items open when it is clicked.
  std::vector<MenuItem> menuItems;

  // Modifiers.
  EdgeInsets insets;
  FrameSpec frame;
  bool fixedHorizontal = false, fixedVertical = false;
  Alignment decorationAlignment;  // background, overlay
  double opacity = 1;
  double scale = 1;
  Point anchor{0.5, 0.5};  // unit point of the scale's fixed point
  ShadowSpec shadow;
  std::optional<LayoutDirection> layoutDirection;
  std::optional<std::string> locale;
  std::optional<bool> lightColorScheme;
  std::optional<bool> reduceMotion;

  // Attributes read by queries, tests and the next interaction layer.
  std::string identifier;
  std::string help;
  std::string accessibilityLabel;
  std::string colorToken;
  std::function<void()> action;  // button
  ViewNodePtr buttonLabel;       // a styled button: its label, from which the style builds the body
  std::function<ViewNodePtr(const ViewNodePtr& label, bool pressed)> buttonStyle;
  bool enabled = true;
  std::string accessibilityRole;             // "button", "header", "image", ...
  std::function<void()> accessibilityAction; // the default action
  std::function<void()> onTap;
  std::function<void(bool)> onHover;  // told true when the pointer enters the node, false when it leaves
  std::function<void()> onSubmit;     // a text field: Return pressed in it
  std::function<void()> onAppear;
  std::function<void()> onDisappear;
  std::string keyboardShortcut;  // a key name such as "escape" or "return"
  bool focusable = false;
  bool allowsHitTesting = true;
  std::optional<ShapeStyle> contentShape;  // the hit shape, when it differs from the frame
  std::vector<Presentation> presentations;
  std::optional<Animation> animation;      // the animation changes of this node's look are wrapped in
};

}  // namespace platform::ui
