#pragma once
// The kit's own image errors, in the domain "TarnVisionServices".
#include <stdexcept>
#include <string>

namespace tarn {

class TarnVisionError : public std::runtime_error {
 public:
  static constexpr const char* domain = "TarnVisionServices";
  static constexpr int featurePrintUnavailable = 1;

  TarnVisionError(int code, std::string description) : std::runtime_error(std::move(description)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace tarn
