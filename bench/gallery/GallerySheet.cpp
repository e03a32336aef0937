/*
 * Lays captioned views out in a grid over a drawn background and saves the result as a PNG, and
 * keeps the list that sheet writers add themselves to. Registrations append a name and a function
 * to one shared list; when such a function runs, it hands its cells to writeViewSheet(). That call
 * either passes the cells to an installed visitor or paints the atmosphere, renders caption and
 * view cell by cell, and passes the encoded bytes to writeFile(). The list and the visitor are
 * shared by the whole process and have no locking, so they suit use from a single thread.
 */
#include "bench/gallery/GallerySheet.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/GraphicsGradient.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"
#include "Platform/UI/ViewRenderer.h"
#include "TarnKit/Design/TarnAtmosphereComposer.h"
#include "TarnKit/Design/TarnBackgroundMotion.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnRetinaGradientFactory.h"

namespace gallery {

using platform::GraphicsColor;
using platform::GraphicsContext;
using platform::Rect;
using platform::Size;
using namespace platform::ui;

// Runs while namespace-scope objects are being initialised. The language does not fix that order
// between source files, so entries can come in any file order, and a repeated name adds a second
// entry.
GallerySheetRegistration::GallerySheetRegistration(std::string name, SheetWriter writer) {
  gallerySheets().emplace_back(std::move(name), std::move(writer));
}

std::vector<std::pair<std::string, SheetWriter>>& gallerySheets() {
  // A function-local static is built on first use, so a registration in another file can append
  // before this file's own globals are initialised.
  static std::vector<std::pair<std::string, SheetWriter>> sheets;
  return sheets;
}

void drawAtmosphere(GraphicsContext& g, Size size, tarn::TarnProductPalette palette,
                    tarn::TarnBackgroundAtmosphere atmosphere, double time) {
  const auto colours = palette.atmospherePalette();
  const auto base = tarn::TarnAtmosphereComposer::baseCanvas(atmosphere);
  platform::GraphicsGradient gradient;
  // The axis need not reach the corners of the sheet, so the end colours continue past both ends
  // to cover them.
  gradient.extendsBeforeStart = gradient.extendsAfterEnd = true;
  gradient.stops = {{0, base.usesShadowLeading ? colours.shadow() : colours.abyss()},
                    {0.5, colours.abyss()},
                    {1, base.usesShadowTrailing ? colours.shadow() : colours.abyss()}};
  g.saveState();
  g.beginPath();
  g.addRect(Rect(0, 0, size.width, size.height));
  g.clipToPath();
  g.drawLinearGradient(gradient, {base.startPoint.x * size.width, base.startPoint.y * size.height},
                       {base.endPoint.x * size.width, base.endPoint.y * size.height});
  const auto lobes = tarn::TarnAtmosphereComposer::lobes(atmosphere);
  // Indexes 0 to 3 are read directly, so lobes() has to supply at least four entries. Later lobes
  // paint over earlier ones.
  for (int i = 0; i < 4; ++i) {
    const auto lobe =
        tarn::TarnAtmosphereComposer::animatedLobe(lobes[i], i, time, tarn::TarnBackgroundMotion::oceanDrift);
    const auto stops = tarn::TarnRetinaGradientFactory::radialColors(lobe.role.hex(colours), lobe.peakOpacity);
    platform::GraphicsGradient radial;
    // Colours and locations are paired by index, so radialLocations() must have at least as many
    // entries as there are colours.
    for (std::size_t k = 0; k < stops.size(); ++k)
      radial.stops.push_back({tarn::TarnRetinaGradientFactory::radialLocations()[k], stops[k]});
    // An elliptical lobe: a circle of radius 1 stretched to its two radii.
    g.saveState();
    // The move comes before the stretch; the other way round, the centre would be multiplied by
    // the radii too.
    g.translate(lobe.center.x * size.width, lobe.center.y * size.height);
    g.scale(lobe.radiusX * size.width, lobe.radiusY * size.height);
    g.drawRadialGradient(radial, {0, 0}, 0, {0, 0}, 1);
    g.restoreState();
  }
  g.restoreState();
}

namespace {
CellVisitor& cellVisitor() {
  static CellVisitor visitor;
  return visitor;
}
}  // namespace

// Setting an empty function brings back normal drawing, because writeViewSheet() tests the visitor
// for content.
void setCellVisitor(CellVisitor visitor) { cellVisitor() = std::move(visitor); }

bool writeViewSheet(const std::string& path, const std::vector<GalleryCell>& cells, Size cell, int columns,
                    tarn::TarnProductPalette palette) {
  // Comes before any drawing, so a visited sheet costs no rendering and counts as a success even
  // with no cells.
  if (cellVisitor()) {
    for (const GalleryCell& c : cells) cellVisitor()(path, c, cell);
    return true;
  }
  constexpr double kGap = 20, kCaption = 18;
  // Raised to at least 1 before it is used as a divisor below.
  columns = std::max(1, columns);
  // Division rounded up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows.
  const int rows = static_cast<int>((cells.size() + static_cast<std::size_t>(columns) - 1) / columns);
  // A gap lies on both outer sides and between cells: 6 columns of width 270 give 20 + 6 * 290 =
  // 1760 points, or 3520 pixels. With no cells the sheet still gets the height of one row.
  const Size sheet{kGap + columns * (cell.width + kGap), kGap + std::max(1, rows) * (cell.height + kCaption + kGap)};
  platform::CairoGraphicsContext context(static_cast<int>(std::ceil(sheet.width * kGalleryScale)),
                                         static_cast<int>(std::ceil(sheet.height * kGalleryScale)));
  context.scale(kGalleryScale, kGalleryScale);
  drawAtmosphere(context, sheet, palette, palette.defaultAtmosphere(), 0);
  // Undoes the scale used for the atmosphere. The renderer is given the scale itself, and the
  // offsets below are multiplied by it, so leaving it on would enlarge the cells twice.
  context.scale(1 / kGalleryScale, 1 / kGalleryScale);
  PangoTextMeasurer measurer(kGalleryScale);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Cells fill row by row: with 3 columns, index 7 lands in column 1 of row 2, counting from 0.
    const double x = kGap + static_cast<double>(i % columns) * (cell.width + kGap);
    const double y = kGap + static_cast<double>(i / columns) * (cell.height + kCaption + kGap);
    const View caption = Text(cells[i].caption)
                             .font(ViewFont::system(10, 600))
                             .foreground(tarn::TarnGlassTokens::textMuted)
                             .lineLimit(1);
    const LayoutNode captionRoot = ViewLayout(measurer).layout(
        caption.frame(cell.width, kCaption, Alignment::leading()),
                                                               {cell.width, kCaption});
    const LayoutNode root = ViewLayout(measurer).layout(cells[i].view, cell);
    context.saveState();
    context.translate(x * kGalleryScale, y * kGalleryScale);
    ViewRenderer(kGalleryScale).render(captionRoot, context);
    // Adds to the earlier offset, which puts the view directly below its caption. The restore
    // afterwards drops both moves before the next cell.
    context.translate(0, kCaption * kGalleryScale);
    ViewRenderer(kGalleryScale).render(root, context);
    context.restoreState();
  }
  return writeFile(path, context.pngBytes());
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // An existing file is replaced. A missing folder is not created: the stream then fails to open
  // and the function returns false.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace gallery
