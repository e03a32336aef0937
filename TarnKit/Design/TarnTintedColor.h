#pragma once
// A colour with the name of the token it came from, so that a view's nodes can say which token they
// were painted with.
#include <string>

#include "Platform/Graphics/GraphicsColor.h"

namespace tarn {

struct TarnTintedColor {
  platform::GraphicsColor color;
  std::string token;

  // The same colour at the opacity times its own, keeping the token.
  platform::GraphicsColor opacity(double factor) const {
    platform::GraphicsColor c = color;
    c.alpha *= factor;
    return c;
  }

  friend bool operator==(const TarnTintedColor&, const TarnTintedColor&) = default;
};

}  // namespace tarn
