#pragma once
// The accepted sign-in callback: the authorization code and the browser connection, kept open so that
// the final page can be written once the code has been redeemed.
#include <string>

namespace tarn {

struct TarnLoopbackCallbackHit {
  std::string code;  // trimmed
  int clientFD = -1;
};

}  // namespace tarn
