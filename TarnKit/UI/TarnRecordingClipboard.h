#pragma once
// A clipboard for tests: keeps the copied texts in order.
#include <optional>
#include <string>
#include <vector>

#include "TarnKit/UI/TarnClipboard.h"

namespace tarn {

class TarnRecordingClipboard final : public TarnClipboard {
 public:
  bool copyText(const std::string& text) override {
    copies_.push_back(text);
    return true;
  }
  std::optional<std::string> text() const override {
    if (copies_.empty()) return std::nullopt;
    return copies_.back();
  }
  const std::vector<std::string>& copies() const { return copies_; }

 private:
  std::vector<std::string> copies_;
};

}  // namespace tarn
