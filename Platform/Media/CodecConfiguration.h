#pragma once
// Codec configuration records that both media header readers take apart: the first sequence parameter set of
// an avcC or hvcC record, a plain AAC LC AudioSpecificConfig, and a transfer characteristic as the media
// module names it. Each answers nothing where the module could report something else.
#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Media/MediaAsset.h"

namespace platform::CodecConfiguration {

// The first sequence parameter set of an avcC (H.264) or hvcC (HEVC) record.
std::optional<std::string_view> firstSequenceParameterSet(std::string_view record, bool hevc);

// The rate and channels of an AAC LC configuration at 32 kHz or more with a standard channel layout; nothing for
// other object types, SBR or parametric stereo signalled or possible, or anything after the configuration.
std::optional<MediaAudioFormat> plainAACFormat(std::string_view audioSpecificConfig);

// The rate and channels of a FLAC STREAMINFO block's body; nothing for a short one or a rate of 0.
std::optional<MediaAudioFormat> flacStreamInfoFormat(std::string_view streamInfo);

// Sets the track's transfer function and HDR flag from a transfer characteristic code; unspecified and reserved
// codes leave them alone. False for a code the module would not name.
bool applyTransfer(MediaTrack& track, std::optional<uint32_t> transferCharacteristics);

}  // namespace platform::CodecConfiguration
