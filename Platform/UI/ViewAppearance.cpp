/*
 * Works out which appearance hooks to run by comparing path-keyed maps of the shown tree and the
 * new one. A tree is first flattened into a map, then compared with shown_, which is replaced
 * before the caller gets the hooks. Disappearances come before appearances, and closing empties
 * the record.
 */
#include "Platform/UI/ViewAppearance.h"

#include <vector>

namespace platform::ui {

namespace {

struct Entry {
  std::function<void()> onAppear;
  std::function<void()> onDisappear;
};

void collect(const LayoutNode& laid, const std::string& path, std::map<std::string, Entry>& out) {
  // Ancestors' kinds are part of the key: a root of kind 3 gives "/3", its child 1 of kind 5
  // "/3.1/5". Changing a wrapper's kind therefore renews everything below it.
  const std::string here = path + "/" + std::to_string(static_cast<int>(laid.node->kind));
  if (laid.node->onAppear || laid.node->onDisappear) out[here] = {laid.node->onAppear, laid.node->onDisappear};
  for (std::size_t i = 0; i < laid.children.size(); ++i) collect(laid.children[i], here + "." + std::to_string(i), out);
}

}  // namespace

void ViewAppearance::update(const LayoutNode& root) {
  // Hooks run after the bookkeeping, so a hook that changes state sees a consistent record.
  for (const auto& call : changes(root)) call();
}

void ViewAppearance::clear() {
  for (const auto& call : takeAll()) call();
}

std::vector<std::function<void()>> ViewAppearance::changes(const LayoutNode& root) {
  std::map<std::string, Entry> now;
  collect(root, "", now);
  std::vector<std::function<void()>> calls;
  for (const auto& [path, onDisappear] : shown_)
    if (!now.contains(path) && onDisappear) calls.push_back(onDisappear);
  for (const auto& [path, entry] : now)
    if (!shown_.contains(path) && entry.onAppear) calls.push_back(entry.onAppear);
  shown_.clear();
  // Empty hooks are stored too, or a node with only onAppear would appear again on every update.
  for (const auto& [path, entry] : now) shown_[path] = entry.onDisappear;
  return calls;
}

std::vector<std::function<void()>> ViewAppearance::takeAll() {
  std::vector<std::function<void()>> calls;
  for (const auto& [path, onDisappear] : shown_)
    if (onDisappear) calls.push_back(onDisappear);
  shown_.clear();
  return calls;
}

}  // namespace platform::ui
