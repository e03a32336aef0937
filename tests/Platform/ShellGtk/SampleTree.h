#pragma once
// The tree the screenshot tests draw on screen and offscreen: text, filled shapes and a button.
#include "Platform/UI/View.h"

namespace platform::shell::gtk {

inline ui::View screenshotSample() {
  return ui::VStack({ui::Text("Screenshot").font(ui::ViewFont::system(18, 700)),
                     ui::HStack({ui::RoundedRectangle(8, GraphicsColor::rgb(0.9, 0.2, 0.3))
                                     .frame(ui::FrameSpec{60, 40, {}, {}, {}, {}, {}, {}, {}}),
                                 ui::Capsule(GraphicsColor::rgb(0.2, 0.5, 0.9))
                                     .frame(ui::FrameSpec{40, 40, {}, {}, {}, {}, {}, {}, {}})},
                                10),
                     ui::Button(ui::Text("Button").padding(6), [] {})},
                    10)
      .padding(16);
}

// The ground the sample is drawn over.
inline constexpr GraphicsColor screenshotGround = GraphicsColor::rgb(0.93, 0.93, 0.93, 1);

}  // namespace platform::shell::gtk
