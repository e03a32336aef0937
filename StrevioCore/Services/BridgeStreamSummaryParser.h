#pragma once
// Reads ffprobe's JSON stream list (-show_entries stream=codec_type,codec_name,width,height,r_frame_rate,
// color_transfer -of json) into the bridge's stream summary: the first video and the first audio stream.
// Never throws: text that is not such a list gives nullopt, members of the wrong type count as missing.
#include <optional>
#include <string_view>

#include "StrevioCore/Models/BridgeMediaProbe.h"

namespace strevio::BridgeStreamSummaryParser {

// nullopt unless the text is a JSON object whose "streams" member is a list of objects. A list without a
// video or audio stream gives a summary with neither.
std::optional<BridgeMediaProbe> parse(std::string_view json);

// "30000/1001" gives about 29.97; anything but two decimal numbers around a "/" (empty pieces dropped)
// with a denominator above 0, and any result that is negative or not finite, gives 0.
double frameRate(std::string_view rational);

}  // namespace strevio::BridgeStreamSummaryParser
