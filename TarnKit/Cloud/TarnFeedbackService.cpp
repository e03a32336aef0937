/*
 * Turns a feedback report into one HTTP request, or into the address of a web form. submit()
 * drives the sending path: it checks the input, resolves the site, builds the fields, picks a
 * boundary that does not occur in the content, writes the body, sends it and reads the reply. The
 * boundary must be chosen from the very fields and screenshots that the body then carries.
 * webFeedbackURL() shares the site lookup, the slug and the system description with that path, and
 * openInBrowser() builds on it.
 */
#include "TarnKit/Cloud/TarnFeedbackService.h"

#include <errno.h>
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <variant>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Net/HttpTransportError.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/TIFFCodec.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Workspace/Workspace.h"
#include "TarnKit/Cloud/TarnFeedbackDeployment.h"
#include "TarnKit/Cloud/TarnFeedbackError.h"
#include "TarnKit/Cloud/TarnFeedbackReply.h"

namespace tarn {

namespace {

constexpr std::string_view kCRLF = "\r\n";
// Characters URL components leave as they are in a query item: the query's own set without the
// item separators "&" and "=".
constexpr std::string_view kQueryItemAllowed = "!$'()*+,;:@/?";

std::string trimmed(std::string_view text) { return platform::UnicodeText::trimmingWhitespaceAndNewlines(text); }

// The result is a view into the caller's text and must not outlive it. "/a/b//" gives "a/b".
std::string_view trimmingSlashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

std::string removing(std::string_view text, std::string_view unwanted) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (unwanted.find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

// A header value without C0 controls and DEL: the transport refuses line breaks, and a name typed
// into an Info.plist must not cost the user the report.
std::string headerSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and fail the
    // test against 0x20; the cast keeps accented names whole.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) out.push_back(c);
  }
  return out;
}

// The Horspool searcher can skip ahead by up to the needle's length, which pays off on screenshots
// of several megabytes. Shorter haystacks return before its skip table is built.
bool occursIn(std::string_view haystack, const std::string& needle) {
  if (haystack.size() < needle.size()) return false;
  return std::search(haystack.begin(), haystack.end(),
                     std::boyer_moore_horspool_searcher(needle.begin(), needle.end())) != haystack.end();
}

// Both halves are encoded before they are joined, so a value such as "a&b=c" goes out as
// "a%26b%3Dc" and cannot start an item of its own.
std::string queryItem(std::string_view name, std::string_view value) {
  return platform::Url::percentEncode(name, kQueryItemAllowed) + "=" +
         platform::Url::percentEncode(value, kQueryItemAllowed);
}

}  // namespace

const std::string& TarnFeedbackService::defaultBaseURL() { return TarnFeedbackDeployment::defaultBaseURL(); }

std::string TarnFeedbackService::resolvedBaseURL(const std::optional<std::string>& override) {
  std::optional<std::string> candidates[3];
  candidates[0] = override;
  if (const char* value = std::getenv(std::string(baseURLEnvironmentVariable).c_str())) candidates[1] = value;
  candidates[2] = platform::UserDefaults::standard()->string(baseURLDefaultsKey);
  for (const auto& candidate : candidates) {
    if (!candidate) continue;
    const std::string value = trimmed(*candidate);
    if (!value.empty()) return std::string(trimmingSlashes(value));
  }
  return defaultBaseURL();
}

std::string TarnFeedbackService::resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback) {
  // glibc's name of the running program is checked because building a std::string from a null
  // pointer is undefined.
  return resolvedCurrentAppName(bundle, fallback, program_invocation_short_name ? program_invocation_short_name : "");
}

std::string TarnFeedbackService::resolvedCurrentAppName(const platform::Bundle& bundle, const std::string& fallback,
                                                        const std::string& processName) {
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    if (const auto value = bundle.stringValue(key)) {
      const auto trimmedValue = platform::TextScanning::trimWhitespaceAndNewlines(*value);
      if (!trimmedValue.empty()) return std::string(trimmedValue);
    }
  }
  const auto trimmedName = platform::TextScanning::trimWhitespaceAndNewlines(processName);
  if (!trimmedName.empty()) return std::string(trimmedName);
  return fallback;
}

