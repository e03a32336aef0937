#include "Platform/UI/ViewInteractionSession.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/UI/DelayedScheduler.h"
#include "Platform/UI/ShapePath.h"
#include "Platform/UI/TextMeasurer.h"
#include "Platform/UI/ViewAppearance.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewQuery.h"
#include "Platform/UI/ViewRenderer.h"

namespace platform::ui {

namespace {

using Path = std::vector<std::size_t>;

// Text is edited by code point: offsets never land inside a UTF-8 sequence.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t previousBoundary(const std::string& text, std::size_t at) {
  if (at == 0) return 0;
  std::size_t i = std::min(at, text.size()) - 1;
  while (i > 0 && isContinuation(static_cast<unsigned char>(text[i]))) --i;
  return i;
}

std::size_t nextBoundary(const std::string& text, std::size_t at) {
  if (at >= text.size()) return text.size();
  std::size_t i = at + 1;
  while (i < text.size() && isContinuation(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

std::size_t snapToBoundary(const std::string& text, std::size_t at) {
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && isContinuation(static_cast<unsigned char>(text[at]))) --at;
  return at;
}

std::size_t codePoints(const std::string& text, std::size_t upTo) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < std::min(upTo, text.size()); ++i)
    if (!isContinuation(static_cast<unsigned char>(text[i]))) ++count;
  return count;
}

std::string bullets(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "\xE2\x80\xA2";  // U+2022 BULLET
  return out;
}

// Whether the text reads right to left: its first strong letter is Hebrew or Arabic.
bool readsRightToLeft(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp = c;
    std::size_t length = 1;
    if (c >= 0xF0 && i + 3 < text.size()) {
      cp = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) | (text[i + 3] & 0x3Fu);
      length = 4;
    } else if (c >= 0xE0 && i + 2 < text.size()) {
      cp = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0 && i + 1 < text.size()) {
      cp = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      length = 2;
    }
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF)) return true;
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp < 0x0590)) return false;
    i += length;
  }
  return false;
}

const LayoutNode* nodeAt(const LayoutNode& root, const Path& path) { return ViewQuery::nodeAtPath(root, path); }

bool pathOf(const LayoutNode& root, const LayoutNode* target, Path& path) {
  auto found = ViewQuery::pathTo(root, target);
  if (found) path = std::move(*found);
  return found.has_value();
}

std::vector<const LayoutNode*> nodesOn(const LayoutNode& root, const Path& path) {
  return ViewQuery::nodesOnPath(root, path);
}

bool allEnabled(const std::vector<const LayoutNode*>& nodes) {
  return std::all_of(nodes.begin(), nodes.end(), [](const LayoutNode* n) { return n->node->enabled; });
}

// A copy of the tree in which the node at the path is replaced by what change makes of it.
ViewNodePtr edited(const ViewNodePtr& node, const Path& path, std::size_t depth,
                   const std::function<ViewNodePtr(const ViewNodePtr&)>& change) {
  if (depth == path.size()) return change(node);
  if (path[depth] >= node->children.size()) return node;
  auto copy = std::make_shared<ViewNode>(*node);
  copy->children[path[depth]] = edited(node->children[path[depth]], path, depth + 1, change);
  return copy;
}

constexpr double kFieldInsetX = 8;  // where the renderer starts a field's text
constexpr double kFieldInsetY = 4;

const GraphicsColor kFocusColor = GraphicsColor::rgb(0.30, 0.56, 1.0, 0.62);
const GraphicsColor kSelectionColor = GraphicsColor::rgb(0.30, 0.56, 1.0, 0.38);

}  // namespace

struct ViewInteractionSession::State {
  std::function<View()> body;
  bool needsBuild = true;
  ViewNodePtr built;  // the content as the body built it
  std::unique_ptr<LayoutNode> tree;

  std::optional<Path> pressed;  // the armed button
  std::optional<Path> pressedMenu;  // the menu or picker a press landed on, opened by a release on it
  bool pressedInside = false;
  std::optional<Path> downTarget;  // where a press that armed no button landed, for its tap on release
  std::vector<Path> hovered;       // the nodes told that the pointer is over them
  std::optional<Point> pointer;

  std::optional<Path> focus;
  Selection selection;
  bool selectingByDrag = false;
  std::size_t preeditCursor = 0;

  // Where the scroll views without a position of their view model's are scrolled to.
  std::map<Path, std::shared_ptr<ScrollPosition>> scrollPositions;

  std::string pendingHelp;
  unsigned tooltipGeneration = 0;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // The appearance hooks: the record of what is shown, the hooks found but not run yet (in order), and whether
  // they are being run or posted.
  bool shown = false;
  ViewAppearance appearance;
  std::vector<std::function<void()>> pendingHooks;
  bool runningHooks = false;
  bool hooksPosted = false;
  bool ending = false;  // the session is being destroyed
  std::function<void(std::function<void()>)> postHooks;
};

ViewInteractionSession::ViewInteractionSession(TextMeasurer& measurer, std::shared_ptr<Pasteboard> pasteboard,
                                               DelayedScheduler* scheduler)
    : state_(std::make_unique<State>()),
      measurer_(measurer),
      pasteboard_(std::move(pasteboard)),
      scheduler_(scheduler) {}

