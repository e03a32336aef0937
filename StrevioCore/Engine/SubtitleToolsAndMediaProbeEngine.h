#pragma once
// The subtitle tools: retiming, hearing-impaired tag stripping and the WebVTT writer. Pure functions
// over cue lists that never fail and keep every cue's id. (The asynchronous media probe of the same
// namespace lives in MediaFileProbe.h.)
#include <optional>
#include <string>
#include <vector>

#include "StrevioCore/Models/SubtitleCue.h"

namespace strevio::SubtitleToolsAndMediaProbeEngine {

// One cue per input cue, in the input order, numbered from 1: times scaled by sourceFPS / targetFPS
// (when both are given and above 0), then shifted by the offset; starts below 0 become 0 and every cue
// lasts at least 0.1 s.
std::vector<SubtitleCue> retime(const std::vector<SubtitleCue>& cues, double offsetSeconds,
                                std::optional<double> sourceFPS, std::optional<double> targetFPS);
// The same, reusing the given cues' storage (no text is copied).
std::vector<SubtitleCue> retime(std::vector<SubtitleCue>&& cues, double offsetSeconds, std::optional<double> sourceFPS,
                                std::optional<double> targetFPS);

// Removes music-note spans, bracketed and parenthesised passages and upper-case speaker labels; drops
// lines left empty or holding only "-", drops cues left empty, and renumbers the rest from 1.
std::vector<SubtitleCue> stripSDHTags(const std::vector<SubtitleCue>& cues);

// "WEBVTT", then one block per cue in track order; no numbers, settings or styles. Cue text is plain
// text, so "&", "<" and ">" are written as "&amp;", "&lt;" and "&gt;" (the reader turns them back).
std::string exportWebVTT(const std::vector<SubtitleCue>& cues);
// "01:02:03.450"; non-finite or negative times write as 0; hours are not limited to two digits.
std::string formatVTTTimestamp(double seconds);

}  // namespace strevio::SubtitleToolsAndMediaProbeEngine