// "Tarn Studio 2!" becomes "tarnstudio2", and a name of punctuation alone becomes an empty slug,
// which webFeedbackURL() and buildMultipartBody() leave out. Marks are kept so that a letter
// written with a separate accent keeps it.
std::string TarnFeedbackService::normalizedAppSlug(std::string_view appName) {
  const std::u32string scalars = platform::UnicodeText::codePoints(platform::UnicodeText::lowercased(appName));
  std::u32string kept;
  for (const char32_t c : scalars) {
    if (c > 0x10FFFF) continue;
    // U_GET_GC_MASK gives a single bit for the character's category, so one AND tests it against
    // all the categories of the three groups.
    if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) kept.push_back(c);
  }
  return platform::UnicodeText::fromCodePoints(kept);
}

std::string TarnFeedbackService::osDescription(std::string_view systemName, std::string_view version,
                                               std::string_view processor) {
  return fmt::format("{} {} ({})", systemName, version, processor);
}

std::string TarnFeedbackService::dottedVersion(int major, int minor, int patch) {
  return fmt::format("{}.{}.{}", major, minor, patch);
}

std::string TarnFeedbackService::currentOSDescription() {
  struct utsname names {};
  if (::uname(&names) != 0) return osDescription("Linux", "unknown", "unknown");
  return osDescription("Linux", names.release, names.machine);
}

std::optional<platform::Url> TarnFeedbackService::webFeedbackURL(std::string_view appName,
                                                                 const TarnAppVersion& version, TarnFeedbackKind kind,
                                                                 TarnLanguage language,
                                                                 const std::optional<std::string>& baseURL) {
  const std::string path = language == TarnLanguage::tr
                               ? std::string("/tr/geri-bildirim")
                               : std::string("/").append(language.rawValue()).append("/feedback");
  const std::string address = resolvedBaseURL(baseURL) + path;
  // The base must already be an address with a path that takes no query of its own.
  const auto page = platform::Url::parse(address);
  if (!page || page->scheme().empty() || page->query() || page->fragment()) return std::nullopt;
  // The first three items are always present, so each optional one can begin with "&".
  std::string query = queryItem("type", kind.rawValue());
  query += fmt::format("&{}", queryItem("source", "desktop_app"));
  query += fmt::format("&{}", queryItem("os", currentOSDescription()));
  if (const std::string slug = normalizedAppSlug(appName); !slug.empty())
    query += fmt::format("&{}", queryItem("app", slug));
  if (!version.shortVersion.empty()) query += fmt::format("&{}", queryItem("version", version.shortVersion));
  return platform::Url::parse(address + "?" + query);
}

void TarnFeedbackService::openInBrowser(std::string_view appName, const TarnAppVersion& version, TarnFeedbackKind kind,
                                        TarnLanguage language, const std::optional<std::string>& baseURL,
                                        const Opener& opener) {
  const auto url = webFeedbackURL(appName, version, kind, language, baseURL);
  if (!url) return;
  if (opener) {
    opener(*url);
  } else {
    (void)platform::Workspace::open(url->absoluteString());
  }
}

