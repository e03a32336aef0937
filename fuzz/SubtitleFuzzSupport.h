#pragma once
// Checks shared by the subtitle reader fuzzers: whatever a reader returns must be a normalised cue list,
// and the writers and tools must accept it.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "StrevioCore/Engine/SubtitleParser.h"
#include "StrevioCore/Engine/SubtitleToolsAndMediaProbeEngine.h"

namespace strevio::fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline void checkNormalised(const std::vector<SubtitleCue>& cues) {
  for (std::size_t i = 0; i < cues.size(); ++i) {
    const SubtitleCue& cue = cues[i];
    require(cue.index == static_cast<int64_t>(i) + 1);
    require(std::isfinite(cue.startTime) && cue.startTime >= 0);
    require(std::isfinite(cue.endTime) && cue.endTime >= cue.startTime);
    require(!cue.text.empty());
    if (i > 0) require(cues[i - 1].startTime <= cue.startTime);
  }
}

inline void exercise(const std::vector<SubtitleCue>& cues) {
  checkNormalised(cues);
  const auto retimed = SubtitleToolsAndMediaProbeEngine::retime(cues, -1.25, 25, 23.976);
  require(retimed.size() == cues.size());
  for (std::size_t i = 0; i < retimed.size(); ++i) {
    const SubtitleCue& cue = retimed[i];
    require(std::isfinite(cue.startTime) && cue.startTime >= 0 && cue.endTime >= cue.startTime);
    require(cue.id() == cues[i].id() && cue.text == cues[i].text);
    // At least 0.1 s, up to the rounding of large times; times that overflow in scaling collapse to 0.
    if (cues[i].endTime < 1e300) require(cue.endTime - cue.startTime >= 0.1 * (1 - 1e-9) - 1e-15 * cue.startTime);
  }
  const auto stripped = SubtitleToolsAndMediaProbeEngine::stripSDHTags(cues);
  require(stripped.size() <= cues.size());
  const std::string srt = SubtitleParser::exportSRT(retimed);
  const std::string vtt = SubtitleToolsAndMediaProbeEngine::exportWebVTT(stripped);
  require(srt.empty() == cues.empty());
  require(vtt.starts_with("WEBVTT\n"));
  // What the writers wrote reads again as normalised cues.
  checkNormalised(SubtitleParser::parseSRT(srt));
  checkNormalised(SubtitleParser::parseWebVTT(vtt));
  if (!cues.empty()) SubtitleParser::activeCue(cues.back().startTime, cues, 0);
}

}  // namespace strevio::fuzz
