/*
 * Rates a model against a machine's memory, once isLocal and the presence of local figures have
 * shown that memory matters.
 */
#include "TarnKit/Cloud/TarnAIModelSpec.h"

#include "Platform/Text/UnicodeText.h"

namespace tarn {

bool TarnAIModelSpec::isLocal() const { return platform::UnicodeText::lowercased(deployment) == "local"; }

TarnAIRamFit TarnAIModelSpec::ramFit(double hostRamGB) const {
  if (!isLocal() || !localSpecs) return TarnAIRamFit::cloud;
  const double minimum = localSpecs->minRamGb.value_or(8.0);
  // With neither figure given, the limits are 8 and 8 * 1.5 = 12: a host with 12 is comfortable,
  // 10 tight, 7 exceeds.
  const double recommended = localSpecs->recommendedRamGb.value_or(minimum * 1.5);
  if (hostRamGB >= recommended) return TarnAIRamFit::comfortable;
  if (hostRamGB >= minimum) return TarnAIRamFit::tight;
  return TarnAIRamFit::exceeds;
}

}  // namespace tarn