std::optional<TarnFeedbackScreenshot> TarnFeedbackService::readScreenshotFromPasteboard() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return readScreenshot(*platform::Pasteboard::general(), std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::optional<TarnFeedbackScreenshot> TarnFeedbackService::readScreenshot(const platform::Pasteboard& pasteboard,
                                                                          int64_t unixSeconds) {
  // Each later source is tried only while png is still unset, so the pasteboard's own PNG bytes
  // win over anything that would have to be encoded again.
  std::optional<std::string> png;
  if (auto data = pasteboard.data(platform::Pasteboard::pngType); data && !data->empty()) png = std::move(data);
  if (!png) {
    if (const auto tiff = pasteboard.data(platform::Pasteboard::tiffType)) {
      if (const auto bitmap = platform::TIFFCodec::decode(*tiff)) png = platform::PNGCodec::encode(*bitmap);
    }
  }
  if (!png) {
    // The image goes through its TIFF form as the pasteboard would hand it over.
    if (const auto image = pasteboard.image()) {
      if (const auto tiff = platform::TIFFCodec::encode(*image)) {
        if (const auto bitmap = platform::TIFFCodec::decode(*tiff)) png = platform::PNGCodec::encode(*bitmap);
      }
    }
  }
  if (!png) return std::nullopt;
  return TarnFeedbackScreenshot(platform::Uuid(), fmt::format("clipboard-{}.png", unixSeconds), "image/png",
                                std::move(*png));
}

std::vector<TarnFeedbackService::FormField> TarnFeedbackService::formFields(
    std::string_view appName, const TarnAppVersion& version, TarnFeedbackKind kind, std::string_view email,
    std::string_view senderName, std::string_view subject, std::string_view message, TarnLanguage language) {
  std::string chosenSubject = trimmed(subject);
  // Length is counted in graphemes after trimming: "Hi" has 2 and is replaced by the app name, a
  // dash and the kind's title, while "Bug" has 3 and stays.
  if (platform::UnicodeText::graphemeCount(chosenSubject) < 3)
    chosenSubject = std::string(appName) + " \u2014 " + kind.title(language);
  // The slug "new_app" cannot clash with one made from a name, since normalizedAppSlug() drops the
  // underscore. Empty values stay in the list until buildMultipartBody() skips them.
  return {
      {"type", std::string(kind.rawValue())},
      {"program_slug", kind == TarnFeedbackKind::newApp ? std::string("new_app") : normalizedAppSlug(appName)},
      {"program_name", std::string(appName)},
      {"email", trimmed(email)},
      {"sender_name", trimmed(senderName)},
      {"subject", chosenSubject},
      {"message", trimmed(message)},
      {"app_version", version.shortVersion},
      {"os_info", currentOSDescription()},
      {"locale", std::string(language.rawValue())},
      {"source", "desktop_app"},
  };
}

std::string TarnFeedbackService::buildMultipartBody(std::string_view boundary, const std::vector<FormField>& fields,
                                                    const std::vector<TarnFeedbackScreenshot>& screenshots) {
  std::string body;
  std::size_t expected = 0;
  // Allows 256 bytes for the headers of each screenshot and 128 for each field: two screenshots of
  // 1000 and 500 bytes with 11 fields reserve 1256 + 756 + 1408 = 3420 bytes. A longer body still
  // grows as needed.
  for (const auto& screenshot : screenshots) expected += screenshot.data.size() + 256;
  body.reserve(expected + fields.size() * 128);
  // In the body two dashes precede the boundary, while the Content-Type header that submit()
  // writes names it without them.
  const std::string delimiter = "--" + std::string(boundary);
  for (const auto& [name, value] : fields) {
    if (value.empty()) continue;
    body += delimiter;
    body += kCRLF;
    body += "Content-Disposition: form-data; name=\"" + removing(name, "\"\r\n") + "\"";
    body += kCRLF;
    // This second line break makes the empty line that ends the part's headers; without it the
    // value would be read as a header.
    body += kCRLF;
    body += value;
    body += kCRLF;
  }
  for (const auto& screenshot : screenshots) {
    body += delimiter;
    body += kCRLF;
    body += "Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"" +
            removing(screenshot.filename, "\"\r\n") + "\"";
    body += kCRLF;
    body += "Content-Type: " + removing(screenshot.mimeType, "\r\n");
    body += kCRLF;
    body += kCRLF;
    body += screenshot.data;
    body += kCRLF;
  }
  // The two dashes at the end mark the last delimiter; with no values and no screenshots the body
  // is this line alone.
  body += delimiter + "--";
  body += kCRLF;
  return body;
}

std::optional<std::string> TarnFeedbackService::chooseBoundary(const std::vector<FormField>& fields,
                                                               const std::vector<TarnFeedbackScreenshot>& screenshots,
                                                               const std::function<platform::Uuid()>& makeUuid) {
  // A random UUID all but never occurs by chance; the draws are bounded so that a generator that
  // keeps repeating itself cannot hold the caller.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // With a UUID in its usual 36-character form the boundary has 13 + 36 = 49 characters, within
    // the 70 that multipart allows.
    const std::string boundary = "TarnFeedback-" + (makeUuid ? makeUuid() : platform::Uuid()).uuidString();
    bool free = true;
    // The search is for the boundary without its leading dashes, which is stricter than the format
    // needs. Once free is false, && skips the remaining searches.
    for (const auto& [name, value] : fields) free = free && !occursIn(name, boundary) && !occursIn(value, boundary);
    for (const auto& screenshot : screenshots) {
      free = free && !occursIn(screenshot.data, boundary) && !occursIn(screenshot.filename, boundary) &&
             !occursIn(screenshot.mimeType, boundary);
    }
    if (free) return boundary;
  }
  return std::nullopt;
}

