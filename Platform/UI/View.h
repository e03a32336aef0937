#pragma once
// A view value: builders for the elements and containers, and modifiers that wrap a view in a new node.
//   VStack({Text("Title").font(ViewFont::system(13, 700)), Spacer()}, 4).padding(6).frame({.maxWidth = inf})
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/ViewNode.h"

namespace platform::ui {

class View {
 public:
  View() : View(ViewNode{}) {}  // an empty z-stack: takes no space
  explicit View(ViewNode node) : node_(std::make_shared<ViewNode>(std::move(node))) {}
  explicit View(ViewNodePtr node) : node_(std::move(node)) {}

  const ViewNodePtr& node() const { return node_; }
  const ViewNode* operator->() const { return node_.get(); }

  // Wrapping modifiers: each returns a new node around this one.
  View padding(double all) const { return padding(EdgeInsets::uniform(all)); }
  View padding(EdgeInsets insets) const;  // left is the leading edge, mirrored right to left
  View frame(double width, double height, Alignment alignment = {}) const;
  View frame(FrameSpec spec) const;
  // Nothing given on an axis leaves that axis to the child.
  View flexibleFrame(std::optional<double> minWidth, std::optional<double> idealWidth, std::optional<double> maxWidth,
                     std::optional<double> minHeight, std::optional<double> idealHeight,
                     std::optional<double> maxHeight, Alignment alignment = {}) const;
  View maxWidth(double width, Alignment alignment = {}) const {
    return flexibleFrame(std::nullopt, std::nullopt, width, std::nullopt, std::nullopt, std::nullopt, alignment);
  }
  View fixedSize(bool horizontal = true, bool vertical = true) const;
  View background(const View& decoration, Alignment alignment = {}) const;
  View overlay(const View& decoration, Alignment alignment = {}) const;
  View opacity(double value) const;
  View scaleEffect(double value, Point anchor = {0.5, 0.5}) const;
  View shadow(ShadowSpec spec) const;
  View layoutDirection(LayoutDirection direction) const;
  View locale(std::string identifier) const;
  View lightColorScheme(bool light) const;
  View reduceMotion(bool reduce) const;

  // Attribute modifiers: a copy of this node with the attribute set.
  View font(ViewFont font) const;
  View foreground(GraphicsColor color, std::string token = {}) const;
  View lineLimit(int lines) const;
  View truncationMode(TruncationMode mode) const;
  View minimumScaleFactor(double factor) const;
  View help(std::string text) const;
  View accessibilityLabel(std::string text) const;
  View identifier(std::string id) const;
  View disabled(bool isDisabled = true) const;
  View accessibility(std::string role, std::string label = {}, std::function<void()> defaultAction = {}) const;
  View onTap(std::function<void()> action) const;
  View onHover(std::function<void(bool)> action) const;
  View onSubmit(std::function<void()> action) const;
  View onAppear(std::function<void()> action) const;
  View onDisappear(std::function<void()> action) const;
  View keyboardShortcut(std::string key) const;
  View focusable(bool isFocusable = true) const;
  View allowsHitTesting(bool allows) const;
  View contentShape(ShapeStyle shape) const;
  View animation(Animation animation) const;
  // A text field without the platform's box, for decorations that draw their own.
  View plainTextFieldStyle() const;
  // Presents the content as a sheet (or a popover from the edge of this view) while the flag is true; dismissing
  // it sets the flag false.
  View sheet(std::function<bool()> isPresented, std::function<void(bool)> setPresented,
             std::function<View()> content) const;
  View popover(std::function<bool()> isPresented, std::function<void(bool)> setPresented, Presentation::Edge edge,
               std::function<View()> content) const;

 private:
  View wrap(ViewKind kind, ViewNode&& node) const;
  View with(const std::function<void(ViewNode&)>& change) const;
  ViewNodePtr node_;
};

View Text(std::string text);
View Symbol(std::string symbolName, ViewFont font = {});  // a symbol image sized by its font
// A picture at its pixel size in points, or, resizable, scaled to fit or fill what it is offered.
View Image(std::shared_ptr<const GraphicsImage> bitmap, bool resizable = false,
           ViewNode::ContentMode mode = ViewNode::ContentMode::fit, bool isTemplate = false);
View Shape(ShapeStyle style);
View RoundedRectangle(double cornerRadius, std::optional<GraphicsColor> fill, std::optional<GraphicsColor> stroke = {},
                      double lineWidth = 1);
View Capsule(std::optional<GraphicsColor> fill, std::optional<GraphicsColor> stroke = {}, double lineWidth = 1);
View Canvas(std::function<void(GraphicsContext&, Size)> draw);
View Spacer(double minLength = 0);
View Divider();
View HStack(std::vector<View> children, double spacing = 8, VerticalAlignment alignment = VerticalAlignment::center);
View VStack(std::vector<View> children, double spacing = 8, HorizontalAlignment alignment = HorizontalAlignment::center);
View ZStack(std::vector<View> children, Alignment alignment = {});
// Rows of cells: each column is as wide as its widest cell, each row as tall as its tallest; cells sit in their
// space by the alignment. Rows may have fewer cells than others.
View Grid(std::vector<std::vector<View>> rows, double horizontalSpacing = 8, double verticalSpacing = 8,
          Alignment alignment = {});
View Layout(std::shared_ptr<const CustomLayout> layout, std::vector<View> children);
View Button(View label, std::function<void()> action);
// A button style builds the button's body from its label and whether it is pressed.
using ButtonStyle = std::function<View(const View& label, bool pressed)>;
// The body is built unpressed; the pressed body is pressedBody() of the node (for press tracking).
View Button(View label, std::function<void()> action, ButtonStyle style);
View pressedBody(const ViewNode& button);
// The content is proposed no length on the scrolling axis; the viewport takes what it is offered. A position
// kept by the view model scrolls it (the content moves up by its offset).
View Scroll(View content, bool horizontal = false);
View Scroll(View content, std::shared_ptr<ScrollPosition> position);
// A vertical stack of count rows that builds, lays out and draws only the rows a vertical Scroll shows, with a
// viewport's height of margin above and below; its height counts the rows it leaves out at the first row's
// height. It should start the scroll's content (padding above it is allowed). Outside a scroll every row shows.
View LazyVStack(std::size_t count, std::function<View(std::size_t)> row, double spacing = 8,
                HorizontalAlignment alignment = HorizontalAlignment::center);
View Progress(std::optional<double> fraction);  // nothing: indeterminate
View TextField(std::string placeholder, TextBinding binding);
View SecureField(std::string placeholder, TextBinding binding);
View TextEditor(TextBinding binding);
View Menu(View label, std::vector<MenuItem> items);
// A menu whose checked item is the selection; choosing an item calls select with its index.
View Picker(View label, const std::vector<std::string>& titles, std::size_t selection,
            std::function<void(std::size_t)> select);

}  // namespace platform::ui
