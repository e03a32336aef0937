#include "Platform/Shell/Responder.h"

namespace platform::shell {

bool Responder::respondsToAction(const ShellSelector&) const { return false; }

bool Responder::performAction(const ShellSelector&, const std::any&) { return false; }

}  // namespace platform::shell
