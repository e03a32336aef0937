#pragma once
// The system-wide pasteboard: typed data and images put there by applications. A headless Linux
// session has no clipboard, so the general pasteboard is an in-memory one for the process unless a
// replacement is installed (a desktop bridge, or a test).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Graphics/GraphicsImage.h"

namespace platform {

class Pasteboard {
 public:
  static constexpr std::string_view pngType = "public.png";
  static constexpr std::string_view tiffType = "public.tiff";
  static constexpr std::string_view plainTextType = "public.utf8-plain-text";

  virtual ~Pasteboard() = default;

  // The bytes stored under the type, nothing when there are none.
  virtual std::optional<std::string> data(std::string_view type) const = 0;
  // A picture put there as an image rather than as file data of one type.
  virtual std::optional<GraphicsImage> image() const = 0;
  // Empties the pasteboard, then puts the text there as plain text. False when it could not be put there.
  virtual bool setString(std::string_view text) = 0;

  static std::shared_ptr<Pasteboard> general();
  // Installs a replacement for general(); nullptr restores the process's in-memory pasteboard.
  // Returns the previous replacement (nullptr when there was none).
  static std::shared_ptr<Pasteboard> replaceGeneral(std::shared_ptr<Pasteboard> replacement);
};

}  // namespace platform
