/*
 * Refuses actions by default and passes key presses up the links until a responder takes them or
 * the chain ends.
 */
#include "Platform/Shell/Responder.h"

namespace platform::shell {

bool Responder::respondsToAction(const ShellSelector&) const { return false; }

bool Responder::performAction(const ShellSelector&, const std::any&) { return false; }

bool Responder::keyDown(const Event& event) { return next_ ? next_->keyDown(event) : false; }

}  // namespace platform::shell
