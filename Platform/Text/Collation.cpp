#include "Platform/Text/Collation.h"

#include <memory>
#include <mutex>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace platform::Collation {
namespace {

// ICU collators are not safe for concurrent use: one shared instance behind a lock. Built once.
struct SharedCollator {
  std::unique_ptr<icu::Collator> collator;
  std::mutex lock;

  SharedCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !collator) {
      collator.reset();
      return;
    }
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) collator.reset();
  }
};

SharedCollator& shared() {
  static SharedCollator instance;
  return instance;
}

int byteCompare(std::string_view a, std::string_view b) {
  const int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
  SharedCollator& instance = shared();
  if (!instance.collator) return byteCompare(a, b);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult result;
  {
    const std::lock_guard<std::mutex> guard(instance.lock);
    result = instance.collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  }
  if (U_FAILURE(status)) return byteCompare(a, b);
  // Names equal to the collator but not byte for byte still get a fixed order.
  if (result == UCOL_EQUAL) return byteCompare(a, b);
  return result == UCOL_LESS ? -1 : 1;
}

}  // namespace platform::Collation
