// Arbitrary bytes through the settings decoder. Whatever decodes must lie within every range, and must
// survive encoding and decoding again unchanged, as the library store relies on to skip unchanged saves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "StrevioCore/Models/StrevioSettings.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = platform::JsonReader::parse(text);
  if (!value) return 0;
  std::optional<strevio::StrevioSettings> decoded;
  try {
    decoded = strevio::StrevioSettings::fromJson(*value);
  } catch (const platform::JsonDecodingError&) {
    return 0;
  }
  const strevio::StrevioSettings& settings = *decoded;
  check(strevio::StrevioSettings::playbackRateRange.contains(settings.playbackRate));
  check(strevio::StrevioSettings::volumeRange.contains(settings.volume));
  check(strevio::StrevioSettings::windowOpacityRange.contains(settings.windowOpacity));
  check(settings.equalizer.bandsDB.size() == strevio::AudioEqualizerConfig::bandCount);
  for (const double gain : settings.equalizer.bandsDB)
    check(strevio::AudioEqualizerConfig::bandGainRange.contains(gain));
  check(settings.equalizer == settings.equalizer.clamped());
  check(settings.adjustments == settings.adjustments.clamped());
  check(settings.subtitleStyle == settings.subtitleStyle.clamped());
  (void)settings.equalizer.isBypassed();

  // Every sanitised number is finite, so writing cannot fail.
  const std::string written = platform::JsonWriter::write(settings.toJson(), platform::JsonStyle::pretty);
  const auto reread = platform::JsonReader::parse(written);
  check(reread.has_value());
  check(strevio::StrevioSettings::fromJson(*reread) == settings);
  return 0;
}
