#pragma once
// How an application's code signature stands for the privacy system: only a requirement anchored in a
// certificate survives a rebuild, so only that keeps the user's grants.
#include <string>

namespace tarn {

class TarnCodeSignatureStatus {
 public:
  enum class Kind { stableCertificate, adHocCDHash, unsignedCode, unknown };

  static TarnCodeSignatureStatus stableCertificate(std::string requirement) {
    return {Kind::stableCertificate, std::move(requirement)};
  }
  static TarnCodeSignatureStatus adHocCDHash(std::string requirement) {
    return {Kind::adHocCDHash, std::move(requirement)};
  }
  // The case "unsigned" of the vocabulary; the word is taken by the language.
  static TarnCodeSignatureStatus unsignedCode() { return {Kind::unsignedCode, ""}; }
  static TarnCodeSignatureStatus unknown() { return {Kind::unknown, ""}; }

  Kind kind() const { return kind_; }
  bool isStableForTCC() const { return kind_ == Kind::stableCertificate; }
  // The requirement text for the two signed cases, else "unsigned" or "unknown".
  std::string requirementSummary() const;

  friend bool operator==(const TarnCodeSignatureStatus&, const TarnCodeSignatureStatus&) = default;

 private:
  TarnCodeSignatureStatus(Kind kind, std::string requirement) : kind_(kind), requirement_(std::move(requirement)) {}

  Kind kind_;
  std::string requirement_;
};

}  // namespace tarn
