/*
 * Picks one language's list, by reference into this object; both empty gives empty.
 */
#include "TarnKit/Cloud/TarnAILocalizedList.h"

namespace tarn {

const std::vector<std::string>& TarnAILocalizedList::resolved(TarnLanguage language) const {
  if (language.value() == TarnLanguage::tr) return tr.empty() ? en : tr;
  return en.empty() ? tr : en;
}

}  // namespace tarn
