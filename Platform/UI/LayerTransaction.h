#pragma once
// Groups layer changes. Inside a transaction with actions disabled, property changes take effect at once and
// start no implicit animation, whatever the layers' action tables say. Transactions nest; the innermost
// setting is in force, and an implicit transaction (none begun) has actions enabled.
#include <functional>

namespace platform::ui {

class LayerTransaction {
 public:
  static void begin();
  // Ends the innermost transaction; does nothing outside one.
  static void commit();
  static void setDisableActions(bool disable);
  static bool disableActions();
  // The duration implicit animations take: 0.25 s unless the transaction sets another.
  static void setAnimationDuration(double seconds);
  static double animationDuration();
  static int depth();
};

// Runs the body in a transaction with actions disabled, committed when the body returns or throws.
void withActionsDisabled(const std::function<void()>& body);

}  // namespace platform::ui
