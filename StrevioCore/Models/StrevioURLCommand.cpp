/*
 * Turns an incoming address into a command value, or into nullopt when the scheme, the action or
 * the media address does not fit. parse takes the action from the host or the path, folds the
 * query items into a map with lower-cased names, and picks a factory by the action. Open and
 * stream share mediaCommand, which resolves the "url" parameter through resolveTargetURL and
 * cleans the title. Refusals travel up as empty optionals, so a refused media address refuses the
 * whole command.
 */
#include "StrevioCore/Models/StrevioURLCommand.h"

#include <map>
#include <string_view>
#include <utility>

#include "Platform/Files/FilePaths.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Url/LenientUrl.h"

namespace strevio {
namespace {

// The set behind the public accessor decides here, so adding a scheme to it widens what both open
// and stream accept.
bool hasAllowedScheme(const platform::Url& url) {
  const std::string scheme = url.scheme();
  return !scheme.empty() && StrevioURLCommand::allowedMediaSchemes().count(scheme) > 0;
}

std::optional<platform::Url> allowedAddress(std::string_view text) {
  auto url = platform::LenientUrl::parse(text);
  if (url && hasAllowedScheme(*url)) return url;
  return std::nullopt;
}

// A media address given to the player: a local path ("/..." or "~/..."), an address with an allowed
// scheme, or such an address percent-encoded once more.
std::optional<platform::Url> resolveTargetURL(std::string_view value) {
  const std::string_view text = platform::TextScanning::trimWhitespaceAndNewlines(value);
  if (text.empty()) return std::nullopt;
  // A path carries no scheme, so it is recognised by its first characters before the scheme test
  // can refuse it.
  if (text.starts_with("/")) return platform::Url::fileURL(text);
  if (text.starts_with("~/")) return platform::Url::fileURL(platform::FilePaths::expandTilde(text));
  if (auto url = allowedAddress(text)) return url;

  // Decoding is tried once, and only after the text failed as it stands: "%2FMovies%2Fa.mkv"
  // becomes "/Movies/a.mkv" and is then taken as a file. Text that decoding leaves unchanged has
  // already been refused above.
  const std::optional<std::string> decoded = platform::Url::percentDecode(text);
  // Escapes that decode to bytes which are no UTF-8 text do not decode, as an invalid escape does not.
  if (!decoded || *decoded == text || !platform::TextScanning::isValidUTF8(*decoded)) return std::nullopt;
  if (decoded->starts_with("/")) return platform::Url::fileURL(*decoded);
  return allowedAddress(*decoded);
}

// Only the outer slashes go: "/open/" gives "open", "/a/b/" gives "a/b", and "//" gives an empty
// string.
std::string trimmedSlashes(std::string_view path) {
  const std::size_t first = path.find_first_not_of('/');
  if (first == std::string_view::npos) return {};
  const std::size_t last = path.find_last_not_of('/');
  return std::string(path.substr(first, last - first + 1));
}

// The url is required and the title is not: a title that is blank after trimming counts as absent.
// The lower-case lookups rely on parse having lower-cased the names. A kind other than stream
// yields an open command.
std::optional<StrevioURLCommand> mediaCommand(StrevioURLCommand::Kind kind,
                                              const std::map<std::string, std::string>& parameters) {
  const auto urlParameter = parameters.find("url");
  if (urlParameter == parameters.end()) return std::nullopt;
  std::optional<platform::Url> target = resolveTargetURL(urlParameter->second);
  if (!target) return std::nullopt;
  std::optional<std::string> title;
  if (const auto titleParameter = parameters.find("title"); titleParameter != parameters.end()) {
    const std::string_view trimmed = platform::TextScanning::trimWhitespaceAndNewlines(titleParameter->second);
    if (!trimmed.empty()) title = std::string(trimmed);
  }
  if (kind == StrevioURLCommand::Kind::stream) return StrevioURLCommand::stream(std::move(*target), std::move(title));
  return StrevioURLCommand::open(std::move(*target), std::move(title));
}

}  // namespace

StrevioURLCommand StrevioURLCommand::open(platform::Url url, std::optional<std::string> title) {
  return StrevioURLCommand(Kind::open, std::move(url), std::move(title));
}

StrevioURLCommand StrevioURLCommand::stream(platform::Url url, std::optional<std::string> title) {
  return StrevioURLCommand(Kind::stream, std::move(url), std::move(title));
}

StrevioURLCommand StrevioURLCommand::toggle() { return StrevioURLCommand(Kind::toggle, std::nullopt, std::nullopt); }

StrevioURLCommand StrevioURLCommand::pause() { return StrevioURLCommand(Kind::pause, std::nullopt, std::nullopt); }

const std::set<std::string, std::less<>>& StrevioURLCommand::allowedMediaSchemes() {
  static const std::set<std::string, std::less<>> schemes{"file", "http", "https"};
  return schemes;
}

std::optional<StrevioURLCommand> StrevioURLCommand::parse(const platform::Url& url) {
  if (url.scheme() != "strevio") return std::nullopt;

  const std::optional<std::string> host = url.host();
  const std::string action = platform::UnicodeText::lowercased(host ? *host : trimmedSlashes(url.path()));

  std::map<std::string, std::string> parameters;
  for (auto& item : url.queryItems()) {
    // Skipping an item that has no value keeps it from wiping out an earlier value of the same
    // name.
    if (!item.value) continue;
    // Later values of the same name replace earlier ones.
    parameters[platform::UnicodeText::lowercased(item.name)] = std::move(*item.value);
  }

  if (action == "toggle" || action == "playpause") return toggle();
  if (action == "pause") return pause();
  if (action == "open") return mediaCommand(Kind::open, parameters);
  if (action == "stream") return mediaCommand(Kind::stream, parameters);
  return std::nullopt;
}

}  // namespace strevio
