/*
 * Reads the cropped picture size, sample aspect ratio and transfer characteristics straight from
 * H.264 and HEVC sequence parameter sets. Both parsers walk the fields in stream order with one
 * MediaBitReader, because the size and the VUI sit behind variable-length fields that must be
 * consumed exactly. The skipping helpers advance that same reader, so one misjudged bit would
 * corrupt what follows. A set outside the accepted profiles or limits yields nullopt instead of a
 * guess, as does one whose reader has failed by the final check.
 */
#include "Platform/Media/VideoSequenceFacts.h"

#include <algorithm>
#include <array>

#include "Platform/Media/MediaBitReader.h"

namespace platform {
namespace {

// Table E-1: the sample aspect ratios behind aspect_ratio_idc 1 to 16.
constexpr std::array<std::array<uint32_t, 2>, 17> kAspectRatios = {{{0, 0},
                                                                    {1, 1},
                                                                    {12, 11},
                                                                    {10, 11},
                                                                    {16, 11},
                                                                    {40, 33},
                                                                    {24, 11},
                                                                    {20, 11},
                                                                    {32, 11},
                                                                    {80, 33},
                                                                    {18, 11},
                                                                    {15, 11},
                                                                    {64, 33},
                                                                    {160, 99},
                                                                    {4, 3},
                                                                    {3, 2},
                                                                    {2, 1}}};

// The start of the VUI shared by both codecs: aspect ratio, overscan and the colour description.
void readVideoUsability(MediaBitReader& bits, VideoSequenceFacts& facts) {
  // Facts whose flags are off keep the values they had, so an absent VUI changes nothing.
  if (!bits.flag()) return;  // vui_parameters_present_flag
  if (bits.flag()) {         // aspect_ratio_info_present_flag
    const auto code = static_cast<uint32_t>(bits.bits(8));
    // 255 announces an explicit ratio in two 16-bit numbers. Other codes index the table, so 14
    // gives 4:3, and codes from 17 to 254 leave the facts alone.
    if (code == 255) {
      facts.sampleAspectNumerator = static_cast<uint32_t>(bits.bits(16));
      facts.sampleAspectDenominator = static_cast<uint32_t>(bits.bits(16));
    } else if (code < kAspectRatios.size()) {
      facts.sampleAspectNumerator = kAspectRatios[code][0];
      facts.sampleAspectDenominator = kAspectRatios[code][1];
    }
  }
  if (bits.flag()) bits.skip(1);  // overscan_info_present_flag, overscan_appropriate_flag
  if (bits.flag()) {              // video_signal_type_present_flag
    bits.skip(4);                 // video_format, video_full_range_flag
    if (bits.flag()) {            // colour_description_present_flag
      // The transfer characteristics sit between two other bytes, the colour primaries and the
      // matrix coefficients, which are stepped over.
      bits.skip(8);
      facts.transferCharacteristics = static_cast<uint32_t>(bits.bits(8));
      bits.skip(8);
    }
  }
}

// How many deltas are stored depends on their values, so the list has to be evaluated to be
// skipped. Once next becomes 0 no more are read: a first delta of -8 gives (8 - 8 + 256) % 256 =
// 0, and the list ends after one code.
void skipH264ScalingList(MediaBitReader& bits, int size) {
  int64_t last = 8;
  int64_t next = 8;
  for (int j = 0; j < size && !bits.failed(); ++j) {
    if (next != 0) next = (last + bits.signedGolomb() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

}  // namespace

std::optional<VideoSequenceFacts> VideoSequenceFacts::fromH264(std::string_view set) {
  MediaBitReader bits(set);
  // The type is the low five bits of the first byte: 0x67 & 0x1f is 7.
  if ((bits.bits(8) & 0x1f) != 7) return std::nullopt;  // nal_unit_type: a sequence parameter set
  const auto profile = static_cast<int>(bits.bits(8));
  // Profiles FFmpeg's decoder follows whole; others (multiview, scalable) are left to it.
  static constexpr std::array<int, 7> kProfiles = {66, 77, 88, 100, 110, 122, 244};
  if (std::find(kProfiles.begin(), kProfiles.end(), profile) == kProfiles.end()) return std::nullopt;
  bits.skip(16);  // constraint flags, level_idc
  // Reads the set's own id, which may be at most 31; a larger value means the data is not a valid
  // set.
  if (bits.unsignedGolomb() > 31) return std::nullopt;
  // Profiles 66, 77 and 88 carry no chroma fields and imply 4:2:0, which is format 1. The test for
  // 100 and above is enough because the list has already refused other profiles.
  uint64_t chromaFormat = 1;
  bool separateColourPlanes = false;
  if (profile >= 100) {
    chromaFormat = bits.unsignedGolomb();
    if (chromaFormat > 3) return std::nullopt;
    if (chromaFormat == 3) separateColourPlanes = bits.flag();
    bits.unsignedGolomb();  // bit_depth_luma_minus8
    bits.unsignedGolomb();  // bit_depth_chroma_minus8
    bits.skip(1);           // qpprime_y_zero_transform_bypass_flag
    if (bits.flag()) {      // seq_scaling_matrix_present_flag
      // There are six 4x4 lists followed by two 8x8 ones, or six 8x8 ones for 4:4:4. That is why
      // the first six take 16 coefficients and the rest 64.
      const int lists = chromaFormat != 3 ? 8 : 12;
      for (int i = 0; i < lists; ++i) {
        if (bits.flag()) skipH264ScalingList(bits, i < 6 ? 16 : 64);
      }
    }
  }
  bits.unsignedGolomb();  // log2_max_frame_num_minus4
  // The picture order count type decides which fields follow. Type 2 has none, and an unknown type
  // makes the rest unreadable.
  const uint64_t orderType = bits.unsignedGolomb();
  if (orderType == 0) {
    bits.unsignedGolomb();
  } else if (orderType == 1) {
    bits.skip(1);
    bits.signedGolomb();
    bits.signedGolomb();
    const uint64_t cycle = bits.unsignedGolomb();
    // Bounds the loop below, whose length comes from the stream.
    if (cycle > 255) return std::nullopt;
    for (uint64_t i = 0; i < cycle; ++i) bits.signedGolomb();
  } else if (orderType != 2) {
    return std::nullopt;
  }
  bits.unsignedGolomb();  // max_num_ref_frames
  bits.skip(1);           // gaps_in_frame_num_value_allowed_flag
  const uint64_t widthInMacroblocks = bits.unsignedGolomb() + 1;
  // Counts rows of macroblocks in a frame, or in a single field when the next flag is off; the
  // height is doubled for that case further down.
  const uint64_t heightInMapUnits = bits.unsignedGolomb() + 1;
  const bool frameMacroblocksOnly = bits.flag();
  if (!frameMacroblocksOnly) bits.skip(1);
  bits.skip(1);  // direct_8x8_inference_flag
  uint64_t crop[4] = {0, 0, 0, 0};
  if (bits.flag()) {
    for (uint64_t& side : crop) side = bits.unsignedGolomb();
  }
  VideoSequenceFacts facts;
  readVideoUsability(bits, facts);
  // Checked after all reads and before any arithmetic on the dimensions. The limit of 1024 units
  // allows a coded width of 16384.
  if (bits.failed() || widthInMacroblocks > 1024 || heightInMapUnits > 1024) return std::nullopt;

  // Crop offsets count chroma samples, so they are scaled to luma. 4:2:0 halves both directions,
  // 4:2:2 just the width, and monochrome or separately coded planes neither.
  const bool monochromeLike = chromaFormat == 0 || separateColourPlanes;
  const uint64_t subWidth = monochromeLike || chromaFormat == 3 ? 1 : 2;
  const uint64_t subHeight = monochromeLike || chromaFormat != 1 ? 1 : 2;
  const uint64_t cropUnitX = monochromeLike ? 1 : subWidth;
  const uint64_t cropUnitY = (monochromeLike ? 1 : subHeight) * (frameMacroblocksOnly ? 1 : 2);
  const uint64_t codedWidth = widthInMacroblocks * 16;
  // For progressive 1080p, 68 units give 1088 lines and a bottom crop of 4 removes 4 * 2 = 8,
  // leaving 1080. With field coding, 34 units give the same 1088 and a crop of 2 removes 2 * 4.
  const uint64_t codedHeight = heightInMapUnits * 16 * (frameMacroblocksOnly ? 1 : 2);
  const uint64_t cropX = (crop[0] + crop[1]) * cropUnitX;
  const uint64_t cropY = (crop[2] + crop[3]) * cropUnitY;
  // The decoder ignores a window that leaves nothing; so does this reader, by not being sure.
  if (cropX >= codedWidth || cropY >= codedHeight) return std::nullopt;
  facts.width = static_cast<int64_t>(codedWidth - cropX);
  facts.height = static_cast<int64_t>(codedHeight - cropY);
  return facts;
}

namespace {

// The presence flags of all sub-layers come first and the data they announce afterwards, so they
// are remembered in arrays between the two loops.
void skipProfileTierLevel(MediaBitReader& bits, int maxSubLayersMinus1) {
  bits.skip(96);  // general profile, tier, flags and level
  bool profilePresent[8] = {};
  bool levelPresent[8] = {};
  for (int i = 0; i < maxSubLayersMinus1; ++i) {
    profilePresent[i] = bits.flag();
    levelPresent[i] = bits.flag();
  }
  if (maxSubLayersMinus1 > 0) {
    // With any sub-layers present, the flag pairs are padded to eight. For a value of 2, two pairs
    // are read and six skipped, 16 bits in all.
    for (int i = maxSubLayersMinus1; i < 8; ++i) bits.skip(2);
  }
  for (int i = 0; i < maxSubLayersMinus1; ++i) {
    if (profilePresent[i]) bits.skip(88);
    if (levelPresent[i]) bits.skip(8);
  }
}

void skipHEVCScalingListData(MediaBitReader& bits) {
  for (int sizeId = 0; sizeId < 4; ++sizeId) {
    // The largest size has just two matrices, numbered 0 and 3, hence the step of 3; the smaller
    // sizes have six.
    for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
      if (!bits.flag()) {
        bits.unsignedGolomb();  // scaling_list_pred_matrix_id_delta
        continue;
      }
      // Gives 16 for the 4x4 size and 64 for the others, as larger matrices are stored as an 8x8
      // grid. Those from 16x16 up also carry a separate DC value, read first.
      const int coefficients = std::min(64, 1 << (4 + (sizeId << 1)));
      if (sizeId > 1) bits.signedGolomb();
      for (int i = 0; i < coefficients && !bits.failed(); ++i) bits.signedGolomb();
    }
  }
}

}  // namespace

std::optional<VideoSequenceFacts> VideoSequenceFacts::fromHEVC(std::string_view set) {
  MediaBitReader bits(set);
  // The header is two bytes with the type in bits 9 to 14: 0x4201 >> 9 is 33.
  if (((bits.bits(16) >> 9) & 0x3f) != 33) return std::nullopt;  // nal_unit_type SPS_NUT
  bits.skip(4);                                                  // sps_video_parameter_set_id
  const int maxSubLayersMinus1 = static_cast<int>(bits.bits(3));
  if (maxSubLayersMinus1 > 6) return std::nullopt;
  bits.skip(1);
  {
    // Main and Main 10 only: what every decoder follows.
    MediaBitReader peek(set);
    // A second reader looks ahead, leaving bits at the start of the block that
    // skipProfileTierLevel skips whole. The 16 header bits, 8 bits of ids and flags, and 3 bits of
    // profile space and tier lead to the profile number.
    peek.skip(16 + 8 + 3);
    const auto profile = static_cast<int>(peek.bits(5));
    if (profile != 1 && profile != 2) return std::nullopt;
  }
  skipProfileTierLevel(bits, maxSubLayersMinus1);
  if (bits.unsignedGolomb() > 15) return std::nullopt;
  const uint64_t chromaFormat = bits.unsignedGolomb();
  // Accepting 4:2:0 alone means no separate-planes flag follows, and it fixes the crop unit at 2
  // in both directions.
  if (chromaFormat != 1) return std::nullopt;
  const uint64_t width = bits.unsignedGolomb();
  const uint64_t height = bits.unsignedGolomb();
  uint64_t window[4] = {0, 0, 0, 0};
  if (bits.flag()) {
    for (uint64_t& side : window) side = bits.unsignedGolomb();
  }
  if (bits.unsignedGolomb() > 2 || bits.unsignedGolomb() > 2) return std::nullopt;  // bit depths up to 10
  // Kept because it is also the width of each long-term picture entry further down.
  const uint64_t log2MaxOrderLsb = bits.unsignedGolomb() + 4;
  if (log2MaxOrderLsb > 16) return std::nullopt;
  const bool orderingForAll = bits.flag();
  // Each sub-layer has three values, or only the highest is stored when the flag is off. With
  // maxSubLayersMinus1 at 2 that is three groups or one.
  for (int i = orderingForAll ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
    bits.unsignedGolomb();
    bits.unsignedGolomb();
    bits.unsignedGolomb();
  }
  for (int i = 0; i < 6; ++i) bits.unsignedGolomb();  // block sizes and transform depths
  // The second flag exists in the stream only when the first is set, which the short-circuit
  // respects.
  if (bits.flag() && bits.flag()) skipHEVCScalingListData(bits);
  bits.skip(2);        // amp_enabled_flag, sample_adaptive_offset_enabled_flag
  if (bits.flag()) {   // pcm_enabled_flag
    bits.skip(8);
    bits.unsignedGolomb();
    bits.unsignedGolomb();
    bits.skip(1);
  }
  const uint64_t sets = bits.unsignedGolomb();
  if (sets > 64) return std::nullopt;
  // Holds the number of pictures in each set, because a predicted set is sized by the one before
  // it.
  uint64_t deltaCounts[65] = {};
  for (uint64_t index = 0; index < sets && !bits.failed(); ++index) {
    // The first set has nothing to be predicted from and stores no flag, so none may be read for
    // it.
    const bool predicted = index != 0 && bits.flag();
    if (predicted) {
      bits.skip(1);           // delta_rps_sign
      bits.unsignedGolomb();  // abs_delta_rps_minus1
      const uint64_t reference = deltaCounts[index - 1];
      uint64_t count = 0;
      // Runs one past the reference count, since the reference set itself contributes an entry.
      // The second flag is stored only when the first is 0, and an entry is dropped when both are
      // 0. A reference of 4 reads five entries; if one is dropped, the new count is 4.
      for (uint64_t j = 0; j <= reference && !bits.failed(); ++j) {
        const bool used = bits.flag();
        const bool useDelta = used ? true : bits.flag();
        if (used || useDelta) ++count;
      }
      deltaCounts[index] = count;
    } else {
      const uint64_t negative = bits.unsignedGolomb();
      const uint64_t positive = bits.unsignedGolomb();
      // Limits the loop below and keeps the stored count at 32 or less.
      if (negative > 16 || positive > 16) return std::nullopt;
      for (uint64_t j = 0; j < negative + positive; ++j) {
        bits.unsignedGolomb();
        bits.skip(1);
      }
      deltaCounts[index] = negative + positive;
    }
  }
  if (bits.flag()) {  // long_term_ref_pics_present_flag
    const uint64_t longTerm = bits.unsignedGolomb();
    if (longTerm > 32) return std::nullopt;
    // An entry is a picture order value of log2MaxOrderLsb bits plus one flag, so 9 bits when that
    // width is 8.
    for (uint64_t i = 0; i < longTerm; ++i) bits.skip(static_cast<int>(log2MaxOrderLsb) + 1);
  }
  bits.skip(2);  // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
  VideoSequenceFacts facts;
  readVideoUsability(bits, facts);
  // The single check that covers the unchecked reads above, before any of their values reach the
  // result.
  if (bits.failed() || width == 0 || height == 0 || width > 16888 || height > 16888) return std::nullopt;
  // The offsets are left, right, top and bottom in chroma samples. A height of 1088 with a bottom
  // offset of 4 loses 8 lines and gives 1080. A window that would leave nothing is refused, which
  // also keeps the subtraction from wrapping.
  const uint64_t cropX = 2 * (window[0] + window[1]);
  const uint64_t cropY = 2 * (window[2] + window[3]);
  if (cropX >= width || cropY >= height) return std::nullopt;
  facts.width = static_cast<int64_t>(width - cropX);
  facts.height = static_cast<int64_t>(height - cropY);
  return facts;
}

}  // namespace platform
