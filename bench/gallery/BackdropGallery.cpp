// The animated backdrop: every palette in every composition, as its layers present it at 0 s and 5 s after the
// drift was attached.
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/LayerClock.h"
#include "Platform/UI/LayerRenderer.h"
#include "TarnKit/Design/TarnAtmosphericBackdropNSView.h"
#include "bench/gallery/GallerySheet.h"

namespace gallery {
namespace {

// Serves both as the frame of the backdrop view and as the cell of the sheet, so a backdrop fills
// its cell exactly.
constexpr platform::Size kCell{200, 125};

// Builds a separate backdrop for each picture. The clock is overridden only while the view is
// created, sized and attached; the time to show is handed to the renderer as t, so the picture
// does not depend on when it is drawn.
platform::ui::View snapshot(tarn::TarnProductPalette palette, tarn::TarnBackgroundAtmosphere atmosphere, double t) {
  std::shared_ptr<tarn::TarnAtmosphericBackdropNSView> view;
  {
    // The drift begins at layer time 0.
    const platform::ui::LayerClock::Override clock([] { return 0.0; });
    tarn::TarnAtmosphericBackdropNSView::Configuration config;
    config.palette = palette;
    config.atmosphere = atmosphere;
    view = tarn::TarnAtmosphericBackdropNSView::create(config);
    view->setFrameSize(kCell);
    view->moveToWindow(1);
  }
  // The closure shares ownership of the view, which keeps its layers alive until the sheet is
  // rendered.
  return platform::ui::Canvas([view, t](platform::GraphicsContext& g, platform::Size) {
    platform::ui::LayerRenderer().render(*view->layer(), g, t);
  });
}

// Cells run by palette, then composition, then time, so the 0 s and 5 s pictures of one backdrop
// stand side by side.
const GallerySheetRegistration registration("backdrop", [](const std::string& folder) {
  std::vector<GalleryCell> cells;
  for (const tarn::TarnProductPalette palette : tarn::TarnProductPalette::allCases())
    for (const tarn::TarnBackgroundAtmosphere atmosphere : tarn::TarnBackgroundAtmosphere::concreteCases())
      for (const double t : {0.0, 5.0})
        cells.push_back({std::string(palette.rawValue()) + " " + std::string(atmosphere.rawValue()) + " " +
                             (t == 0 ? "0 s" : "5 s"),
                         snapshot(palette, atmosphere, t)});
  return writeViewSheet(folder + "/backdrop.png", cells, kCell, 10);
});

}  // namespace
}  // namespace gallery
