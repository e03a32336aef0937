/*
 * Holds nested animation settings in a stack for each thread, with the innermost entry in force.
 * Outside a transaction the setters do nothing and the getters give the defaults: actions on, 0.25
 * seconds.
 */
#include "Platform/UI/LayerTransaction.h"

#include <vector>

namespace platform::ui {

namespace {
struct Frame {
  bool disableActions = false;
  double duration = 0.25;
};
std::vector<Frame>& stack() {
  thread_local std::vector<Frame> frames;
  return frames;
}
}  // namespace

void LayerTransaction::begin() {
  // Copies the enclosing settings, so a nested transaction inherits them and its own changes
  // vanish on commit.
  Frame frame = stack().empty() ? Frame{} : stack().back();
  stack().push_back(frame);
}

void LayerTransaction::commit() {
  if (!stack().empty()) stack().pop_back();
}

void LayerTransaction::setDisableActions(bool disable) {
  if (!stack().empty()) stack().back().disableActions = disable;
}

bool LayerTransaction::disableActions() { return !stack().empty() && stack().back().disableActions; }

void LayerTransaction::setAnimationDuration(double seconds) {
  if (!stack().empty()) stack().back().duration = seconds;
}

double LayerTransaction::animationDuration() { return stack().empty() ? 0.25 : stack().back().duration; }

int LayerTransaction::depth() { return static_cast<int>(stack().size()); }

void withActionsDisabled(const std::function<void()>& body) {
  struct Commit {
    ~Commit() { LayerTransaction::commit(); }
  };
  LayerTransaction::begin();
  // Commits even if the body throws; declared after begin() so that it never pops an entry that
  // wasn't pushed.
  Commit commit;
  LayerTransaction::setDisableActions(true);
  body();
}

}  // namespace platform::ui
