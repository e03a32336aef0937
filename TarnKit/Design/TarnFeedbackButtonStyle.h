#pragma once
// The two looks of the feedback button: a compact icon chip and a labelled pill.
namespace tarn {

enum class TarnFeedbackButtonStyle { compactIcon, labeledPill };

}  // namespace tarn
