/*
 * Picks one language's text; the reference lives only as long as this object.
 */
#include "TarnKit/Cloud/TarnAILocalizedText.h"

namespace tarn {

const std::string& TarnAILocalizedText::resolved(TarnLanguage language) const {
  if (language.value() == TarnLanguage::tr) return tr.empty() ? en : tr;
  return en.empty() ? tr : en;
}

}  // namespace tarn
