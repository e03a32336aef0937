/*
 * Holds the build-time site URL and the host taken from it, each computed once on first use and
 * returned by reference to a static.
 */
#include "TarnKit/Cloud/TarnFeedbackDeployment.h"

#include "Platform/Url/Url.h"

#ifndef STREVIO_FEEDBACK_BASE_URL
#define STREVIO_FEEDBACK_BASE_URL "https://veyra.app"
#endif

namespace tarn::TarnFeedbackDeployment {

const std::string& defaultBaseURL() {
  static const std::string url = STREVIO_FEEDBACK_BASE_URL;
  return url;
}

const std::string& defaultHost() {
  static const std::string host = [] {
    const auto url = platform::Url::parse(defaultBaseURL());
    const auto parsed = url ? url->host() : std::nullopt;
    // A URL that does not parse or has no host is named in full.
    return parsed ? *parsed : defaultBaseURL();
  }();
  return host;
}

}  // namespace tarn::TarnFeedbackDeployment
