#pragma once
// One environment variable set (or, with nullopt, cleared) for the lifetime of the object; the previous
// value comes back afterwards.
#include <optional>
#include <string>

namespace strevio::test {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

}  // namespace strevio::test
