#pragma once
// A link of the responder chain: actions that a responder does not handle go to its next responder.
// Links are not owned: whoever builds a chain keeps its members alive while it is linked.
#include <any>

#include "Platform/Shell/ShellSelector.h"

namespace platform::shell {

class Event;

class Responder {
 public:
  virtual ~Responder() = default;
  Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  Responder* nextResponder() const { return next_; }
  void setNextResponder(Responder* next) { next_ = next; }

  // Whether this responder itself handles the action; none by default.
  virtual bool respondsToAction(const ShellSelector& action) const;
  // Runs the action this responder handles; false when it handles none of that name.
  virtual bool performAction(const ShellSelector& action, const std::any& sender);
  // A key press: by default handed up to the next responder. True when a responder took it.
  virtual bool keyDown(const Event& event);

 private:
  Responder* next_ = nullptr;
};

}  // namespace platform::shell