ViewInteractionSession::~ViewInteractionSession() {
  // What was shown disappears with the session, and hooks still waiting run now: they never run after it.
  State& s = *state_;
  s.postHooks = nullptr;
  s.ending = true;
  if (s.shown) {
    s.shown = false;
    for (auto& hook : s.appearance.takeAll()) s.pendingHooks.push_back(std::move(hook));
  }
  flushHooks(true);
  *s.alive = false;
}

void ViewInteractionSession::setContent(std::function<View()> body) {
  state_->body = std::move(body);
  setNeedsRebuild();
}

void ViewInteractionSession::setSize(Size size) {
  if (size.width == size_.width && size.height == size_.height) return;
  size_ = size;
  setNeedsRebuild();
}

void ViewInteractionSession::setNeedsRebuild() {
  state_->needsBuild = true;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

const LayoutNode& ViewInteractionSession::tree() {
  State& s = *state_;
  if (!s.needsBuild && s.tree) return *s.tree;
  s.needsBuild = false;
  s.built = s.body ? s.body().node() : View().node();
  ViewNodePtr root = s.built;
  // The pressed button shows its pressed body while the pointer is inside it.
  if (s.pressed && s.pressedInside)
    root = edited(root, *s.pressed, 0, [](const ViewNodePtr& node) -> ViewNodePtr {
      if (node->kind != ViewKind::button || !node->buttonStyle || !node->buttonLabel) return node;
      auto copy = std::make_shared<ViewNode>(*node);
      copy->children[0] = node->buttonStyle(node->buttonLabel, true);
      return copy;
    });
  for (const auto& [path, position] : s.scrollPositions)
    root = edited(root, path, 0, [position = position](const ViewNodePtr& node) -> ViewNodePtr {
      if (node->kind != ViewKind::scroll || node->scrollPosition) return node;
      auto copy = std::make_shared<ViewNode>(*node);
      copy->scrollPosition = position;
      return copy;
    });
  // The focused field shows the input method's pre-edit text at the caret.
  if (s.focus && !preedit_.empty()) {
    const std::size_t at = s.selection.caret;
    const std::string composing = preedit_;
    root = edited(root, *s.focus, 0, [at, composing](const ViewNodePtr& node) -> ViewNodePtr {
      if (node->kind != ViewKind::textField) return node;
      auto copy = std::make_shared<ViewNode>(*node);
      const TextBinding original = node->binding;
      copy->binding.get = [original, at, composing] {
        std::string text = original.value();
        text.insert(std::min(at, text.size()), composing);
        return text;
      };
      return copy;
    });
  }
  s.tree = std::make_unique<LayoutNode>(ViewLayout(measurer_).layout(View(root), size_));
  // What the rebuild took away loses its state: a focus whose field is gone, offsets of scroll views gone.
  if (s.focus) {
    const auto nodes = nodesOn(*s.tree, *s.focus);
    const bool keeps = !nodes.empty() && allEnabled(nodes) &&
                       (nodes.back()->node->kind == ViewKind::textField || nodes.back()->node->focusable);
    if (!keeps) {
      s.focus.reset();
      preedit_.clear();
    } else if (nodes.back()->node->kind == ViewKind::textField) {
      const std::string text = nodes.back()->node->binding.value();
      s.selection.anchor = snapToBoundary(text, s.selection.anchor);
      s.selection.caret = snapToBoundary(text, s.selection.caret);
    }
  }
  for (auto it = s.scrollPositions.begin(); it != s.scrollPositions.end();) {
    const LayoutNode* node = nodeAt(*s.tree, it->first);
    it = node && node->node->kind == ViewKind::scroll && node->node->scrollPosition == it->second
             ? std::next(it)
             : s.scrollPositions.erase(it);
  }
  if (s.pressed && !nodeAt(*s.tree, *s.pressed)) s.pressed.reset();
  noteAppearance();
  // A hook run here may have built the tree again (through tree()): the newest one is returned.
  return *s.tree;
}

void ViewInteractionSession::setShown(bool shown) {
  State& s = *state_;
  if (shown == s.shown) return;
  s.shown = shown;
  if (shown) {
    // The tree as it is now comes on screen.
    if (s.needsBuild || !s.tree) {
      tree();
    } else {
      noteAppearance();
    }
    return;
  }
  for (auto& hook : s.appearance.takeAll()) s.pendingHooks.push_back(std::move(hook));
  flushHooks(false);
}

bool ViewInteractionSession::isShown() const { return state_->shown; }

void ViewInteractionSession::setHookPoster(std::function<void(std::function<void()>)> post) {
  state_->postHooks = std::move(post);
}

void ViewInteractionSession::noteAppearance() {
  State& s = *state_;
  if (!s.shown || !s.tree) return;
  for (auto& hook : s.appearance.changes(*s.tree)) s.pendingHooks.push_back(std::move(hook));
  flushHooks(false);
}

void ViewInteractionSession::flushHooks(bool now) {
  State& s = *state_;
  if (s.pendingHooks.empty()) return;
  if (!now && s.postHooks) {
    if (s.hooksPosted) return;
    s.hooksPosted = true;
    std::weak_ptr<bool> alive = s.alive;
    s.postHooks([this, alive] {
      if (alive.expired()) return;
      state_->hooksPosted = false;
      flushHooks(true);
    });
    return;
  }
  // A hook that lays the tree out again adds its own finds to the queue, which this loop runs in turn.
  if (s.runningHooks) return;
  s.runningHooks = true;
  while (!s.pendingHooks.empty()) {
    std::vector<std::function<void()>> batch;
    batch.swap(s.pendingHooks);
    for (const auto& hook : batch) hook();
  }
  s.runningHooks = false;
  // A hook is an action: it may have changed view models that tell nobody, so the tree is built again.
  if (!s.ending) setNeedsRebuild();
}

namespace {

double textWidth(TextMeasurer& measurer, const std::string& text, const ViewFont& font) {
  return text.empty() ? 0 : measurer.measureLine(text, font).width;
}

// A field's text where the renderer draws it, line by line (one line unless it is an editor, whose lines the
// layout wrapped): maps byte offsets of the field's text to caret positions and points back to offsets. A
// secure field is drawn as a bullet per code point.
class FieldText {
 public:
  FieldText(TextMeasurer& measurer, const LayoutNode& field)
      : measurer_(measurer), field_(field), text_(field.node->binding.value()), secure_(field.node->secure) {
    lineHeight_ = measurer.lineHeight(field.font);
    if (field.node->multiline && !field.lines.empty() && !text_.empty()) {
      // Wrapping drops the spaces and breaks it breaks at; each line is found again in the text, in order.
      std::size_t from = 0;
      for (const std::string& line : field.lines) {
        std::size_t found = text_.find(line, from);
        if (found == std::string::npos) found = from;
        const std::size_t end = std::min(text_.size(), found + line.size());
        lines_.push_back({found, end});
        from = end;
      }
    } else {
      lines_.push_back({0, text_.size()});
    }
  }

  const std::string& text() const { return text_; }
  double lineHeight() const { return lineHeight_; }
  std::size_t lineCount() const { return lines_.size(); }

  std::size_t lineOf(std::size_t offset) const {
    std::size_t line = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].start <= offset) line = i;
    return line;
  }

  // The top of the caret before the byte at the offset.
  Point caret(std::size_t offset) const { return caretOn(lineOf(offset), offset); }
  Point caretOn(std::size_t index, std::size_t offset) const {
    const Line& line = lines_[index];
    offset = std::clamp(offset, line.start, line.end);
    const std::string drawn = shown(line.start, line.end);
    const double total = textWidth(measurer_, drawn, field_.font);
    const double prefix = textWidth(measurer_, shown(line.start, offset), field_.font);
    const Rect& f = field_.frame;
    const double start =
        field_.direction == LayoutDirection::leftToRight ? f.minX() + kFieldInsetX : f.maxX() - kFieldInsetX - total;
    const double x = readsRightToLeft(drawn) ? start + total - prefix : start + prefix;
    return {x, f.minY() + kFieldInsetY + static_cast<double>(index) * lineHeight_};
  }

  // The offset on the line nearest to the x.
  std::size_t offsetOnLine(std::size_t index, double x) const {
    index = std::min(index, lines_.size() - 1);
    const Line& line = lines_[index];
    std::size_t best = line.start;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t at = line.start;; at = nextBoundary(text_, at)) {
      const double d = std::abs(caretOn(index, at).x - x);
      if (d < bestDistance) bestDistance = d, best = at;
      if (at >= line.end) break;
    }
    return best;
  }

  // The stretches of the lines that a range of the text covers, each from its line's top, zero high.
  std::vector<Rect> spans(std::size_t from, std::size_t to) const {
    std::vector<Rect> out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      const std::size_t a = std::max(from, line.start), b = std::min(to, line.end);
      if (a > b || (a == b && from != to)) continue;
      const Point p = caretOn(i, a), q = caretOn(i, b);
      out.push_back(Rect(std::min(p.x, q.x), p.y, std::abs(q.x - p.x), 0));
    }
    return out;
  }

  std::size_t offsetAt(Point p) const {
    const double row = (p.y - field_.frame.minY() - kFieldInsetY) / std::max(1.0, lineHeight_);
    const auto index =
        static_cast<std::size_t>(std::clamp(std::floor(row), 0.0, static_cast<double>(lines_.size() - 1)));
    return offsetOnLine(index, p.x);
  }

 private:
  struct Line {
    std::size_t start, end;
  };
  std::string shown(std::size_t from, std::size_t to) const {
    if (!secure_) return text_.substr(from, to - from);
    return bullets(codePoints(text_, to) - codePoints(text_, from));
  }

  TextMeasurer& measurer_;
  const LayoutNode& field_;
  std::string text_;
  bool secure_;
  double lineHeight_ = 0;
  std::vector<Line> lines_;
};

}  // namespace

