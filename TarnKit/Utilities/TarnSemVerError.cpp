/*
 * Builds each rejection from the version texts involved, through named factories that all end in
 * the private constructor. A factory composes the English message first, then hands the texts over
 * together with a case, so what() and the stored parts describe the same event. Parts a case has
 * no use for are left as an empty string or nullopt.
 */
#include "TarnKit/Utilities/TarnSemVerError.h"

#include <utility>

namespace tarn {

TarnSemVerError::TarnSemVerError(Case errorCase, std::string message, std::string first, std::string second,
                                 std::optional<TarnVersionBumpKind> kind)
    : std::runtime_error(std::move(message)),
      case_(errorCase),
      first_(std::move(first)),
      second_(std::move(second)),
      kind_(kind) {}

TarnSemVerError TarnSemVerError::invalidFormat(std::string text) {
  // The message has to be finished before the next statement, which moves text into the error.
  std::string message = "Invalid SemVer 2.0.0 string: '" + text + "' (expected MAJOR.MINOR.PATCH).";
  return TarnSemVerError(Case::invalidFormat, std::move(message), std::move(text), "", std::nullopt);
}

TarnSemVerError TarnSemVerError::downgradeNotAllowed(std::string from, std::string to) {
  std::string message = "Version downgrade blocked: " + from + " -> " + to + ".";
  return TarnSemVerError(Case::downgradeNotAllowed, std::move(message), std::move(from), std::move(to), std::nullopt);
}

TarnSemVerError TarnSemVerError::multiStepJumpBlocked(std::string from, std::string to) {
  std::string message =
      "Multi-step version jump blocked by Veyra policy: " + from + " -> " + to + ". Only +1 increments are permitted.";
  // Carries the same parts as downgradeNotAllowed, so only the case and the message tell the two
  // apart.
  return TarnSemVerError(Case::multiStepJumpBlocked, std::move(message), std::move(from), std::move(to), std::nullopt);
}

TarnSemVerError TarnSemVerError::unexpectedBumpKind(TarnVersionBumpKind expected, std::string from, std::string to) {
  // Asking for patch with 1.0.0 and 1.1.0 reads "Transition 1.0.0 -> 1.1.0 does not match
  // requested 'patch' bump."
  std::string message =
      "Transition " + from + " -> " + to + " does not match requested '" + std::string(rawValue(expected)) + "' bump.";
  return TarnSemVerError(Case::unexpectedBumpKind, std::move(message), std::move(from), std::move(to), expected);
}

TarnSemVerError TarnSemVerError::bumpOutOfRange(TarnVersionBumpKind kind, std::string version) {
  std::string message = "Version " + version + " cannot take a '" + std::string(rawValue(kind)) +
                        "' bump: a component would pass the largest 64-bit integer.";
  return TarnSemVerError(Case::bumpOutOfRange, std::move(message), std::move(version), "", kind);
}

}  // namespace tarn
