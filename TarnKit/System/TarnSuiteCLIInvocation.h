#pragma once
// A sibling application together with the arguments for its command-line tool, without the tool's name.
#include <string>
#include <vector>

#include "TarnKit/System/TarnSuiteApp.h"

namespace tarn {

struct TarnSuiteCLIInvocation {
  TarnSuiteApp targetApp = TarnSuiteApp::quarnel;
  std::vector<std::string> arguments;

  friend bool operator==(const TarnSuiteCLIInvocation&, const TarnSuiteCLIInvocation&) = default;
};

}  // namespace tarn
