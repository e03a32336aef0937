/*
 * Turns the bytes of one browser request into a decision for the accept loop, without touching a
 * socket. The bytes are first cut down to the request target, the target is parsed as an address
 * on the loopback host, and its query parameters then choose the action. The helpers keep no state
 * between requests.
 */
#include "TarnKit/Cloud/TarnLoopbackCallbackRequest.h"

#include <map>
#include <vector>

#include "Platform/Text/TextScanning.h"
#include "Platform/Url/Url.h"

namespace tarn {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

TarnLoopbackCallbackRequest decision(TarnLoopbackCallbackRequest::Action action) {
  TarnLoopbackCallbackRequest request;
  request.action = action;
  return request;
}

}  // namespace

bool TarnLoopbackCallbackRequest::isComplete(std::string_view bytes) {
  // A full buffer counts as complete even without a line end, since the reader takes no more than
  // maxRequestBytes and waiting on could not help.
  if (bytes.size() >= maxRequestBytes) return true;
  return bytes.find("\r\n") != std::string_view::npos && platform::TextScanning::isValidUTF8(bytes);
}

std::optional<std::string> TarnLoopbackCallbackRequest::requestTarget(std::string_view bytes) {
  if (bytes.size() > maxRequestBytes) bytes = bytes.substr(0, maxRequestBytes);
  if (!platform::TextScanning::isValidUTF8(bytes)) return std::nullopt;
  std::string_view line = bytes.substr(0, bytes.find("\r\n"));
  std::vector<std::string_view> pieces;
  // For "GET /cb?code=1 HTTP/1.1" the first pass takes "GET" and the second "/cb?code=1"; the
  // version is never looked at. A run of blanks counts as one.
  while (!line.empty() && pieces.size() < 2) {
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && !isBlank(line[end])) ++end;
    if (end > start) pieces.push_back(line.substr(start, end - start));
    line.remove_prefix(end);
  }
  if (pieces.size() < 2) return std::nullopt;
  return std::string(pieces[1]);
}

bool TarnLoopbackCallbackRequest::constantTimeEquals(std::string_view a, std::string_view b) {
  // Every byte of the expected text is visited whatever the other holds.
  unsigned difference = a.size() == b.size() ? 0U : 1U;
  // The loop length comes from a, so the expected text must be passed first. A longer b that
  // begins with a is told apart only by the length flag set above.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char other = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
    difference |= static_cast<unsigned char>(a[i]) ^ other;
  }
  return difference == 0;
}

TarnLoopbackCallbackRequest TarnLoopbackCallbackRequest::evaluate(const std::optional<std::string>& target,
                                                                  std::string_view expectedState) {
  if (!target) return decision(Action::closeWithoutAnswer);
  const auto url = platform::Url::parse("http://127.0.0.1" + *target);
  if (!url || url->scheme() != "http") return decision(Action::invalidRequest);
  const auto path = platform::Url::percentDecode(url->encodedPath());
  if (!path) return decision(Action::invalidRequest);
  if (*path == "/favicon.ico" || *path == "/robots.txt") return decision(Action::noContent);

  std::map<std::string, std::string> items;
  for (auto& item : url->queryItems()) {
    // A repeated name keeps its last value, and a name without a value is skipped as if absent.
    if (item.value) items[item.name] = std::move(*item.value);
  }
  auto value = [&](const std::string& name) -> std::optional<std::string> {
    const auto found = items.find(name);
    if (found == items.end()) return std::nullopt;
    return found->second;
  };
  const std::string code(platform::TextScanning::trimWhitespaceAndNewlines(value("code").value_or("")));
  const std::string state(platform::TextScanning::trimWhitespaceAndNewlines(value("state").value_or("")));
  // An empty state never matches, even if the expected one were empty too.
  const bool stateMatches = !state.empty() && constantTimeEquals(expectedState, state);

  const std::string error = value("error").value_or("");
  if (!error.empty()) {
    if (!stateMatches) return decision(Action::stateMismatch);
    TarnLoopbackCallbackRequest declined = decision(Action::declined);
    declined.errorText = value("error_description").value_or(error);
    return declined;
  }
  // Tested before the state, so that a request without a code leaves the sign-in waiting rather
  // than ending it as a mismatch.
  if (code.empty()) return decision(Action::missingCode);
  if (!stateMatches) return decision(Action::stateMismatch);
  TarnLoopbackCallbackRequest accepted = decision(Action::accepted);
  accepted.code = code;
  return accepted;
}

TarnLoopbackCallbackRequest TarnLoopbackCallbackRequest::fromBytes(std::string_view bytes,
                                                                   std::string_view expectedState) {
  return evaluate(requestTarget(bytes), expectedState);
}

}  // namespace tarn
