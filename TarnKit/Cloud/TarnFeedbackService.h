#pragma once
// The suite's feedback service. Only the application-name resolver is built so far: the gateway
// client and the wallet store name the running application with it.
#include <string>

namespace platform {
class Bundle;
}

namespace tarn {

class TarnFeedbackService {
 public:
  // The first of the bundle's CFBundleDisplayName, its CFBundleName and the process name that is not
  // blank, trimmed; else the fallback. Never fails.
  static std::string resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback);
  // The same with the process name given (tests).
  static std::string resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback,
                                            const std::string& processName);
};

}  // namespace tarn
