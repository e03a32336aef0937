#pragma once
// The showcase's windows follow the interface language live: after every change of it, the change given runs on
// the main queue (never inside the call that changed the language, which may be a menu's own action).
#include <functional>
#include <memory>

namespace showcase {

// Runs the change after each change of the interface language for as long as the handle is kept.
std::shared_ptr<void> onLanguageChange(std::function<void()> change);

}  // namespace showcase