// --- Pointer ---

namespace {

const LayoutNode* fieldOn(const std::vector<const LayoutNode*>& path) {
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if ((*it)->node->kind == ViewKind::textField) return *it;
  return nullptr;
}

// The menu a press on the path opens: the deepest one, unless a button lies deeper still (in its label).
const LayoutNode* menuOn(const std::vector<const LayoutNode*>& path) {
  const LayoutNode* button = ViewInteraction::buttonOn(path);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (*it == button) return nullptr;
    if ((*it)->node->kind == ViewKind::menu) return *it;
  }
  return nullptr;
}

}  // namespace

void ViewInteractionSession::pointerMoved(Point point) {
  State& s = *state_;
  s.pointer = point;
  const LayoutNode& root = tree();
  const auto path = ViewInteraction(root).hitPath(point);
  bool changed = false;

  if (s.pressed) {
    const LayoutNode* button = ViewInteraction::buttonOn(path);
    const bool insideNow = button && button == nodeAt(root, *s.pressed);
    if (insideNow != s.pressedInside) {
      s.pressedInside = insideNow;
      s.needsBuild = true;
      changed = true;
    }
  }
  if (s.selectingByDrag && s.focus) {
    if (const LayoutNode* field = nodeAt(root, *s.focus)) {
      // Dragging extends the selection from where the press placed the anchor.
      const std::size_t best = FieldText(measurer_, *field).offsetAt(point);
      if (best != s.selection.caret) {
        s.selection.caret = best;
        changed = true;
      }
    }
  }

  // Hover: the nodes on the path that want to know are told when the pointer enters and leaves them.
  std::vector<Path> nowHovered;
  {
    Path p;
    const LayoutNode* node = &root;
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
      if (depth > 0) {
        const auto index = static_cast<std::size_t>(path[depth] - &node->children[0]);
        p.push_back(index);
        node = path[depth];
      }
      if (path[depth]->node->onHover) nowHovered.push_back(p);
    }
  }
  std::vector<std::function<void(bool)>> calls;
  std::vector<bool> values;
  for (const Path& old : s.hovered)
    if (std::find(nowHovered.begin(), nowHovered.end(), old) == nowHovered.end())
      if (const LayoutNode* n = nodeAt(root, old); n && n->node->onHover) {
        calls.push_back(n->node->onHover);
        values.push_back(false);
      }
  for (const Path& now : nowHovered)
    if (std::find(s.hovered.begin(), s.hovered.end(), now) == s.hovered.end()) {
      calls.push_back(nodeAt(root, now)->node->onHover);
      values.push_back(true);
    }
  s.hovered = nowHovered;

  // The cursor: the I-beam over a field, the pointing hand over a button or a tap target, enabled ones only.
  ViewCursor wanted = ViewCursor::arrow;
  if (allEnabled(path))
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const ViewNode& node = *(*it)->node;
      if (node.kind == ViewKind::textField) {
        wanted = ViewCursor::iBeam;
        break;
      }
      if (node.kind == ViewKind::button || node.kind == ViewKind::menu || node.onTap) {
        wanted = ViewCursor::pointingHand;
        break;
      }
    }
  if (s.selectingByDrag) wanted = ViewCursor::iBeam;
  if (wanted != cursor_) {
    cursor_ = wanted;
    changed = true;
  }

  // Tooltips: the help under the pointer shows after the delay, as long as the pointer stays over it.
  std::string help;
  for (auto it = path.rbegin(); it != path.rend() && help.empty(); ++it) help = (*it)->node->help;
  if (help != s.pendingHelp) {
    s.pendingHelp = help;
    const unsigned generation = ++s.tooltipGeneration;
    if (tooltip_) {
      tooltip_.reset();
      changed = true;
    }
    if (!help.empty() && !s.pressed) {
      if (!scheduler_) {
        tooltip_ = ViewTooltip{help, point};
        changed = true;
      } else {
        std::weak_ptr<bool> alive = s.alive;
        scheduler_->schedule(tooltipDelay, [this, alive, generation, help] {
          if (alive.expired() || state_->tooltipGeneration != generation || !state_->pointer) return;
          tooltip_ = ViewTooltip{help, *state_->pointer};
          needsRedraw_ = true;
          if (redrawHandler_) redrawHandler_();
        });
      }
    }
  }

  for (std::size_t i = 0; i < calls.size(); ++i) calls[i](values[i]);
  if (!calls.empty()) s.needsBuild = true;
  if (changed || !calls.empty()) {
    needsRedraw_ = true;
    if (redrawHandler_) redrawHandler_();
  }
}

