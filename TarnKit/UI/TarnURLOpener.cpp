/*
 * Parses text for the virtual open; the scheme and host test is for implementations to apply, as
 * the text overload does not.
 */
#include "TarnKit/UI/TarnURLOpener.h"

namespace tarn {

bool TarnURLOpener::open(std::string_view address) {
  const auto url = platform::Url::parse(address);
  return url && open(*url);
}

bool TarnURLOpener::isOpenable(const platform::Url& url) {
  const std::string scheme = url.scheme();
  if (scheme != "http" && scheme != "https") return false;
  const auto host = url.host();
  return host && !host->empty();
}

}  // namespace tarn
