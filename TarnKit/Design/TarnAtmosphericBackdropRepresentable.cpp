/*
 * Creates the backdrop view on the first evaluation and reuses it afterwards, so its layers and
 * running drift survive later ones, where update() ignores an equal configuration.
 */
#include "TarnKit/Design/TarnAtmosphericBackdropRepresentable.h"

#include "Platform/UI/HostedLayer.h"

namespace tarn {

std::shared_ptr<TarnAtmosphericBackdropNSView> TarnAtmosphericBackdropRepresentable::makeView(
    const Context& context) const {
  return TarnAtmosphericBackdropNSView::create(config_, context.providers);
}

platform::ui::View TarnAtmosphericBackdropRepresentable::body(Context& context) const {
  if (!context.view)
    context.view = makeView(context);
  else
    updateView(*context.view);
  return platform::ui::HostedLayer(context.view);
}

}  // namespace tarn