void ViewInteractionSession::pointerExited() {
  State& s = *state_;
  s.pointer.reset();
  const LayoutNode& root = tree();
  std::vector<std::function<void(bool)>> calls;
  for (const Path& old : s.hovered)
    if (const LayoutNode* n = nodeAt(root, old); n && n->node->onHover) calls.push_back(n->node->onHover);
  s.hovered.clear();
  ++s.tooltipGeneration;
  s.pendingHelp.clear();
  tooltip_.reset();
  cursor_ = ViewCursor::arrow;
  if (s.pressed && s.pressedInside) {
    s.pressedInside = false;
    s.needsBuild = true;
  }
  for (const auto& call : calls) call(false);
  if (!calls.empty()) s.needsBuild = true;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

void ViewInteractionSession::pointerDown(Point point, KeyModifiers modifiers, int clickCount) {
  State& s = *state_;
  s.pointer = point;
  const LayoutNode& root = tree();
  const auto path = ViewInteraction(root).hitPath(point);
  ++s.tooltipGeneration;
  s.pendingHelp.clear();
  tooltip_.reset();
  s.pressed.reset();
  s.pressedMenu.reset();
  s.downTarget.reset();
  s.selectingByDrag = false;
  needsRedraw_ = true;
  // A press while a menu is open only closes it, as one outside a popover does.
  if (openMenu_) {
    closeMenu();
    if (redrawHandler_) redrawHandler_();
    return;
  }
  if (path.empty() || !allEnabled(path)) {
    // A disabled control takes neither the press nor the focus.
    if (!path.empty()) return;
    focus(nullptr);
    return;
  }
  if (const LayoutNode* field = fieldOn(path)) {
    const bool wasFocused = s.focus && nodeAt(root, *s.focus) == field;
    Path fieldPath;
    pathOf(root, field, fieldPath);
    if (!wasFocused) {
      clearPreedit();
      s.focus = fieldPath;
    }
    const std::string text = field->node->binding.value();
    if (clickCount >= 2) {
      s.selection = {0, text.size()};
    } else {
      const std::size_t best = FieldText(measurer_, *field).offsetAt(point);
      if (modifiers & KeyModifier::shift)
        s.selection.caret = best;
      else
        s.selection = {best, best};
      s.selectingByDrag = true;
    }
    if (redrawHandler_) redrawHandler_();
    return;
  }
  if (const LayoutNode* menu = menuOn(path)) {
    // A menu keeps the focus where it is, as a button does, unless it takes the focus itself.
    Path menuPath;
    pathOf(root, menu, menuPath);
    s.pressedMenu = menuPath;
    if (menu->node->focusable) focus(menu);
    if (redrawHandler_) redrawHandler_();
    return;
  }
  if (const LayoutNode* button = ViewInteraction::buttonOn(path)) {
    Path buttonPath;
    pathOf(root, button, buttonPath);
    s.pressed = buttonPath;
    s.pressedInside = true;
    s.needsBuild = true;
  } else {
    Path target;
    pathOf(root, path.back(), target);
    s.downTarget = target;
  }
  // A focusable control under the press takes the focus; a button leaves it where it is (as the platform's
  // buttons do, so a field's Save button saves what is being typed); a press on anything else ends the edit.
  const LayoutNode* focusable = nullptr;
  for (auto it = path.rbegin(); it != path.rend() && !focusable; ++it)
    if ((*it)->node->focusable) focusable = *it;
  if (focusable || !s.pressed) focus(focusable);
  if (redrawHandler_) redrawHandler_();
}

bool ViewInteractionSession::pointerUp(Point point, KeyModifiers) {
  State& s = *state_;
  s.pointer = point;
  s.selectingByDrag = false;
  const LayoutNode& root = tree();
  const auto path = ViewInteraction(root).hitPath(point);
  const std::optional<Path> armed = std::exchange(s.pressed, std::nullopt);
  const std::optional<Path> downTarget = std::exchange(s.downTarget, std::nullopt);
  const std::optional<Path> pressedMenu = std::exchange(s.pressedMenu, std::nullopt);
  bool ran = false;
  if (pressedMenu) {
    const LayoutNode* menu = !path.empty() && allEnabled(path) ? menuOn(path) : nullptr;
    if (menu && menu == nodeAt(root, *pressedMenu)) {
      presentMenu(*menu);
      ran = openMenu_.has_value();
    }
  } else if (armed) {
    s.needsBuild = true;  // the pressed look goes
    const LayoutNode* button = ViewInteraction::buttonOn(path);
    if (button && button == nodeAt(root, *armed) && button->node->action) {
      const std::function<void()> action = button->node->action;
      action();
      ran = true;
    }
  } else if (downTarget && !path.empty() && allEnabled(path)) {
    // A tap runs the nearest tap gesture on the path, when the release lands where the press did.
    Path upTarget;
    pathOf(root, path.back(), upTarget);
    if (upTarget == *downTarget)
      for (auto it = path.rbegin(); it != path.rend(); ++it)
        if ((*it)->node->onTap) {
          const std::function<void()> tapAction = (*it)->node->onTap;
          tapAction();
          ran = true;
          break;
        }
  }
  if (ran) s.needsBuild = true;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
  return ran;
}

bool ViewInteractionSession::click(Point point, KeyModifiers modifiers) {
  pointerDown(point, modifiers, 1);
  return pointerUp(point, modifiers);
}

bool ViewInteractionSession::scroll(Point point, double dx, double dy) {
  State& s = *state_;
  const LayoutNode& root = tree();
  const auto path = ViewInteraction(root).hitPath(point);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const LayoutNode& view = **it;
    if (view.node->kind != ViewKind::scroll || view.children.empty()) continue;
    const bool horizontal = view.node->scrollsHorizontally;
    double delta = horizontal ? (dx != 0 ? dx : dy) : dy;
    if (horizontal && view.direction == LayoutDirection::rightToLeft) delta = -delta;
    const Rect& content = view.children[0].frame;
    const double extent = horizontal ? content.width() - view.frame.width() : content.height() - view.frame.height();
    const double limit = std::max(0.0, extent);
    // The view model's position when it keeps one, else the session's own for that scroll view.
    std::shared_ptr<ScrollPosition> position = view.node->scrollPosition;
    if (!position) {
      Path scrollPath;
      pathOf(root, &view, scrollPath);
      position = std::make_shared<ScrollPosition>();
      s.scrollPositions[scrollPath] = position;
    }
    const double along = std::clamp(position->offset, 0.0, limit);
    const double moved = std::clamp(along + delta, 0.0, limit);
    if (std::abs(moved - along) < 1e-9) continue;  // at its end: the scroll view around it may move
    position->offset = moved;
    setNeedsRebuild();
    return true;
  }
  return false;
}

