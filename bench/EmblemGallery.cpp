// Writes a contact sheet of every suite emblem in its three tones (white glass on dark, flat light on
// light, silk platinum on dark), labelled with the raw id: `EmblemGallery [out.png]`. An emblem that
// no family draws yet leaves its cells empty. A last row shows the three shapes the families share.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Graphics/CairoGraphicsContext.h"
#include "Platform/Graphics/RecordingGraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/Emblems/TarnEmblemRenderer.h"
#include "TarnKit/Design/Emblems/TarnFlatDraw.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

namespace {

using platform::GraphicsColor;

constexpr int kCell = 96;
constexpr int kLabel = 16;
constexpr int kGap = 8;
constexpr int kBlocksPerRow = 6;

// A tone together with the cell background it is shown on.
struct Look {
  tarn::TarnEmblemTone tone;
  GraphicsColor ground;
};

// Paints one cell with its top left corner at (x, y). The draw callback works in design units
// centred on (50, 50) and gets the sheet and the tone.
template <typename Draw>
void drawCell(platform::CairoGraphicsContext& sheet, const Look& look, double x, double y, Draw draw) {
  sheet.saveState();
  sheet.setFillColor(look.ground);
  sheet.beginPath();
  sheet.addRect(platform::Rect(x, y, kCell, kCell));
  sheet.fillPath();
  sheet.beginPath();
  sheet.addRect(platform::Rect(x, y, kCell, kCell));
  // Keeps anything drawn beyond the cell's edge out of the neighbouring cells and the label strip.
  sheet.clipToPath();
  // The renderer's mapping: the design centre at the cell's centre, 60 units over 88 % of it.
  double scale = kCell * 0.88 / 60;
  // The call nearest the drawing acts on its points first: move (50, 50) to the origin, scale by
  // 96 * 0.88 / 60 = 1.408, then move to the cell's centre. Design x 20 lands at 48 - 30 * 1.408 =
  // 5.76 pixels from the cell's left edge, and 80 at 90.24.
  sheet.translate(x + kCell / 2.0, y + kCell / 2.0);
  sheet.scale(scale, scale);
  sheet.translate(-50, -50);
  sheet.beginTransparencyLayer();
  draw(sheet, look.tone);
  sheet.endTransparencyLayer();
  // Drops the clip and the transform, without which the next cell would be placed relative to this
  // one.
  sheet.restoreState();
}

}  // namespace

int main(int argc, char** argv) {
  std::string output = argc > 1 ? argv[1] : "emblem-gallery.png";
  // The order gives the columns from left to right, and the first entry also serves the probe
  // below.
  const Look looks[] = {
      {tarn::TarnEmblemTone::whiteGlass(), GraphicsColor::rgb(0.10, 0.12, 0.17)},
      {tarn::TarnEmblemTone::flatLight(GraphicsColor::rgb(0.16, 0.27, 0.55), GraphicsColor::rgb(0.95, 0.45, 0.18)),
       GraphicsColor::rgb(0.97, 0.97, 0.98)},
      {tarn::TarnEmblemTone::silkPlatinum(GraphicsColor::rgb(0.62, 0.78, 1.0), GraphicsColor::rgb(0.22, 0.28, 0.45),
                                          GraphicsColor::rgb(0.55, 0.85, 1.0), GraphicsColor::rgb(0.12, 0.38, 0.78)),
       GraphicsColor::rgb(0.16, 0.17, 0.21)},
  };
  // Three cells with one pixel between them: 3 * 96 + 2 = 290.
  const int blockWidth = 3 * kCell + 2;
  const int blockHeight = kCell + kLabel;
  const int count = static_cast<int>(tarn::TarnAppIdentity::count);
  // Rounds up to whole rows and adds one for the shared shapes: 13 emblems need (13 + 5) / 6 = 3
  // rows, so 4 in all.
  const int rows = (count + kBlocksPerRow - 1) / kBlocksPerRow + 1;
  const int width = kGap + kBlocksPerRow * (blockWidth + kGap);
  const int height = kGap + rows * (blockHeight + kGap);
  platform::CairoGraphicsContext sheet(width, height);
  // This grey stays visible in the gaps and behind the white labels.
  sheet.fillAll(GraphicsColor::rgb(0.5, 0.5, 0.52));
  platform::GraphicsFont font;
  font.pixelSize = 11;
  int drawn = 0;
  for (tarn::TarnAppIdentity identity : tarn::TarnAppIdentity::allCases()) {
    int index = identity.ordinal();
    // The ordinal fixes the place: 8 goes to column 2 of row 1, so x = 8 + 2 * 298 = 604 and y = 8
    // + 120 = 128.
    double x = kGap + (index % kBlocksPerRow) * (blockWidth + kGap);
    double y = kGap + (index / kBlocksPerRow) * (blockHeight + kGap);
    for (int tone = 0; tone < 3; ++tone) {
      drawCell(sheet, looks[tone], x + tone * (kCell + 1), y,
               [&](platform::GraphicsContext& context, const tarn::TarnEmblemTone& look) {
                 tarn::TarnEmblemRenderer::drawFlatEmblem(identity, context, look);
               });
    }
    // The cell callback drops drawFlatEmblem's result, so one more call on a separate context
    // counts the emblem once, not once per tone, and leaves the sheet untouched.
    platform::RecordingGraphicsContext probe;
    if (tarn::TarnEmblemRenderer::drawFlatEmblem(identity, probe, looks[0].tone)) ++drawn;
    std::string label = std::to_string(index) + " " + std::string(identity.rawValue());
    sheet.drawText(label, font, GraphicsColor::rgb(1, 1, 1), {x + 2, y + kCell + 1});
  }
  using Shape = void (*)(platform::GraphicsContext&, const tarn::TarnEmblemTone&);
  // The three functions share one signature, so drawCell can take them directly as its callback.
  const std::pair<const char*, Shape> shapes[] = {{"displayFrame", tarn::TarnFlatDraw::displayFrame},
                                                  {"foldedSheet", tarn::TarnFlatDraw::foldedSheet},
                                                  {"splitShield", tarn::TarnFlatDraw::splitShield}};
  // The last row, index rows - 1, which the rounding above keeps free of emblems.
  double shapesY = kGap + (rows - 1) * (blockHeight + kGap);
  for (int index = 0; index < 3; ++index) {
    double x = kGap + index * (blockWidth + kGap);
    for (int tone = 0; tone < 3; ++tone) drawCell(sheet, looks[tone], x + tone * (kCell + 1), shapesY, shapes[index].second);
    sheet.drawText(shapes[index].first, font, GraphicsColor::rgb(1, 1, 1), {x + 2, shapesY + kCell + 1});
  }
  std::vector<uint8_t> png = sheet.pngBytes();
  std::ofstream file(output, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Also catches a file that could not be opened, since that leaves the stream in a failed state
  // too.
  if (!file) {
    std::fprintf(stderr, "Cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("%s: %d of %d emblems drawn, %dx%d pixels\n", output.c_str(), drawn, count, width, height);
  return 0;
}
