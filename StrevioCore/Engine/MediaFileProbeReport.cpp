/*
 * Turns a media report into a JSON object and back, using the same key names in both directions.
 * Fields that hold a plain value are written unconditionally and demanded on reading, while the
 * optional ones travel only when present. A field added to one direction needs its counterpart in
 * the other, or a round trip no longer gives an equal report.
 */
#include "StrevioCore/Engine/MediaFileProbeReport.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json MediaFileProbeReport::toJson() const {
  nlohmann::json value = {
      {"path", path},
      {"fileName", fileName},
      {"fileSizeBytes", fileSizeBytes},
      {"durationSeconds", durationSeconds},
      {"isHDR", isHDR},
      {"videoTrackCount", videoTrackCount},
      {"audioTrackCount", audioTrackCount},
      {"subtitleTrackCount", subtitleTrackCount},
  };
  // An absent value gets no key at all rather than a null, so the report of a file without a video
  // track has no "width" or "height".
  if (width) value["width"] = *width;
  if (height) value["height"] = *height;
  if (nominalFrameRate) value["nominalFrameRate"] = *nominalFrameRate;
  if (videoCodecFourCC) value["videoCodecFourCC"] = *videoCodecFourCC;
  if (audioSampleRateHz) value["audioSampleRateHz"] = *audioSampleRateHz;
  if (audioChannelCount) value["audioChannelCount"] = *audioChannelCount;
  if (estimatedBitrateKbps) value["estimatedBitrateKbps"] = *estimatedBitrateKbps;
  return value;
}

// The path argument goes to the reader as the place of this value in the JSON; the media file's
// own path comes from the "path" key.
MediaFileProbeReport MediaFileProbeReport::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  MediaFileProbeReport report;
  report.path = reader.requiredString("path");
  report.fileName = reader.requiredString("fileName");
  report.fileSizeBytes = reader.requiredInt("fileSizeBytes");
  report.durationSeconds = reader.requiredDouble("durationSeconds");
  report.width = reader.optionalInt("width");
  report.height = reader.optionalInt("height");
  report.nominalFrameRate = reader.optionalDouble("nominalFrameRate");
  report.videoCodecFourCC = reader.optionalString("videoCodecFourCC");
  report.isHDR = reader.requiredBool("isHDR");
  report.videoTrackCount = reader.requiredInt("videoTrackCount");
  report.audioTrackCount = reader.requiredInt("audioTrackCount");
  report.subtitleTrackCount = reader.requiredInt("subtitleTrackCount");
  report.audioSampleRateHz = reader.optionalDouble("audioSampleRateHz");
  report.audioChannelCount = reader.optionalInt("audioChannelCount");
  report.estimatedBitrateKbps = reader.optionalDouble("estimatedBitrateKbps");
  return report;
}

}  // namespace strevio
