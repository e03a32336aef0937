#pragma once
// Opening a web page in the user's browser from a view (privacy and terms links, portal pages). Only
// http and https addresses with a host are opened; anything else is refused and opens nothing.
#include <string_view>

#include "Platform/Url/Url.h"

namespace tarn {

class TarnURLOpener {
 public:
  virtual ~TarnURLOpener() = default;

  // True when the address was handed to the browser; false, opening nothing, when it is refused.
  virtual bool open(const platform::Url& url) = 0;
  // Parses the text first; text that is not an address is refused.
  bool open(std::string_view address);

  // http or https with a non-empty host.
  static bool isOpenable(const platform::Url& url);
};

}  // namespace tarn