TarnFeedbackReceipt TarnFeedbackService::submit(std::string_view appName, const TarnAppVersion& version,
                                                TarnFeedbackKind kind, std::string_view email,
                                                std::string_view senderName, std::string_view subject,
                                                std::string_view message,
                                                const std::vector<TarnFeedbackScreenshot>& screenshots,
                                                TarnLanguage language, const std::optional<std::string>& baseURL,
                                                const std::shared_ptr<platform::HttpTransport>& session) {
  const std::string trimmedEmail = trimmed(email);
  if (trimmedEmail.find('@') == std::string::npos || trimmedEmail.find('.') == std::string::npos ||
      platform::UnicodeText::graphemeCount(trimmedEmail) < 5)
    throw TarnFeedbackError::invalidEmail();
  if (platform::UnicodeText::graphemeCount(trimmed(message)) < 10) throw TarnFeedbackError::messageTooShort();
  if (screenshots.size() > maxScreenshots) throw TarnFeedbackError::tooManyScreenshots(maxScreenshots);
  for (const auto& screenshot : screenshots) {
    // The limit holds for each screenshot, not for their sum: 5,242,880 bytes pass, and one more
    // throws with the limit given as 5,242,880 / 1,048,576 = 5.
    if (screenshot.data.size() > maxScreenshotBytes)
      throw TarnFeedbackError::screenshotTooLarge(maxScreenshotBytes / (1024 * 1024));
  }
  const std::string endpoint = resolvedBaseURL(baseURL) + "/api/v1/feedback";
  const auto endpointURL = platform::Url::parse(endpoint);
  if (!endpointURL || endpointURL->scheme().empty()) throw TarnFeedbackError::invalidEndpoint();

  // formFields() trims the raw texts in the same way, so what is sent is what the checks above
  // saw.
  const auto fields = formFields(appName, version, kind, email, senderName, subject, message, language);
  const auto boundary = chooseBoundary(fields, screenshots);
  if (!boundary) throw TarnFeedbackError::networkFailure("no form boundary is free of the report's content");

  platform::HttpRequest request;
  request.method = "POST";
  request.url = endpointURL->absoluteString();
  request.timeoutSeconds = requestTimeoutSeconds;
  request.headers = {
      {"Content-Type", "multipart/form-data; boundary=" + *boundary},
      {"Accept", "application/json"},
      {"User-Agent", headerSafe("Veyra/" + std::string(appName) + " TarnKit")},
  };
  // Must use the boundary named in the Content-Type header and the same fields and screenshots it
  // was tested against, or the receiver could not split the parts reliably.
  request.body = buildMultipartBody(*boundary, fields, screenshots);

  platform::HttpResponse response;
  try {
    // A null session means the shared transport. Only HttpTransportError is translated below;
    // other exceptions reach the caller as they are.
    const auto transport = session ? session : platform::HttpTransport::shared();
    response = transport->send(request);
  } catch (const platform::HttpTransportError& error) {
    throw TarnFeedbackError::networkFailure(error.what());
  }
  // A status outside HTTP's range of 100 to 599, such as 0, counts as no answer at all and does
  // not reach the reply reader.
  if (response.status < 100 || response.status > 599) throw TarnFeedbackError::networkFailure("Invalid HTTP response");

  auto outcome = TarnFeedbackReply::read(response.status, response.body, static_cast<int64_t>(screenshots.size()),
                                         language);
  if (auto* error = std::get_if<TarnFeedbackError>(&outcome)) throw std::move(*error);
  return std::get<TarnFeedbackReceipt>(std::move(outcome));
}

}  // namespace tarn
