#pragma once
// What the local inspection measured about one media file, and its verdict.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/DetectedMediaContainer.h"
#include "StrevioCore/Engine/MP4StructureProbe.h"
#include "StrevioCore/Engine/PartialMediaPlaybackPlan.h"

namespace strevio {

struct PartialMediaPreflightReport {
  // The URL given to the inspection, unchanged.
  platform::Url url;
  // The file's status could be read.
  bool fileExists = false;
  int64_t logicalSizeBytes = 0;
  // Allocated 512-byte blocks × 512.
  int64_t allocatedSizeBytes = 0;
  // At least 262,144 bytes long with less than 96 % of it allocated.
  bool isSparseAllocated = false;
  // Allocated ÷ logical within 0 … 0.99; present for a sparse file, and 0 for an empty one.
  std::optional<double> estimatedDownloadedFraction{};
  bool isIncompleteExtension = false;
  std::optional<std::string> wrapperExtension{};
  std::optional<std::string> underlyingExtension{};
  // A download manager's control file (".aria2", ".part", ".!qB") sits beside the file.
  bool hasCompanionControlFile = false;
  // Modified less than 20 seconds before or after the inspection's time; reported only.
  bool isRecentlyModified = false;
  DetectedMediaContainer detectedContainer = DetectedMediaContainer::unknown;
  // Present only for a sniffed mp4 or mov.
  std::optional<MP4StructureProbe> mp4Structure{};
  bool isLikelyIncompleteOrGrowing = false;
  PartialMediaPlaybackPlan recommendedPlan = PartialMediaPlaybackPlan::nativeDirect();

  // The sniffed container's label; for an empty or unrecognised head the underlying extension, else the
  // URL's extension, in upper case, else "MEDIA".
  std::string effectiveContainerLabel() const;

  // Members named after the fields; absent optionals left out.
  nlohmann::json toJson() const;
  // Strict: every non-optional key required. Throws platform::JsonDecodingError.
  static PartialMediaPreflightReport fromJson(const nlohmann::json& value, const std::string& path = "");

  friend bool operator==(const PartialMediaPreflightReport&, const PartialMediaPreflightReport&) = default;
};

}  // namespace strevio
