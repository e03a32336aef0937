#pragma once
// Replacements for the Edit menu's standard commands, for applications whose own content, not a text view,
// undoes, copies, pastes or selects. Every field is optional (an empty function is absent); an absent one
// keeps the standard command sent along the responder chain. canUndo and canRedo count only with undo and
// redo; duplicate adds an entry the menu has none of otherwise.
#include <functional>

namespace tarn {

struct TarnEditMenuOverrides {
  using Action = std::function<void()>;
  using Flag = std::function<bool()>;

  Action undo{};
  Flag canUndo{};
  Action redo{};
  Flag canRedo{};
  Action cut{};
  Action copy{};
  Action paste{};
  Action duplicate{};
  Action selectAll{};
};

}  // namespace tarn
