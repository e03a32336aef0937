#pragma once
// The sign-in block's own state: which option panels are open, the connection code being typed, and
// whether the device code was copied. Starts closed and empty each time a block is made.
#include <string>

namespace tarn {

struct TarnCreditsAuthUIState {
  bool showOtherOptions = false;      // device-code and connection-code buttons
  bool showManualToken = false;       // the connection-code entry row
  std::string manualTokenInput;       // never shown: the field is secure
  bool showReconnectOptions = false;  // signed in: the options under "Switch Account"
  bool copiedCode = false;            // stays set once copied, also for a later code
};

}  // namespace tarn
