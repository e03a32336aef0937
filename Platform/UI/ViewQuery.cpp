/*
 * Searches a laid-out tree, addresses its nodes by child indices and writes it out as indented
 * text. One recursive walk carries the predicate searches: find ends it at the first match,
 * findAll lets it run on, and the lookups by text, button, symbol and identifier are predicates
 * handed to find. pathTo turns a node pointer into indices, which nodesOnPath and nodeAtPath
 * resolve against a tree again. shownText rebuilds a text from its laid-out lines, and isTruncated
 * and the dump build on it. Node pointers returned here point into the tree passed in, so they
 * hold only while that tree stays alive and unchanged.
 */
#include "Platform/UI/ViewQuery.h"

#include <cstdio>

namespace platform::ui::ViewQuery {

namespace {

// Visits a parent before its children. A false from visit skips that node's subtree only; the
// siblings are still visited, so a caller that wants to stop for good must keep answering false.
void walk(const LayoutNode& node, const std::function<bool(const LayoutNode&)>& visit) {
  if (!visit(node)) return;
  for (const LayoutNode& child : node.children) walk(child, visit);
}

const char* kindName(ViewKind kind) {
  switch (kind) {
    case ViewKind::text: return "Text";
    case ViewKind::image: return "Image";
    case ViewKind::shape: return "Shape";
    case ViewKind::canvas: return "Canvas";
    case ViewKind::spacer: return "Spacer";
    case ViewKind::divider: return "Divider";
    case ViewKind::hstack: return "HStack";
    case ViewKind::vstack: return "VStack";
    case ViewKind::zstack: return "ZStack";
    case ViewKind::grid: return "Grid";
    case ViewKind::custom: return "Layout";
    case ViewKind::scroll: return "Scroll";
    case ViewKind::progress: return "Progress";
    case ViewKind::textField: return "TextField";
    case ViewKind::menu: return "Menu";
    case ViewKind::padding: return "padding";
    case ViewKind::frame: return "frame";
    case ViewKind::fixedSize: return "fixedSize";
    case ViewKind::background: return "background";
    case ViewKind::overlay: return "overlay";
    case ViewKind::opacity: return "opacity";
    case ViewKind::scale: return "scaleEffect";
    case ViewKind::shadow: return "shadow";
    case ViewKind::environment: return "environment";
    case ViewKind::button: return "Button";
  }
  return "?";
}

// %g keeps six significant digits and drops trailing zeros, so 12.50 prints as 12.5 and 40.0 as
// 40, which keeps frames short in the dump.
std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// Appends to one shared string while recursing. The attributes follow in a fixed order and are
// left out at their defaults, so two dumps can be compared as text.
void dumpNode(const LayoutNode& laid, int depth, std::string& out) {
  const ViewNode& node = *laid.node;
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += node.kind == ViewKind::textField && node.secure ? "SecureField" : kindName(node.kind);
  out += " (" + number(laid.frame.minX()) + "," + number(laid.frame.minY()) + " " + number(laid.frame.width()) + "x" +
         number(laid.frame.height()) + ")";
  if (node.kind == ViewKind::text) {
    out += " \"" + node.text + "\"";
    // What a cut text shows, its line breaks written as \n so the dump keeps one line per node.
    if (ViewQuery::isTruncated(laid)) {
      out += " shown=\"";
      // Goes byte by byte and replaces only the line break, so multi-byte characters such as the
      // ellipsis pass through intact.
      for (char c : ViewQuery::shownText(laid)) out += c == '\n' ? std::string("\\n") : std::string(1, c);
      out += '"';
    }
  }
  if (node.kind == ViewKind::textField) {
    if (!node.placeholder.empty()) out += " placeholder=\"" + node.placeholder + "\"";
    // A secure field's text never reaches a dump, not even its length.
    if (!node.secure) out += " value=\"" + node.binding.value() + "\"";
  }
  // Tests whether a fraction is present, not its value: a progress of 0 prints 0, and only a
  // missing one prints indeterminate.
  if (node.kind == ViewKind::progress)
    out += node.progress ? " " + number(*node.progress) : std::string(" indeterminate");
  if (!node.symbolName.empty()) out += " symbol=" + node.symbolName;
  if (!node.colorToken.empty()) out += " colour=" + node.colorToken;
  if (!node.identifier.empty()) out += " id=" + node.identifier;
  if (!node.help.empty()) out += " help=\"" + node.help + "\"";
  if (!node.accessibilityLabel.empty()) out += " label=\"" + node.accessibilityLabel + "\"";
  if (!node.enabled) out += " disabled";
  if (!node.accessibilityRole.empty()) out += " role=" + node.accessibilityRole;
  if (!node.keyboardShortcut.empty()) out += " shortcut=" + node.keyboardShortcut;
  if (node.focusable) out += " focusable";
  if (!node.allowsHitTesting) out += " noHitTesting";
  if (node.hostedView) out += " hostedLayer";
  if (node.onTap) out += " onTap";
  if (node.kind == ViewKind::opacity) out += " " + number(node.opacity);
  // Reads the direction layout resolved for this node, not the node's own optional setting, so an
  // inherited right to left shows here too.
  if (node.kind == ViewKind::environment && laid.direction == LayoutDirection::rightToLeft) out += " rightToLeft";
  out += "\n";
  // Menu items are not layout nodes and have no frame; they are listed one level deeper, ahead of
  // the laid-out children.
  for (const MenuItem& item : node.menuItems) {
    out.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
    if (item.isDivider) {
      out += "item ---\n";
      continue;
    }
    out += "item \"" + item.title + "\"";
    if (!item.symbolName.empty()) out += " symbol=" + item.symbolName;
    if (item.checked) out += " checked";
    if (!item.enabled) out += " disabled";
    out += "\n";
  }
  for (const LayoutNode& child : laid.children) dumpNode(child, depth + 1, out);
}

}  // namespace

const LayoutNode* find(const LayoutNode& root, const std::function<bool(const LayoutNode&)>& match) {
  const LayoutNode* found = nullptr;
  walk(root, [&](const LayoutNode& node) {
    // Once something is found, the siblings still waiting in the walk are turned away here, so
    // match is not called again and the first match is not overwritten.
    if (found) return false;
    if (match(node)) found = &node;
    return !found;
  });
  return found;
}

std::vector<const LayoutNode*> findAll(const LayoutNode& root, const std::function<bool(const LayoutNode&)>& match) {
  std::vector<const LayoutNode*> result;
  walk(root, [&](const LayoutNode& node) {
    if (match(node)) result.push_back(&node);
    // Going on below a match means nested matches are collected too, the outer one first.
    return true;
  });
  return result;
}

const LayoutNode* findText(const LayoutNode& root, std::string_view text) {
  return find(root, [&](const LayoutNode& n) { return n.node->kind == ViewKind::text && n.node->text == text; });
}

const LayoutNode* findButton(const LayoutNode& root, std::string_view label) {
  return find(root, [&](const LayoutNode& n) {
    // The text search covers the button's whole subtree and needs an exact, complete text. With
    // nested buttons the outer one is met first and wins.
    return n.node->kind == ViewKind::button && (n.node->accessibilityLabel == label || findText(n, label) != nullptr);
  });
}

const LayoutNode* findSymbol(const LayoutNode& root, std::string_view symbolName) {
  return find(root, [&](const LayoutNode& n) { return n.node->kind == ViewKind::image && n.node->symbolName == symbolName; });
}

const LayoutNode* findIdentifier(const LayoutNode& root, std::string_view identifier) {
  return find(root, [&](const LayoutNode& n) { return n.node->identifier == identifier; });
}

namespace {
// Depth-first search with backtracking: an index is pushed before going into a child and popped
// when the target is not below it, so on success path holds exactly the way down. Nodes are
// compared by address, so an equal node from another tree is not found.
bool descend(const LayoutNode& from, const LayoutNode* target, std::vector<std::size_t>& path) {
  if (&from == target) return true;
  for (std::size_t i = 0; i < from.children.size(); ++i) {
    path.push_back(i);
    if (descend(from.children[i], target, path)) return true;
    path.pop_back();
  }
  return false;
}
}  // namespace

std::optional<std::vector<std::size_t>> pathTo(const LayoutNode& root, const LayoutNode* node) {
  std::vector<std::size_t> path;
  // The root itself gives an empty path, which differs from nullopt.
  if (!node || !descend(root, node, path)) return std::nullopt;
  return path;
}

std::vector<const LayoutNode*> nodesOnPath(const LayoutNode& root, const std::vector<std::size_t>& path) {
  // Starting with the root makes an empty path yield one node, so an empty result can only mean
  // that the path leads nowhere.
  std::vector<const LayoutNode*> nodes{&root};
  for (std::size_t index : path) {
    // A tree rebuilt with fewer children can make an old index too large; the whole path is then
    // given up, with no partial result.
    if (index >= nodes.back()->children.size()) return {};
    nodes.push_back(&nodes.back()->children[index]);
  }
  return nodes;
}

const LayoutNode* nodeAtPath(const LayoutNode& root, const std::vector<std::size_t>& path) {
  const auto nodes = nodesOnPath(root, path);
  return nodes.empty() ? nullptr : nodes.back();
}

std::string shownText(const LayoutNode& node) {
  if (node.node->kind != ViewKind::text) return {};
  // Without laid-out lines the full text stands in, so isTruncated answers false for such a node.
  if (node.lines.empty()) return node.node->text;
  std::string shown;
  for (const std::string& line : node.lines) {
    // Comparing addresses with the first line keeps the break after an empty first line: the lines
    // "" and "b" give "\nb".
    if (!shown.empty() || &line != &node.lines.front()) shown += '\n';
    shown += line;
  }
  return shown;
}

bool isTruncated(const LayoutNode& node) {
  if (node.node->kind != ViewKind::text) return false;
  // Wrapping only drops the spaces and line breaks it breaks at.
  const auto letters = [](const std::string& text) {
    std::string kept;
    for (char c : text)
      if (c != ' ' && c != '\n') kept += c;
    return kept;
  };
  // "one two" wrapped into "one" and "two" compares as "onetwo" on both sides and is not
  // truncated; cut to "one t…" it gives "onet…" and is.
  return letters(shownText(node)) != letters(node.node->text);
}

std::vector<std::string> texts(const LayoutNode& root) {
  std::vector<std::string> result;
  // Collects the full source texts, even where the layout shows them cut.
  for (const LayoutNode* node : findAll(root, [](const LayoutNode& n) { return n.node->kind == ViewKind::text; }))
    result.push_back(node->node->text);
  return result;
}

std::string dump(const LayoutNode& root) {
  std::string out;
  dumpNode(root, 0, out);
  return out;
}

}  // namespace platform::ui::ViewQuery
