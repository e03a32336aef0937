#pragma once
// A rejected version text or release step, with an English message (never translated).
#include <optional>
#include <stdexcept>
#include <string>

#include "TarnKit/Utilities/TarnVersionBumpKind.h"

namespace tarn {

class TarnSemVerError : public std::runtime_error {
 public:
  enum class Case {
    invalidFormat,
    downgradeNotAllowed,
    multiStepJumpBlocked,
    unexpectedBumpKind,
    // A bump whose component would pass the largest 64-bit integer.
    bumpOutOfRange,
  };

  static TarnSemVerError invalidFormat(std::string text);
  static TarnSemVerError downgradeNotAllowed(std::string from, std::string to);
  static TarnSemVerError multiStepJumpBlocked(std::string from, std::string to);
  static TarnSemVerError unexpectedBumpKind(TarnVersionBumpKind expected, std::string from, std::string to);
  static TarnSemVerError bumpOutOfRange(TarnVersionBumpKind kind, std::string version);

  Case errorCase() const { return case_; }
  // invalidFormat: the text as given. bumpOutOfRange: the version. Otherwise the "from" version.
  const std::string& first() const { return first_; }
  // The "to" version of the transition errors; empty otherwise.
  const std::string& second() const { return second_; }
  // The requested kind of unexpectedBumpKind and bumpOutOfRange.
  const std::optional<TarnVersionBumpKind>& kind() const { return kind_; }

  friend bool operator==(const TarnSemVerError& a, const TarnSemVerError& b) {
    return a.case_ == b.case_ && a.first_ == b.first_ && a.second_ == b.second_ && a.kind_ == b.kind_;
  }

 private:
  TarnSemVerError(Case errorCase, std::string message, std::string first, std::string second,
                  std::optional<TarnVersionBumpKind> kind);

  Case case_;
  std::string first_;
  std::string second_;
  std::optional<TarnVersionBumpKind> kind_;
};

}  // namespace tarn