// --- Focus and keys ---

bool ViewInteractionSession::focus(const LayoutNode* node) {
  State& s = *state_;
  const LayoutNode& root = tree();
  if (!node) {
    if (s.focus) {
      s.focus.reset();
      preedit_.clear();
      s.needsBuild = true;
      needsRedraw_ = true;
      if (redrawHandler_) redrawHandler_();
    }
    return true;
  }
  Path path;
  if (!pathOf(root, node, path)) return false;
  const auto nodes = nodesOn(root, path);
  if (!allEnabled(nodes) || (node->node->kind != ViewKind::textField && !node->node->focusable)) return false;
  if (s.focus != path) {
    preedit_.clear();
    s.focus = path;
    s.needsBuild = true;
    // A field focused from the keyboard or by a program selects its whole text, as the platform does.
    const std::string text = node->node->binding.value();
    s.selection = {0, text.size()};
  }
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
  return true;
}

const LayoutNode* ViewInteractionSession::focusedNode() {
  const LayoutNode& root = tree();
  return state_->focus ? nodeAt(root, *state_->focus) : nullptr;
}

std::optional<ViewInteractionSession::Selection> ViewInteractionSession::selection() {
  const LayoutNode* node = focusedNode();
  if (!node || node->node->kind != ViewKind::textField) return std::nullopt;
  return state_->selection;
}

