/*
 * Declares a class that works as a closed family of emblem drawings, not as an object. Callers
 * come in through draw with an identity, a context and a tone, and the routines behind it are
 * private, so an emblem can't be picked from outside by naming its routine. The routines share one
 * signature, which lets them be held and called interchangeably. Apart from two constants the
 * class has no data, so nothing is kept here between one drawing and the next.
 */
#pragma once
// The productivity emblems, ordinals 0 to 37: one routine per application, chosen by ordinal.
#include "Platform/Graphics/GraphicsContext.h"
#include "TarnKit/Design/Emblems/TarnAppIdentity.h"
#include "TarnKit/Design/Emblems/TarnEmblemTone.h"

namespace tarn {

class TarnEmblemArtworkProductivity {
 public:
  // With every member static an object would carry nothing, so trying to make one is a compile
  // error.
  TarnEmblemArtworkProductivity() = delete;

  // Both bounds are inclusive: 37 - 0 + 1 = 38 ordinals, matching the 38 routines declared below.
  // Adding an emblem at the end means raising lastOrdinal together with declaring its routine.
  static constexpr int firstOrdinal = 0;
  static constexpr int lastOrdinal = 37;

  // Draws the identity's emblem into a context already mapped to the design space and returns true;
  // false, drawing nothing, for an identity this family has no routine for.
  static bool draw(TarnAppIdentity identity, platform::GraphicsContext& context, const TarnEmblemTone& tone);

 private:
  using Context = platform::GraphicsContext;
  using Tone = TarnEmblemTone;

  // The context is taken by mutable reference because drawing changes it, the tone as const so
  // that no routine can alter it for its caller.
  static void drawAmbrel(Context& context, const Tone& tone);
  static void drawBrannic(Context& context, const Tone& tone);
  static void drawCorvane(Context& context, const Tone& tone);
  static void drawDalmir(Context& context, const Tone& tone);
  static void drawElquist(Context& context, const Tone& tone);
  static void drawFendrel(Context& context, const Tone& tone);
  static void drawGalvid(Context& context, const Tone& tone);
  static void drawHalvent(Context& context, const Tone& tone);
  static void drawIsembar(Context& context, const Tone& tone);
  static void drawJorvane(Context& context, const Tone& tone);
  static void drawKelvish(Context& context, const Tone& tone);
  static void drawLumbrec(Context& context, const Tone& tone);
  static void drawMarvick(Context& context, const Tone& tone);
  static void drawNestrel(Context& context, const Tone& tone);
  static void drawQuendal(Context& context, const Tone& tone);
  static void drawRivolet(Context& context, const Tone& tone);
  static void drawSandrik(Context& context, const Tone& tone);
  static void drawTolvern(Context& context, const Tone& tone);
  static void drawUmbrast(Context& context, const Tone& tone);
  static void drawVarnel(Context& context, const Tone& tone);
  static void drawWendrim(Context& context, const Tone& tone);
  static void drawYarvik(Context& context, const Tone& tone);
  static void drawZelmond(Context& context, const Tone& tone);
  static void drawArventa(Context& context, const Tone& tone);
  static void drawBristane(Context& context, const Tone& tone);
  static void drawCalvrin(Context& context, const Tone& tone);
  static void drawDorvell(Context& context, const Tone& tone);
  static void drawEsquel(Context& context, const Tone& tone);
  static void drawFennick(Context& context, const Tone& tone);
  static void drawGarrant(Context& context, const Tone& tone);
  static void drawHelvint(Context& context, const Tone& tone);
  static void drawIrvalde(Context& context, const Tone& tone);
  static void drawJastrel(Context& context, const Tone& tone);
  static void drawKormath(Context& context, const Tone& tone);
  static void drawLindquel(Context& context, const Tone& tone);
  static void drawMorvast(Context& context, const Tone& tone);
  static void drawNerrick(Context& context, const Tone& tone);
  static void drawPallard(Context& context, const Tone& tone);
};

}  // namespace tarn
