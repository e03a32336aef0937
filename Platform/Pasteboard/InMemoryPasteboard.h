#pragma once
// A pasteboard held in memory: data by type and at most one image, safe to use from any thread.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Pasteboard/Pasteboard.h"

namespace platform {

class InMemoryPasteboard final : public Pasteboard {
 public:
  std::optional<std::string> data(std::string_view type) const override;
  std::optional<GraphicsImage> image() const override;
  bool setString(std::string_view text) override;

  void setData(std::string_view type, std::string bytes);
  void setImage(GraphicsImage image);
  // Removes every entry and the image.
  void clearContents();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> data_;
  std::optional<GraphicsImage> image_;
};

}  // namespace platform
