/*
 * Picks a display name for an inspected file's container and carries the whole inspection result
 * to and from JSON. Both directions spell out the same key names, so a key changed in toJson must
 * change in fromJson too. Nested values convert themselves, and on reading each one gets its own
 * key path, so that an error can point at the place in the document.
 */
#include "StrevioCore/Engine/PartialMediaPreflightReport.h"

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

namespace strevio {

std::string PartialMediaPreflightReport::effectiveContainerLabel() const {
  // These two outcomes name no format, so their own labels would tell the user nothing about the
  // file.
  if (detectedContainer != DetectedMediaContainer::zeroFilledHead &&
      detectedContainer != DetectedMediaContainer::unknown) {
    return std::string(detectedContainer.displayLabel());
  }
  // Tried before the URL's own extension because a wrapped download ends in the wrapper:
  // film.mkv.part has the underlying extension "mkv" and gives "MKV", not "PART".
  if (underlyingExtension && !underlyingExtension->empty()) {
    return platform::UnicodeText::uppercased(*underlyingExtension);
  }
  const std::string extension = url.pathExtension();
  if (!extension.empty()) return platform::UnicodeText::uppercased(extension);
  return "MEDIA";
}

nlohmann::json PartialMediaPreflightReport::toJson() const {
  nlohmann::json out{
      {"url", url.absoluteString()},
      {"fileExists", fileExists},
      {"logicalSizeBytes", logicalSizeBytes},
      {"allocatedSizeBytes", allocatedSizeBytes},
      {"isSparseAllocated", isSparseAllocated},
      {"isIncompleteExtension", isIncompleteExtension},
      {"hasCompanionControlFile", hasCompanionControlFile},
      {"isRecentlyModified", isRecentlyModified},
      {"detectedContainer", detectedContainer.toJson()},
      {"isLikelyIncompleteOrGrowing", isLikelyIncompleteOrGrowing},
      {"recommendedPlan", recommendedPlan.toJson()},
  };
  // The test is for presence, not value: a fraction of 0, as an empty file has, is still written.
  if (estimatedDownloadedFraction) out["estimatedDownloadedFraction"] = *estimatedDownloadedFraction;
  if (wrapperExtension) out["wrapperExtension"] = *wrapperExtension;
  if (underlyingExtension) out["underlyingExtension"] = *underlyingExtension;
  if (mp4Structure) out["mp4Structure"] = mp4Structure->toJson();
  return out;
}

PartialMediaPreflightReport PartialMediaPreflightReport::fromJson(const nlohmann::json& value,
                                                                  const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  const std::string urlText = reader.requiredString("url");
  std::optional<platform::Url> url = platform::Url::parse(urlText);
  // Relies on fail throwing, since url is dereferenced below without another check.
  if (!url) reader.fail("url", "'" + urlText + "' is not a URL");

  // The explicit return type hands back a reference into the document; a plain lambda would copy
  // the nested object.
  auto requiredMember = [&reader](std::string_view key) -> const nlohmann::json& {
    const nlohmann::json* member = reader.raw(key);
    if (!member) reader.fail(key, "is required");
    return *member;
  };

  PartialMediaPreflightReport report{.url = *url};
  // Measurements, flags and plan are taken as stored; nothing is worked out again from the sizes.
  report.fileExists = reader.requiredBool("fileExists");
  report.logicalSizeBytes = reader.requiredInt("logicalSizeBytes");
  report.allocatedSizeBytes = reader.requiredInt("allocatedSizeBytes");
  report.isSparseAllocated = reader.requiredBool("isSparseAllocated");
  report.estimatedDownloadedFraction = reader.optionalDouble("estimatedDownloadedFraction");
  report.isIncompleteExtension = reader.requiredBool("isIncompleteExtension");
  report.wrapperExtension = reader.optionalString("wrapperExtension");
  report.underlyingExtension = reader.optionalString("underlyingExtension");
  report.hasCompanionControlFile = reader.requiredBool("hasCompanionControlFile");
  report.isRecentlyModified = reader.requiredBool("isRecentlyModified");
  report.detectedContainer =
      DetectedMediaContainer::fromJson(requiredMember("detectedContainer"), reader.keyPath("detectedContainer"));
  if (const nlohmann::json* probe = reader.raw("mp4Structure")) {
    report.mp4Structure = MP4StructureProbe::fromJson(*probe, reader.keyPath("mp4Structure"));
  }
  report.isLikelyIncompleteOrGrowing = reader.requiredBool("isLikelyIncompleteOrGrowing");
  report.recommendedPlan =
      PartialMediaPlaybackPlan::fromJson(requiredMember("recommendedPlan"), reader.keyPath("recommendedPlan"));
  return report;
}

}  // namespace strevio
