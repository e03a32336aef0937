#pragma once
// Finding things in a laid-out tree, as tests and the interaction layer do, and a readable dump of it.
// Queries walk in node order (depth first) and return the first match.
#include <functional>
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
