#pragma once
// A platform symbol for the settings views. The node keeps the symbol's name as its key; where the
// kit's glyph set has no drawing for the name, a stand-in of our own is drawn over it, so the icon
// shows instead of an empty square.
#include <string>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/UI/View.h"

namespace tarn {

platform::ui::View tarnSettingsSymbol(const std::string& name, platform::ui::ViewFont font,
                                      platform::GraphicsColor color, const std::string& colorToken);

}  // namespace tarn
