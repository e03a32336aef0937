#pragma once
// A URL opener for tests: records every address it accepts (and, separately, the ones it refuses) and
// opens nothing.
#include <string>
#include <vector>

#include "TarnKit/UI/TarnURLOpener.h"

namespace tarn {

class TarnRecordingURLOpener final : public TarnURLOpener {
 public:
  using TarnURLOpener::open;
  bool open(const platform::Url& url) override {
    if (!isOpenable(url)) {
      refused_.push_back(url.absoluteString());
      return false;
    }
    opened_.push_back(url.absoluteString());
    return true;
  }

  const std::vector<std::string>& opened() const { return opened_; }
  const std::vector<std::string>& refused() const { return refused_; }

 private:
  std::vector<std::string> opened_;
  std::vector<std::string> refused_;
};

}  // namespace tarn
