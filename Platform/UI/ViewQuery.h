#pragma once
// Finding things in a laid-out tree, as tests and the interaction layer do, and a readable dump of it.
// Queries walk in node order (depth first) and return the first match.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/LayoutNode.h"

namespace platform::ui::ViewQuery {

const LayoutNode* find(const LayoutNode& root, const std::function<bool(const LayoutNode&)>& match);
std::vector<const LayoutNode*> findAll(const LayoutNode& root, const std::function<bool(const LayoutNode&)>& match);
const LayoutNode* findText(const LayoutNode& root, std::string_view text);
// The button whose label holds that text (or carries that accessibility label).
const LayoutNode* findButton(const LayoutNode& root, std::string_view label);
const LayoutNode* findSymbol(const LayoutNode& root, std::string_view symbolName);
const LayoutNode* findIdentifier(const LayoutNode& root, std::string_view identifier);
// Where a node lies in a tree: the child indices from the root down to it, none when it is not in the tree; and
// the node at such a path, none when the tree has no node there. Paths outlive a rebuild of the tree.
std::optional<std::vector<std::size_t>> pathTo(const LayoutNode& root, const LayoutNode* node);
const LayoutNode* nodeAtPath(const LayoutNode& root, const std::vector<std::size_t>& path);
// The nodes from the root down to the node at the path, both included; empty when the tree has no node there.
std::vector<const LayoutNode*> nodesOnPath(const LayoutNode& root, const std::vector<std::size_t>& path);
// A laid-out text as it is shown: its lines joined by line breaks, the last one cut with an ellipsis when the
// line limit or the frame left no room for the rest. Other nodes: empty.
std::string shownText(const LayoutNode& node);
// Whether a laid-out text shows less than its whole text.
bool isTruncated(const LayoutNode& node);
// Every text in node order.
std::vector<std::string> texts(const LayoutNode& root);
// One line per node: kind, frame and the attributes that are set, indented by depth.
std::string dump(const LayoutNode& root);

}  // namespace platform::ui::ViewQuery
