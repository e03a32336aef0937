#include "TarnKit/Design/Emblems/TarnAppEmblem.h"

#include <memory>

#include "TarnKit/Design/Emblems/TarnEmblemRenderer.h"

namespace tarn {

using namespace platform::ui;

View TarnAppEmblem::body() const {
  const std::shared_ptr<const TarnEmblemImage> image = TarnEmblemRenderer::image(app_, size_, imageScale, asTemplate_);
  std::shared_ptr<const platform::GraphicsImage> pixels;
  // The node shares the cached bitmap rather than copying it; an image that could not be made shows nothing.
  if (image && !image->isEmpty())
    pixels = std::shared_ptr<const platform::GraphicsImage>(image->representations.front(),
                                                            &image->representations.front()->pixels);
  return Image(std::move(pixels), true, ViewNode::ContentMode::fit, asTemplate_).frame(size_, size_);
}

}  // namespace tarn
