#pragma once
// The ready factory the credits views present the App Store top-up sheet with: each opening makes a new
// TarnAppleCreditTopUpSheet over the billing port, with the wallet, accent, language and close action the
// view asks for, and the body builder keeps that sheet while it stays open.
#include <memory>

#include "TarnKit/UI/TarnAppleCreditTopUpSheet.h"
#include "TarnKit/UI/TarnCreditTopUpSheetRequest.h"
#include "TarnKit/UI/TarnPurchasesPort.h"

namespace tarn {

class TarnAppleCreditTopUpSheetFactory {
 public:
  TarnAppleCreditTopUpSheetFactory() = delete;

  static TarnCreditTopUpSheetRequest::Factory make(std::shared_ptr<TarnPurchasesPort> billingStore,
                                                   TarnAppleCreditTopUpSheet::Options options = {});
  // Over the process-wide App Store billing store (made on first use, main thread).
  static TarnCreditTopUpSheetRequest::Factory shared();
};

}  // namespace tarn
