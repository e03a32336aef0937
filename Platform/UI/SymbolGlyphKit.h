#pragma once
// The drawing kit the symbol glyphs are made of. Every glyph draws in a 0...1 box (y down) in the fill and stroke
// colour already set, inside a transparency layer of its own, so erasing (for inner details cut out of a filled
// shape) never reaches what lies below the glyph.
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "Platform/Foundation/Point.h"
#include "Platform/Foundation/Rect.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace platform::ui::SymbolGlyphs {

using Glyph = std::function<void(GraphicsContext&)>;
using GlyphTable = std::map<std::string, Glyph, std::less<>>;

// The glyphs by family, each adding its own to the table.
void addMarkGlyphs(GlyphTable& table);
void addArrowGlyphs(GlyphTable& table);
void addObjectGlyphs(GlyphTable& table);
void addDeviceGlyphs(GlyphTable& table);
void addMediaGlyphs(GlyphTable& table);

namespace kit {

constexpr double kLine = 0.085;  // the usual stroke, in box units
constexpr double kPi = 3.14159265358979323846;

void polyline(GraphicsContext& g, std::initializer_list<Point> points, double width = kLine);
void strokePolygon(GraphicsContext& g, std::initializer_list<Point> points, double width = kLine);
void fillPolygon(GraphicsContext& g, std::initializer_list<Point> points);
void fillCircle(GraphicsContext& g, Point center, double radius);
void ring(GraphicsContext& g, Point center, double radius, double width = kLine);
void fillRoundRect(GraphicsContext& g, Rect rect, double radius);
void strokeRoundRect(GraphicsContext& g, Rect rect, double radius, double width = kLine);
// An open arc from one angle to the other through rising angles (clockwise on screen, y down).
void arc(GraphicsContext& g, Point center, double radius, double from, double to, double width = kLine);
// A filled arrow head with its tip at the point, pointing along the angle.
void arrowHead(GraphicsContext& g, Point tip, double angle, double size = 0.22);
// A line ending in an arrow head.
void arrow(GraphicsContext& g, Point from, Point to, double width = kLine, double head = 0.22);

// What the drawing paints erases instead.
void erase(GraphicsContext& g, const std::function<void()>& drawing);
// Another glyph drawn into a part of the box.
void within(GraphicsContext& g, Rect box, const Glyph& glyph);
// A glyph cut out of a filled disc (the "*.circle.fill" family) or drawn inside a ring ("*.circle").
void inFilledCircle(GraphicsContext& g, const Glyph& mark);
void inRing(GraphicsContext& g, const Glyph& mark);
// A badge at the lower right: a gap is cleared around it, then the mark is drawn into its corner box.
void badge(GraphicsContext& g, const Glyph& mark, double size = 0.5);

// Shared parts several families use.
void checkmarkStroke(GraphicsContext& g, double width = 0.13);
void xmarkStroke(GraphicsContext& g, double width = 0.13);
void exclamation(GraphicsContext& g);  // a bar and a dot, for erasing or drawing
void shieldPath(GraphicsContext& g);   // the shield outline as the current path
// The shield outlined, its leading half filled.
void halfShield(GraphicsContext& g, double lineWidth = 0.1);
void docOutline(GraphicsContext& g, Rect rect, bool filled);
void boltPath(GraphicsContext& g);
void gear(GraphicsContext& g, Point center, double radius, bool filled);

}  // namespace kit
}  // namespace platform::ui::SymbolGlyphs
