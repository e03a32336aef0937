/*
 * Reads stream properties out of codec setup records without decoding any media. The parsers check
 * lengths as they go and return nullopt for a record that is too short or that does not settle the
 * answer; applyTransfer records a transfer code on a track.
 */
#include "Platform/Media/CodecConfiguration.h"

#include <array>
#include <string>

#include "Platform/Media/MediaTransferNames.h"

namespace platform::CodecConfiguration {

// The result is a view into record, without its length prefix, and is valid only as long as the
// record's bytes are.
std::optional<std::string_view> firstSequenceParameterSet(std::string_view record, bool hevc) {
  const auto byte = [&](std::size_t at) -> std::optional<uint32_t> {
    if (at >= record.size()) return std::nullopt;
    return static_cast<unsigned char>(record[at]);
  };
  const auto u16 = [&](std::size_t at) -> std::optional<uint32_t> {
    const auto high = byte(at), low = byte(at + 1);
    if (!high || !low) return std::nullopt;
    return (*high << 8) | *low;
  };
  const auto slice = [&](std::size_t at, std::size_t count) -> std::optional<std::string_view> {
    if (at + count > record.size()) return std::nullopt;
    return record.substr(at, count);
  };
  if (byte(0) != 1u) return std::nullopt;
  if (!hevc) {
    const auto sets = byte(5);
    const auto length = u16(6);
    // The low five bits hold the number of sets. With at least one, the first has its two-byte
    // length at 6 and its data at 8.
    if (!sets || (*sets & 0x1f) == 0 || !length) return std::nullopt;
    return slice(8, *length);
  }
  const auto arrays = byte(22);
  if (!arrays) return std::nullopt;
  std::size_t at = 23;
  for (uint32_t i = 0; i < *arrays; ++i) {
    const auto type = byte(at);
    const auto units = u16(at + 1);
    if (!type || !units) return std::nullopt;
    at += 3;
    for (uint32_t j = 0; j < *units; ++j) {
      const auto length = u16(at);
      if (!length) return std::nullopt;
      // The low six bits are the unit type, and 33 is HEVC's sequence parameter set. Other units
      // are stepped over by their two length bytes plus their data; a length leading past the end
      // makes the next read fail.
      if ((*type & 0x3f) == 33) return slice(at + 2, *length);
      at += 2 + *length;
    }
  }
  return std::nullopt;
}

// Accepts only a configuration that is certain to be plain AAC-LC. The bytes 12 10 (hex) read as
// type 2, frequency index 4, channel configuration 2 and three zero flags: 44100 Hz, two channels.
std::optional<MediaAudioFormat> plainAACFormat(std::string_view specific) {
  uint64_t position = 0;
  bool ended = false;
  const auto take = [&](int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i, ++position) {
      // Running out of bits sets ended and leaves position in place, so position never exceeds the
      // bit count and the subtractions below cannot wrap.
      if (position / 8 >= specific.size()) {
        ended = true;
        return uint64_t{0};
      }
      value = (value << 1) | ((static_cast<unsigned char>(specific[position / 8]) >> (7 - position % 8)) & 1u);
    }
    return value;
  };
  // Object type (5), frequency index (4), channel configuration (4), then for AAC the frame length, core coder
  // and extension flags (3); a backward-compatible tail may say explicitly that there is no SBR.
  const uint64_t objectType = take(5);
  const uint64_t frequencyIndex = take(4);
  const uint64_t channelConfiguration = take(4);
  if (objectType != 2 || take(3) != 0 || ended) return std::nullopt;
  // 17 is the length of the tail, 11 + 5 + 1 bits. Fewer bits left over can only be padding, which
  // the loop below requires to be zero.
  if (specific.size() * 8 - position >= 17) {
    if (take(11) != 0x2b7 || take(5) != 5 || take(1) != 0) return std::nullopt;
  }
  while (position < specific.size() * 8) {
    if (take(1) != 0) return std::nullopt;
  }
  static constexpr std::array<uint32_t, 13> kRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                      22050, 16000, 12000, 11025, 8000,  7350};
  static constexpr std::array<uint32_t, 8> kChannelCounts = {0, 1, 2, 3, 4, 5, 6, 8};
  // Below 32 kHz a stream may carry SBR that only decoding finds.
  if (frequencyIndex >= kRates.size() || kRates[frequencyIndex] < 32000) return std::nullopt;
  // Configuration 0 means the layout is described elsewhere, so no count can be given; 7 stands
  // for eight channels.
  if (channelConfiguration == 0 || channelConfiguration >= kChannelCounts.size()) return std::nullopt;
  return MediaAudioFormat{static_cast<double>(kRates[frequencyIndex]), kChannelCounts[channelConfiguration]};
}

std::optional<MediaAudioFormat> flacStreamInfoFormat(std::string_view streamInfo) {
  // Block sizes (2 + 2), frame sizes (3 + 3), then rate (20 bits), channels - 1 (3), bits - 1 (5), samples (36).
  if (streamInfo.size() < 34) return std::nullopt;
  uint64_t packed = 0;
  // Bytes 10 to 17 hold exactly the 64 bits from rate to sample count, so the rate is the top 20
  // bits and the channels the next 3. Bytes starting 0A C4 42 (hex) give 44100 Hz and 1 + 1 = 2
  // channels.
  for (std::size_t i = 10; i < 18; ++i) packed = (packed << 8) | static_cast<unsigned char>(streamInfo[i]);
  const auto rate = static_cast<uint32_t>(packed >> 44);
  const auto channels = static_cast<uint32_t>((packed >> 41) & 0x07) + 1;
  if (rate == 0) return std::nullopt;
  return MediaAudioFormat{static_cast<double>(rate), channels};
}

// False means a code that has no name and is not one of the accepted nameless ones; the track is
// then left untouched, as it is when no code is given.
bool applyTransfer(MediaTrack& track, std::optional<uint32_t> transfer) {
  if (!transfer) return true;
  const auto name = MediaTransferNames::nameOf(*transfer);
  if (!name) return *transfer == 0 || *transfer == 2 || *transfer == 3;  // reserved or unspecified: none
  track.transferFunction = std::string(*name);
  // The flag is only ever raised here, so a track already marked stays marked whatever its code.
  if (*transfer == 16 || *transfer == 18) track.containsHDRVideo = true;
  return true;
}

}  // namespace platform::CodecConfiguration
