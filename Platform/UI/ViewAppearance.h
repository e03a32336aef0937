#pragma once
// Runs onAppear and onDisappear hooks as successive laid-out trees come and go. A node is the same across trees
// when it sits at the same place (the same child indices from the root) with the same kind; bodies are rebuilt on
// every change, so node identity cannot be used.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/UI/LayoutNode.h"

namespace platform::ui {

class ViewAppearance {
 public:
  // Calls onAppear for nodes new in this tree and the onDisappear of nodes gone since the last one.
  void update(const LayoutNode& root);
  // Everything disappears (the window closed).
  void clear();
  // The same bookkeeping, handing back the hooks to run (in order) instead of running them, for a host that runs
  // them later.
  std::vector<std::function<void()>> changes(const LayoutNode& root);
  std::vector<std::function<void()>> takeAll();

 private:
  std::map<std::string, std::function<void()>> shown_;  // path -> its onDisappear (may be empty)
};

}  // namespace platform::ui
