#pragma once
// The words for what can go wrong around an external tool. The runner itself throws only
// cancelled(); callers use binaryNotFound() and nonZeroExit() for tools they cannot find or that fail.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarn {

class TarnProcessError : public std::runtime_error {
 public:
  enum class Case { binaryNotFound, nonZeroExit, cancelled };

  static TarnProcessError binaryNotFound(std::string name);
  static TarnProcessError nonZeroExit(int32_t code, std::string stderr);
  static TarnProcessError cancelled();

  Case errorCase() const { return case_; }
  // The tool's name (binaryNotFound).
  const std::string& name() const { return name_; }
  // The exit code and the tool's error text (nonZeroExit).
  int32_t code() const { return code_; }
  const std::string& stderr() const { return stderr_; }

  // The text in the interface language in force now; what() holds it as it was when the error was made.
  std::string errorDescription() const;

  friend bool operator==(const TarnProcessError& a, const TarnProcessError& b) {
    return a.case_ == b.case_ && a.name_ == b.name_ && a.code_ == b.code_ && a.stderr_ == b.stderr_;
  }

 private:
  TarnProcessError(Case errorCase, std::string name, int32_t code, std::string stderr);

  Case case_;
  std::string name_;
  int32_t code_;
  std::string stderr_;
};

}  // namespace tarn