bool ViewInteractionSession::wantsTextInput() {
  const LayoutNode* node = focusedNode();
  return node && node->node->kind == ViewKind::textField;
}

bool ViewInteractionSession::wantsSecureTextInput() {
  const LayoutNode* node = focusedNode();
  return node && node->node->kind == ViewKind::textField && node->node->secure;
}

double ViewInteractionSession::scrollOffset(const LayoutNode* scrollNode) {
  if (!scrollNode || scrollNode->node->kind != ViewKind::scroll || scrollNode->children.empty()) return 0;
  // Where the content lies against the viewport tells how far it is scrolled, whoever keeps the position.
  const Rect& content = scrollNode->children[0].frame;
  const Rect& viewport = scrollNode->frame;
  if (!scrollNode->node->scrollsHorizontally) return viewport.minY() - content.minY();
  return scrollNode->direction == LayoutDirection::leftToRight ? viewport.minX() - content.minX()
                                                               : content.maxX() - viewport.maxX();
}

const LayoutNode* ViewInteractionSession::hoveredNode() {
  if (!state_->pointer) return nullptr;
  return ViewInteraction(tree()).hitTest(*state_->pointer);
}

namespace {

// What a keystroke does to a field's text and selection.
struct Edit {
  std::string text;
  ViewInteractionSession::Selection selection;
};

}  // namespace

