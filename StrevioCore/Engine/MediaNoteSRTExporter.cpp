/*
 * Renders media notes as SubRip text by building their cues first and handing those to the
 * subtitle writer.
 */
#include "StrevioCore/Engine/MediaNoteSRTExporter.h"

#include "StrevioCore/Engine/SubtitleParser.h"

namespace strevio::MediaNoteExporter {

std::optional<std::string> exportSRT(const std::vector<MediaNote>& notes, double defaultDuration,
                                     std::optional<double> mediaDuration) {
  const std::vector<SubtitleCue> cues = buildSubtitleCues(notes, defaultDuration, mediaDuration);
  // Lets the caller tell "nothing to export" from an exported text.
  if (cues.empty()) return std::nullopt;
  return SubtitleParser::exportSRT(cues);
}

}  // namespace strevio::MediaNoteExporter
