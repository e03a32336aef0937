#pragma once
// Hosts the backdrop view in a view tree. The context keeps the platform view across evaluations, as the view
// graph does: the first evaluation makes the view from the configuration, later ones pass it the configuration.
// The hosted node takes the space it is offered.
#include <memory>

#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnAtmosphericBackdropNSView.h"

namespace tarn {

class TarnAtmosphericBackdropRepresentable {
 public:
  struct Context {
    TarnAtmosphericBackdropNSView::Providers providers;
    std::shared_ptr<TarnAtmosphericBackdropNSView> view;
  };

  explicit TarnAtmosphericBackdropRepresentable(TarnAtmosphericBackdropNSView::Configuration config)
      : config_(config) {}

  const TarnAtmosphericBackdropNSView::Configuration& config() const { return config_; }
  std::shared_ptr<TarnAtmosphericBackdropNSView> makeView(const Context& context) const;
  void updateView(TarnAtmosphericBackdropNSView& view) const { view.update(config_); }
  platform::ui::View body(Context& context) const;

 private:
  TarnAtmosphericBackdropNSView::Configuration config_;
};

}  // namespace tarn
