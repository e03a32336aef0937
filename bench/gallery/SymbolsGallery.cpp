// The "symbols" sheet: every symbol glyph by name, large and at text size beside a label, in the foreground
// colour of the glass views; and the "text-truncation" sheet: texts cut at their tail, head and middle, left to
// right and right to left.
#include <string>
#include <vector>

#include "Platform/UI/SymbolGlyphs.h"
#include "Platform/UI/View.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "bench/gallery/GallerySheet.h"

namespace gallery {
namespace {

using namespace platform::ui;

// Makes one cell for each name that knownNames gives, so a symbol added there gets its place on
// the sheet without a change here.
std::vector<GalleryCell> symbolCells() {
  std::vector<GalleryCell> cells;
  for (std::string_view name : SymbolGlyphs::knownNames()) {
    const std::string key(name);
    const View large = Symbol(key, ViewFont::system(30, 600)).foreground(tarn::TarnGlassTokens::textPrimary);
    // Symbol and text share one 11-point, weight 600 font, so the row shows how the glyph sits
    // beside letters of its own size.
    const View inLine =
        HStack({Symbol(key, ViewFont::system(11, 600)), Text("Label").font(ViewFont::system(11, 600))}, 4)
            .foreground(tarn::TarnGlassTokens::textSecondary);
    // A name too long for two lines loses its middle, so its beginning and its end both stay
    // readable.
    const View label = Text(key)
                           .font(ViewFont::system(8.5, 500))
                           .foreground(tarn::TarnGlassTokens::textMuted)
                           .lineLimit(2)
                           .truncationMode(TruncationMode::middle);
    // The caption is empty because the cell draws the name itself, under the glyphs.
    cells.push_back({"", VStack({HStack({large, inLine}, 10), label}, 4).frame(118, 72, Alignment::top())});
  }
  return cells;
}

// Gives three cells, one per truncation mode, each with five rows: English, Turkish and Arabic on
// one line, the two Latin texts joined on two lines, and English in a fixed frame.
std::vector<GalleryCell> truncationCells() {
  const std::string english = "Smart RAM Offload moves idle memory to the virtual disk";
  const std::string turkish = "Akıllı RAM Aç boşta kalan belleği sanal diske taşır";
  const std::string arabic = "ينقل التفريغ الذكي الذاكرة الخاملة إلى القرص الافتراضي";
  std::vector<GalleryCell> cells;
  for (const auto& [caption, mode] : {std::pair{"tail", TruncationMode::tail}, std::pair{"head", TruncationMode::head},
                                      std::pair{"middle", TruncationMode::middle}}) {
    std::vector<View> rows;
    for (const std::string& text : {english, turkish}) {
      rows.push_back(Text(text)
                         .font(ViewFont::system(12, 500))
                         .lineLimit(1)
                         .truncationMode(mode)
                         .maxWidth(200, Alignment::leading()));
    }
    // The direction is applied last, so it wraps the text together with its leading-aligned width
    // cap.
    rows.push_back(Text(arabic)
                       .font(ViewFont::system(12, 500))
                       .lineLimit(1)
                       .truncationMode(mode)
                       .maxWidth(200, Alignment::leading())
                       .layoutDirection(LayoutDirection::rightToLeft));
    rows.push_back(Text(english + ", " + turkish).font(ViewFont::system(11)).lineLimit(2).truncationMode(mode));
    // No line limit here: the frame's height of 14 is what leaves no room for the rest of the
    // text.
    rows.push_back(Text(english).font(ViewFont::system(11)).truncationMode(mode).frame(200, 14));
    cells.push_back(
        {std::string(caption) + ": a line, two lines, a frame", VStack(std::move(rows), 6, HorizontalAlignment::leading)
                                                                    .foreground(tarn::TarnGlassTokens::textPrimary)
                                                                    .frame(200, 130, Alignment::topLeading())});
  }
  return cells;
}

// The constructor registers the sheet during static initialization; the cells are made only when
// the lambda is called. The size 118 by 72 repeats the frame in symbolCells, so the two change
// together.
const GallerySheetRegistration symbols("symbols", [](const std::string& folder) {
  return writeViewSheet(folder + "/symbols.png", symbolCells(), {118, 72}, 8);
});

// The size 200 by 130 likewise repeats the frame in truncationCells.
const GallerySheetRegistration truncation("text-truncation", [](const std::string& folder) {
  return writeViewSheet(folder + "/text-truncation.png", truncationCells(), {200, 130}, 3);
});

}  // namespace
}  // namespace gallery
