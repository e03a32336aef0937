#pragma once
// Sends a user's feedback report to the maker's feedback site as a multipart form, or opens the
// site's web feedback page instead; reads a screenshot from the pasteboard; and names the running
// application (the credits gateway's application header uses the same name).
//
// The service keeps no state. submit() blocks the calling thread until the site answered or the
// request timed out (callers on the main queue run it through platform::runOnWorker); several may run
// at once. The other functions are pure, except that the pasteboard and the opener are the caller's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Uuid.h"
#include "Platform/Net/HttpTransport.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Cloud/TarnFeedbackKind.h"
#include "TarnKit/Cloud/TarnFeedbackReceipt.h"
#include "TarnKit/Cloud/TarnFeedbackScreenshot.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace platform {
class Bundle;
class Pasteboard;
}  // namespace platform

namespace tarn {

class TarnFeedbackService {
 public:
  using FormField = std::pair<std::string, std::string>;
  // Hands an address to the user's browser.
  using Opener = std::function<void(const platform::Url&)>;

  static constexpr std::string_view baseURLDefaultsKey = "com.veyra.feedbackBaseURL";
  static constexpr std::string_view baseURLEnvironmentVariable = "VEYRA_FEEDBACK_BASE_URL";
  static constexpr std::size_t maxScreenshots = 5;
  static constexpr std::size_t maxScreenshotBytes = 5'242'880;
  static constexpr double requestTimeoutSeconds = 25;

  TarnFeedbackService() = delete;

  // The built-in site (a setting of the deployment): an https origin without a trailing "/".
  static const std::string& defaultBaseURL();

  // The override, $VEYRA_FEEDBACK_BASE_URL, then the defaults string: the first that is not blank,
  // trimmed of white space and then of "/" at both ends; else defaultBaseURL(). Read afresh each time.
  static std::string resolvedBaseURL(const std::optional<std::string>& override);

  // The first of the bundle's CFBundleDisplayName, its CFBundleName and the process name that is not
  // blank, trimmed; else the fallback. Never fails.
  static std::string resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback);
  // The same with the process name given (tests).
  static std::string resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback,
                                            const std::string& processName);

  // Lower-cased, then only the letters, marks and numbers (Unicode categories L, M, N) kept.
  static std::string normalizedAppSlug(std::string_view appName);

  // "<name> <version> (<processor>)", as in "macOS 14.5.0 (Apple Silicon)".
  static std::string osDescription(std::string_view systemName, std::string_view version, std::string_view processor);
  // "14.5.0": every part in decimal, the last one also when it is 0.
  static std::string dottedVersion(int major, int minor, int patch);
  // The running system from uname(): "Linux <release> (<machine>)".
  static std::string currentOSDescription();

  // <base>/tr/geri-bildirim for Turkish, else <base>/<code>/feedback, with the query items type,
  // source, os, then app (the slug, when not empty) and version (when not empty), each percent-encoded
  // as a query component. Nothing when the address does not parse.
  static std::optional<platform::Url> webFeedbackURL(std::string_view appName, const TarnAppVersion& version,
                                                     TarnFeedbackKind kind, TarnLanguage language,
                                                     const std::optional<std::string>& baseURL);
  // Opens that page with the opener (by default the desktop's); does nothing when there is no URL.
  static void openInBrowser(std::string_view appName, const TarnAppVersion& version, TarnFeedbackKind kind,
                            TarnLanguage language, const std::optional<std::string>& baseURL,
                            const Opener& opener = {});

  // The pasteboard's picture as PNG: its PNG data unchanged when not empty, else its TIFF data
  // converted, else its image converted; nothing when none of them gives a PNG. Named
  // "clipboard-<Unix seconds>.png".
  static std::optional<TarnFeedbackScreenshot> readScreenshotFromPasteboard();
  static std::optional<TarnFeedbackScreenshot> readScreenshot(const platform::Pasteboard& pasteboard,
                                                              int64_t unixSeconds);

  // Checks the report, then posts it to <base>/api/v1/feedback and reads the answer. Throws
  // TarnFeedbackError: a validation error before anything is sent, networkFailure when no HTTP answer
  // came, serverRejected for any status outside 200 to 299 (redirects are not followed).
  static TarnFeedbackReceipt submit(std::string_view appName, const TarnAppVersion& version, TarnFeedbackKind kind,
                                    std::string_view email, std::string_view senderName, std::string_view subject,
                                    std::string_view message, const std::vector<TarnFeedbackScreenshot>& screenshots,
                                    TarnLanguage language, const std::optional<std::string>& baseURL,
                                    const std::shared_ptr<platform::HttpTransport>& session);

  // The form fields submit() sends, in order, before empty values are left out.
  static std::vector<FormField> formFields(std::string_view appName, const TarnAppVersion& version,
                                           TarnFeedbackKind kind, std::string_view email, std::string_view senderName,
                                           std::string_view subject, std::string_view message, TarnLanguage language);

  // The multipart/form-data body: one part per field with a value, then one "screenshots[]" part per
  // screenshot, then the closing delimiter. Names, file names and content types lose CR and LF (names
  // and file names also '"'), so no part can gain headers of its own; values and bytes go unchanged,
  // which is why the boundary must not occur in them (see chooseBoundary).
  static std::string buildMultipartBody(std::string_view boundary, const std::vector<FormField>& fields,
                                        const std::vector<TarnFeedbackScreenshot>& screenshots);

  // "TarnFeedback-<UUID>" from the generator (a new random UUID by default), drawn again while it
  // occurs in any field or screenshot; nothing when no draw of a bounded number is free.
  static std::optional<std::string> chooseBoundary(const std::vector<FormField>& fields,
                                                   const std::vector<TarnFeedbackScreenshot>& screenshots,
                                                   const std::function<platform::Uuid()>& makeUuid = {});
};

}  // namespace tarn
