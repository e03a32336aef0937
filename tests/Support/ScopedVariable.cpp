/*
 * Saves a variable's value by copy before changing it, and on destruction restores it, or clears
 * the variable if it was unset before.
 */
#include "tests/Support/ScopedVariable.h"

#include <cstdlib>

namespace strevio::test {

// Keeps the name as a pointer, so the name has to outlive the object.
ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
  if (const char* saved = std::getenv(name)) saved_ = saved;
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedVariable::~ScopedVariable() {
  if (saved_) {
    ::setenv(name_, saved_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

}  // namespace strevio::test
