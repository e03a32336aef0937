#pragma once
// The URL opener of a running application: the desktop's browser (xdg-open, never through a shell).
#include <functional>
#include <memory>
#include <string>

#include "TarnKit/UI/TarnURLOpener.h"

namespace tarn {

class TarnDesktopURLOpener final : public TarnURLOpener {
 public:
  // Hands an accepted address on; true when something was started.
  using Launcher = std::function<bool(const std::string& address)>;

  // The desktop's opener.
  TarnDesktopURLOpener();
  explicit TarnDesktopURLOpener(Launcher launcher);
  static std::shared_ptr<TarnDesktopURLOpener> shared();

  using TarnURLOpener::open;
  bool open(const platform::Url& url) override;

 private:
  Launcher launcher_;
};

}  // namespace tarn
