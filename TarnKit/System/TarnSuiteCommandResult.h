#pragma once
// What came back from a suite command: whether it was carried out or delivered, the tool's exit status
// or a fixed code, the trimmed outputs, the route and a one-line summary in the interface language.
#include <cstdint>
#include <string>

#include "TarnKit/System/TarnSuiteCommandTransport.h"

namespace tarn {

struct TarnSuiteCommandResult {
  bool succeeded = false;
  int32_t exitCode = 0;
  std::string stdoutText;
  std::string stderrText;
  TarnSuiteCommandTransport transport;
  std::string summary;

  friend bool operator==(const TarnSuiteCommandResult&, const TarnSuiteCommandResult&) = default;
};

}  // namespace tarn
