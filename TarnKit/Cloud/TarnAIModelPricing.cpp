/*
 * Judges a model free by its two base prices: input 0 with no output price is free, output 0.5 is
 * not.
 */
#include "TarnKit/Cloud/TarnAIModelPricing.h"

namespace tarn {

bool TarnAIModelPricing::isFree() const {
  return (!inputPer1M || *inputPer1M == 0) && (!outputPer1M || *outputPer1M == 0);
}

}  // namespace tarn
