#pragma once
// The glass decoration of a text field: 12.5-point system text in textPrimary, padded across and down as
// given, on surface2 in a continuous rounded rectangle of the radius with a subtle border inside its edge.
#include "Platform/UI/View.h"

namespace tarn {

platform::ui::View tarnGlassInputField(const platform::ui::View& field, double cornerRadius, double horizontalPadding,
                                       double verticalPadding);

}  // namespace tarn
