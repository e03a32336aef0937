/*
 * Creates the live port on the first call to live() and returns that same instance afterwards.
 */
#include "TarnKit/Design/TarnSuiteActionPort.h"

#include "TarnKit/Design/TarnSuiteLiveActionPort.h"

namespace tarn {

std::shared_ptr<TarnSuiteActionPort> TarnSuiteActionPort::live() {
  static const std::shared_ptr<TarnSuiteActionPort> port = std::make_shared<TarnSuiteLiveActionPort>();
  return port;
}

}  // namespace tarn