bool ViewInteractionSession::keyDown(const std::string& key, KeyModifiers modifiers) {
  State& s = *state_;
  const LayoutNode& root = tree();
  const bool shift = modifiers & KeyModifier::shift;
  const bool command = modifiers & (KeyModifier::control | KeyModifier::super);

  if (openMenu_ && key == "escape") {
    closeMenu();
    return true;
  }
  if (key == "tab") {
    ViewInteraction interaction(root);
    const LayoutNode* current = s.focus ? nodeAt(root, *s.focus) : nullptr;
    const LayoutNode* next = interaction.nextFocus(current, shift);
    if (!next) return false;
    focus(next);
    return true;
  }

  const LayoutNode* field = s.focus ? nodeAt(root, *s.focus) : nullptr;
  if (field && field->node->kind == ViewKind::textField) {
    const TextBinding binding = field->node->binding;
    const bool secure = field->node->secure;
    const bool multiline = field->node->multiline;
    const std::function<void()> submit = field->node->onSubmit;
    const std::string text = binding.value();
    Selection sel{std::min(s.selection.anchor, text.size()), std::min(s.selection.caret, text.size())};
    auto apply = [&](std::string changed, Selection after) {
      s.selection = after;
      if (changed != text && binding.set) {
        binding.set(changed);
        s.needsBuild = true;
      }
      needsRedraw_ = true;
      if (redrawHandler_) redrawHandler_();
    };
    auto moveTo = [&](std::size_t at) { apply(text, shift ? Selection{sel.anchor, at} : Selection{at, at}); };
    auto removeSelection = [&]() {
      std::string changed = text;
      changed.erase(sel.start(), sel.end() - sel.start());
      apply(changed, {sel.start(), sel.start()});
    };
    if (!preedit_.empty()) return true;  // keys belong to the input method while it composes
    if (key == "escape") {
      ViewInteraction interaction(root);
      if (interaction.pressKey("escape")) {
        s.needsBuild = true;
        needsRedraw_ = true;
        if (redrawHandler_) redrawHandler_();
        return true;
      }
      focus(nullptr);
      return true;
    }
    if (key == "return") {
      if (multiline) {
        commitText("\n");
        return true;
      }
      if (submit) {
        submit();
        s.needsBuild = true;
        needsRedraw_ = true;
        if (redrawHandler_) redrawHandler_();
      }
      return true;
    }
    if (key == "left") {
      if (!shift && sel.start() != sel.end())
        moveTo(sel.start());
      else
        moveTo(command ? 0 : previousBoundary(text, sel.caret));
      return true;
    }
    if (key == "right") {
      if (!shift && sel.start() != sel.end())
        moveTo(sel.end());
      else
        moveTo(command ? text.size() : nextBoundary(text, sel.caret));
      return true;
    }
    if (multiline && (key == "up" || key == "down")) {
      // An editor moves a line up or down, keeping the caret's x; past the first or last line, to its end.
      const FieldText laidText(measurer_, *field);
      const std::size_t line = laidText.lineOf(sel.caret);
      if (key == "up")
        moveTo(line == 0 ? 0 : laidText.offsetOnLine(line - 1, laidText.caret(sel.caret).x));
      else
        moveTo(line + 1 >= laidText.lineCount() ? text.size()
                                                : laidText.offsetOnLine(line + 1, laidText.caret(sel.caret).x));
      return true;
    }
    if (key == "home" || key == "up") {
      moveTo(0);
      return true;
    }
    if (key == "end" || key == "down") {
      moveTo(text.size());
      return true;
    }
    if (key == "backspace" || key == "delete") {
      if (sel.start() != sel.end()) {
        removeSelection();
      } else if (key == "backspace" && sel.caret > 0) {
        const std::size_t from = previousBoundary(text, sel.caret);
        std::string changed = text;
        changed.erase(from, sel.caret - from);
        apply(changed, {from, from});
      } else if (key == "delete" && sel.caret < text.size()) {
        const std::size_t to = nextBoundary(text, sel.caret);
        std::string changed = text;
        changed.erase(sel.caret, to - sel.caret);
        apply(changed, {sel.caret, sel.caret});
      }
      return true;
    }
    if (command && key == "a") {
      apply(text, {0, text.size()});
      return true;
    }
    if (command && (key == "c" || key == "x")) {
      // A secure field's text never leaves it.
      if (secure || sel.start() == sel.end()) return true;
      const std::shared_ptr<Pasteboard> board = pasteboard_ ? pasteboard_ : Pasteboard::general();
      const bool copied = board && board->setString(text.substr(sel.start(), sel.end() - sel.start()));
      if (key == "x" && copied) removeSelection();
      return true;
    }
    if (command && key == "v") {
      const std::shared_ptr<Pasteboard> board = pasteboard_ ? pasteboard_ : Pasteboard::general();
      if (const auto pasted = board ? board->data(Pasteboard::plainTextType) : std::nullopt) commitText(*pasted);
      return true;
    }
    if (!command && key.size() == 1) return true;  // typed text comes through commitText
  }

  if (field && field->node->kind == ViewKind::menu && (key == "space" || key == "return")) {
    presentMenu(*field);
    return true;
  }
  if (field && field->node->kind != ViewKind::textField && (key == "space" || key == "return") &&
      field->node->kind == ViewKind::button && field->node->action) {
    const std::function<void()> action = field->node->action;
    action();
    setNeedsRebuild();
    return true;
  }

  ViewInteraction interaction(root);
  if (interaction.pressKey(key)) {
    setNeedsRebuild();
    return true;
  }
  if (key == "escape" && s.focus) {
    focus(nullptr);
    return true;
  }
  return false;
}

