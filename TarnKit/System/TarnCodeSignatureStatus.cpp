/*
 * Gives a signature status as text; having no default label lets a compiler warn when a new Kind
 * is left unhandled.
 */
#include "TarnKit/System/TarnCodeSignatureStatus.h"

namespace tarn {

std::string TarnCodeSignatureStatus::requirementSummary() const {
  switch (kind_) {
    case Kind::stableCertificate:
    case Kind::adHocCDHash:
      return requirement_;
    case Kind::unsignedCode:
      return "unsigned";
    case Kind::unknown:
      break;
  }
  return "unknown";
}

}  // namespace tarn
