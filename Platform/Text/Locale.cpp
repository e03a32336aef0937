#include "Platform/Text/Locale.h"

#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

namespace platform {
namespace {

icu::Locale icuLocale(const std::string& identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale fromTag = icu::Locale::forLanguageTag(icu::StringPiece(identifier), status);
  if (U_SUCCESS(status) && !fromTag.isBogus()) return fromTag;
  // Not a tag: an ICU name such as "pt_BR", which ICU reads leniently.
  icu::Locale fromName = icu::Locale::createCanonical(identifier.c_str());
  if (fromName.isBogus()) return icu::Locale::getRoot();
  return fromName;
}

}  // namespace

Locale::Locale(std::string_view identifier) : identifier_(identifier) {
  // ICU reads C strings: an identifier holding NUL is no locale.
  icu::Locale locale = identifier_.find('\0') == std::string::npos ? icuLocale(identifier_) : icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&languageTag_);
  locale.toLanguageTag(sink, status);
  // A name ICU took leniently but that makes no well-formed tag ("x y", "12") is no locale either.
  if (U_FAILURE(status) || languageTag_.empty() || (languageTag_ == "und" && locale.getName()[0] != '\0')) {
    locale = icu::Locale::getRoot();
    languageTag_ = "und";
  }
  name_ = locale.getName();
  languageCode_ = locale.getLanguage();
  scriptCode_ = locale.getScript();
  regionCode_ = locale.getCountry();
}

}  // namespace platform