void ViewInteractionSession::commitText(const std::string& input) {
  State& s = *state_;
  // The committed text takes the composition's place: the field is read without it.
  if (!preedit_.empty()) {
    preedit_.clear();
    s.needsBuild = true;
  }
  const LayoutNode& root = tree();
  const LayoutNode* field = s.focus ? nodeAt(root, *s.focus) : nullptr;
  if (!field || field->node->kind != ViewKind::textField) return;
  std::string typed;
  for (char c : input) {
    // Control characters are dropped; an editor keeps line breaks and tabs.
    if (static_cast<unsigned char>(c) < 0x20 && !(field->node->multiline && (c == '\n' || c == '\t'))) continue;
    typed += c;
  }
  const TextBinding binding = field->node->binding;
  const std::string text = binding.value();
  const std::size_t start = std::min(s.selection.start(), text.size());
  const std::size_t end = std::min(s.selection.end(), text.size());
  std::string changed = text;
  changed.replace(start, end - start, typed);
  if (binding.set) {
    binding.set(changed);
    s.selection = {start + typed.size(), start + typed.size()};
  }
  s.needsBuild = true;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

void ViewInteractionSession::setPreedit(const std::string& text, std::size_t cursor) {
  State& s = *state_;
  if (!wantsTextInput()) return;
  // What the composition replaces goes first, as when typing over a selection.
  if (preedit_.empty() && !text.empty() && s.selection.start() != s.selection.end()) {
    const LayoutNode* field = focusedNode();
    const TextBinding binding = field->node->binding;
    std::string changed = binding.value();
    const std::size_t start = std::min(s.selection.start(), changed.size());
    changed.erase(start, std::min(s.selection.end(), changed.size()) - start);
    if (binding.set) binding.set(changed);
    s.selection = {start, start};
  }
  preedit_ = text;
  s.preeditCursor = snapToBoundary(text, cursor);
  s.needsBuild = true;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

void ViewInteractionSession::clearPreedit() {
  if (preedit_.empty()) return;
  preedit_.clear();
  state_->preeditCursor = 0;
  state_->needsBuild = true;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

void ViewInteractionSession::focusIn() {
  windowFocused_ = true;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

void ViewInteractionSession::focusOut() {
  windowFocused_ = false;
  clearPreedit();
  State& s = *state_;
  if (s.pressed) {
    s.pressed.reset();
    s.needsBuild = true;
  }
  s.selectingByDrag = false;
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

std::optional<Rect> ViewInteractionSession::textInputRect() {
  const LayoutNode* field = focusedNode();
  if (!field || field->node->kind != ViewKind::textField) return std::nullopt;
  const State& s = *state_;
  // The pre-edit text is in the field's text while composing.
  const FieldText laidText(measurer_, *field);
  const Point caret = laidText.caret(s.selection.caret + (preedit_.empty() ? 0 : s.preeditCursor));
  return Rect(caret.x, caret.y, 1, laidText.lineHeight());
}

// --- Menus ---

void ViewInteractionSession::presentMenu(const LayoutNode& menu) {
  if (menu.node->menuItems.empty()) return;
  openMenu_ = ViewMenu{menu.node->menuItems, menu.frame};
  needsRedraw_ = true;
  if (menuHost_) menuHost_->showMenu(*openMenu_);
  if (redrawHandler_) redrawHandler_();
}

bool ViewInteractionSession::chooseMenuItem(std::size_t index) {
  if (!openMenu_ || index >= openMenu_->items.size()) return false;
  const MenuItem& item = openMenu_->items[index];
  if (item.isDivider || !item.enabled) return false;
  // The menu is closed before the action runs: the action may rebuild the tree or open another menu.
  const std::function<void()> action = item.action;
  openMenu_.reset();
  if (menuHost_) menuHost_->hideMenu();
  if (action) action();
  setNeedsRebuild();
  return true;
}

void ViewInteractionSession::closeMenu() {
  if (!openMenu_) return;
  openMenu_.reset();
  if (menuHost_) menuHost_->hideMenu();
  needsRedraw_ = true;
  if (redrawHandler_) redrawHandler_();
}

// --- Drawing ---

void ViewInteractionSession::render(GraphicsContext& g, double scale) {
  const LayoutNode& root = tree();
  ViewRenderer(scale).render(root, g);
  needsRedraw_ = false;
  State& s = *state_;
  if (!s.focus || !windowFocused_) return;
  const auto nodes = nodesOn(root, *s.focus);
  if (nodes.empty()) return;
  const LayoutNode& focused = *nodes.back();
  g.saveState();
  g.scale(scale, scale);

  // The ring goes round the box the field is drawn in: its own, or for a plain field the decoration that the
  // modifiers around it draw.
  Rect ring = focused.frame;
  double radius = focused.node->kind == ViewKind::textField && !focused.node->plainField ? 8 : 4;
  for (std::size_t i = nodes.size() - 1; i-- > 0;) {
    const ViewNode& node = *nodes[i]->node;
    const bool modifier = node.kind == ViewKind::padding || node.kind == ViewKind::frame ||
                          node.kind == ViewKind::background || node.kind == ViewKind::overlay ||
                          node.kind == ViewKind::environment || node.kind == ViewKind::fixedSize;
    if (!modifier || (*s.focus)[i] != 0) break;
    if ((node.kind == ViewKind::background || node.kind == ViewKind::overlay) && node.children.size() == 2 &&
        node.children[1]->kind == ViewKind::shape) {
      ring = nodes[i]->frame;
      const ShapeStyle& shape = node.children[1]->shape;
      radius = shape.kind == ShapeKind::capsule ? std::min(ring.width(), ring.height()) / 2 : shape.cornerRadius;
    }
  }
  const ShapeStyle ringShape{ShapeKind::roundedRectangle, radius + 1.5, true, std::nullopt, kFocusColor, 3};
  g.beginPath();
  ShapePath::add(g, ringShape, Rect(ring.minX() - 1.5, ring.minY() - 1.5, ring.width() + 3, ring.height() + 3));
  g.setStrokeColor(kFocusColor);
  g.setLineWidth(3);
  g.strokePath();

  if (focused.node->kind == ViewKind::textField) {
    const FieldText laidText(measurer_, focused);
    const double lineHeight = laidText.lineHeight();
    g.saveState();
    g.beginPath();
    g.addRect(ShapePath::inset(focused.frame, 2));
    g.clipToPath();
    const Selection sel = s.selection;
    const auto fill = [&](std::size_t from, std::size_t to, double top, double height, GraphicsColor colour) {
      for (const Rect& span : laidText.spans(from, to)) {
        g.beginPath();
        g.addRect(Rect(span.minX(), span.minY() + top, span.width(), height));
        g.setFillColor(colour);
        g.fillPath();
      }
    };
    if (sel.start() != sel.end() && preedit_.empty()) fill(sel.start(), sel.end(), 0, lineHeight, kSelectionColor);
    // The composition is underlined where it sits in the text.
    if (!preedit_.empty()) fill(sel.caret, sel.caret + preedit_.size(), lineHeight - 1, 1, focused.foreground);
    if (sel.start() == sel.end() || !preedit_.empty()) {
      const Point caret = laidText.caret(sel.caret + (preedit_.empty() ? 0 : s.preeditCursor));
      g.beginPath();
      g.addRect(Rect(std::round(caret.x * scale) / scale, caret.y, 1, lineHeight));
      g.setFillColor(focused.foreground);
      g.fillPath();
    }
    g.restoreState();
  }
  g.restoreState();
}

}  // namespace platform::ui
