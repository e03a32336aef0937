#pragma once
// The gallery's sheets: each view area registers its sheet from its own file in this folder, so areas add
// their views without touching each other's code.
//   const gallery::GallerySheetRegistration registration("suite-views", [](const std::string& folder) {
//     return gallery::writeViewSheet(folder + "/suite-views.png", cells, {320, 200}, 3);
//   });
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Size.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnBackgroundAtmosphere.h"
#include "TarnKit/Design/TarnProductPalette.h"

namespace gallery {

// Writes one sheet into the folder; false when it could not be written.
using SheetWriter = std::function<bool(const std::string& folder)>;

struct GallerySheetRegistration {
  GallerySheetRegistration(std::string name, SheetWriter writer);
};

// The registered sheets, by name.
std::vector<std::pair<std::string, SheetWriter>>& gallerySheets();

constexpr double kGalleryScale = 2;

// The composed atmosphere of a palette at a time: base gradient, then the four lobes bottom to top.
void drawAtmosphere(platform::GraphicsContext& g, platform::Size size, tarn::TarnProductPalette palette,
                    tarn::TarnBackgroundAtmosphere atmosphere, double time);

// Keeps the view models and their stores alive until the sheet is written.
struct Keep {
  std::vector<std::shared_ptr<void>> objects;
  template <typename T>
  std::shared_ptr<T> operator()(std::shared_ptr<T> object) {
    objects.push_back(object);
    return object;
  }
};

// One cell of a sheet: a caption above the view, the view laid out in the cell's size.
struct GalleryCell {
  std::string caption;
  platform::ui::View view;
};

// Lays out each cell's view in `cell` points, `columns` cells a row, over the palette's atmosphere, and writes the
// PNG at scale 2. Views are laid out and drawn with the Pango measurer.
bool writeViewSheet(const std::string& path, const std::vector<GalleryCell>& cells, platform::Size cell, int columns,
                    tarn::TarnProductPalette palette = tarn::TarnProductPalette::deepViolet);

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// While set, writeViewSheet draws and writes nothing and hands each cell to the visitor instead, with the sheet's
// path and the cell's size, while the sheet's view models are alive (for the tests that act on every cell).
using CellVisitor = std::function<void(const std::string& path, const GalleryCell& cell, platform::Size size)>;
void setCellVisitor(CellVisitor visitor);

}  // namespace gallery
