/*
 * Binds a billing port and options into a closure that answers each opening request with the body
 * builder of a new sheet.
 */
#include "TarnKit/UI/TarnAppleCreditTopUpSheetFactory.h"

#include <utility>

#include "TarnKit/UI/TarnPurchasesStoreAdapter.h"

namespace tarn {

TarnCreditTopUpSheetRequest::Factory TarnAppleCreditTopUpSheetFactory::make(
    std::shared_ptr<TarnPurchasesPort> billingStore, TarnAppleCreditTopUpSheet::Options options) {
  return [billingStore = std::move(billingStore),
          options = std::move(options)](const TarnCreditTopUpSheetRequest& request) {
    auto sheet = TarnAppleCreditTopUpSheet::create(billingStore, request.creditsStore, request.accentColor,
                                                   request.language, request.onClose, options);
    // This captured pointer is what keeps the sheet alive: its buttons and store callbacks hold it
    // weakly, so dropping the builder lets it go.
    return std::function<platform::ui::View()>([sheet] { return sheet->body(); });
  };
}

TarnCreditTopUpSheetRequest::Factory TarnAppleCreditTopUpSheetFactory::shared() {
  return make(TarnPurchasesStoreAdapter::shared());
}

}  // namespace tarn
