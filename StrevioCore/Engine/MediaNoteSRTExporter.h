#pragma once
// The SRT rendering of media notes. It belongs with the other note exports (StrevioCore/Models/
// MediaNoteExporter.h) but needs the subtitle writer, so it lives beside it in the engine.
#include <optional>
#include <string>
#include <vector>

#include "StrevioCore/Models/MediaNote.h"
#include "StrevioCore/Models/MediaNoteExporter.h"

namespace strevio::MediaNoteExporter {

// The cues of buildSubtitleCues() as SubRip text; absent when there is no cue.
std::optional<std::string> exportSRT(const std::vector<MediaNote>& notes, double defaultDuration,
                                     std::optional<double> mediaDuration);

}  // namespace strevio::MediaNoteExporter
