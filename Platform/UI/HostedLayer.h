#pragma once
// A view tree node that hosts a layer-backed view: it takes the space it is offered, gives the hosted view that
// size when laid out, and draws the view's layer tree as presented at the layer clock's time. Hit testing asks
// the hosted view, so a view that takes no clicks lets them through.
#include <memory>

#include "Platform/UI/LayerHostView.h"
#include "Platform/UI/View.h"

namespace platform::ui {

View HostedLayer(std::shared_ptr<LayerHostView> view);

}  // namespace platform::ui
