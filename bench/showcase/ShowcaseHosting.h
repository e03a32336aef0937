#pragma once
// What the showcase's windows share: the ground under their glass surfaces and the hosting view that builds
// its tree again from the view models.
#include <functional>
#include <memory>

#include "Platform/Graphics/GraphicsColor.h"
#include "Platform/Shell/HostingView.h"
#include "Platform/UI/View.h"

namespace showcase {

// Under the glass surfaces, which are translucent.
inline constexpr platform::GraphicsColor kGround = platform::GraphicsColor::rgb(0.07, 0.06, 0.12);

// A hosting view whose tree is built again from the view model at every rebuild.
std::unique_ptr<platform::shell::HostingView> live(std::function<platform::ui::View()> body);

}  // namespace showcase
