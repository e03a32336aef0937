/*
 * Decides what one HTTP request gets, and returns that decision as a value without sending
 * anything. route checks in a fixed order: text and method, then the token, then the session
 * through the caller's lookup, and last the shape of the path. Three path elements lead to the
 * session's playlist, four to a file in a pass folder under the session's root. The pieces it
 * works with are views into the request text, which must outlive the call.
 */
#include "StrevioCore/Services/LocalHLSRequestRouter.h"

#include <cstdint>
#include <vector>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/AsciiText.h"
#include "Platform/Text/TextScanning.h"

namespace strevio {
namespace {

constexpr const char* kBadRequest = "400 Bad Request";
constexpr const char* kForbidden = "403 Forbidden";
constexpr const char* kNotFound = "404 Not Found";
constexpr const char* kMethodNotAllowed = "405 Method Not Allowed";

LocalHLSRoute refusal(const char* status) {
  LocalHLSRoute route;
  route.kind = LocalHLSRoute::Kind::refuse;
  route.status = status;
  return route;
}

// Gives at least one piece even for empty text, so route can take lines.front() without a check. A
// text ending in CRLF ends in an empty piece.
std::vector<std::string_view> splitAtCRLF(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find("\r\n", start);
    if (at == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
}

// Pieces between separators, empty pieces dropped.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) at = text.size();
    if (at > start) pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  return pieces;
}

// A NUL would end the name at the file system (p0/stream.m3u8<NUL>.ts opens the pass playlist), and no
// segment name holds a control character.
bool hasControlByte(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Tests whether a number is present, not its value, so "p0" passes; a bare "p" does not.
bool isPassElement(std::string_view element) {
  return element.size() > 1 && element.front() == 'p' && platform::NumberText::parseInt64(element.substr(1));
}

}  // namespace

// Used for the token, where the time taken should not tell how many leading bytes were right.
bool LocalHLSRequestRouter::constantTimeEquals(std::string_view given, std::string_view expected) {
  // Every byte of the expected text is compared whatever the given text holds; only its length shows.
  unsigned difference = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A text that is too short is padded with zero bytes to keep the loop length the same. The
    // unequal sizes have already set a bit in difference, so padding cannot turn into a match.
    const unsigned char other = i < given.size() ? static_cast<unsigned char>(given[i]) : 0u;
    difference |= other ^ static_cast<unsigned char>(expected[i]);
  }
  // Keeps the compiler from cutting the loop short.
  volatile unsigned result = difference;
  return result == 0;
}

std::string LocalHLSRequestRouter::mimeTypeForFilename(std::string_view filename) {
  // The lowered copy makes "SEG.TS" match as well; it must stay alive while name points into it.
  const std::string lower = platform::AsciiText::lowercased(filename);
  const std::string_view name = lower;
  if (name.ends_with(".ts")) return "video/mp2t";
  if (name.ends_with(".m4s")) return "video/iso.segment";
  if (name.ends_with(".mp4")) return "video/mp4";
  if (name.ends_with(".m3u8")) return "application/vnd.apple.mpegurl";
  return "application/octet-stream";
}

LocalHLSRoute LocalHLSRequestRouter::route(std::string_view request, std::string_view token,
                                           const SessionLookup& lookup) {
  // Empty or badly encoded input gets a default-constructed route rather than a refusal with a
  // status.
  if (request.empty() || !platform::TextScanning::isValidUTF8(request)) return LocalHLSRoute{};

  const std::vector<std::string_view> lines = splitAtCRLF(request);
  const std::vector<std::string_view> words = splitDroppingEmpty(lines.front(), ' ');
  // Method and target are required; a missing HTTP version is not an error here.
  if (words.size() < 2) return refusal(kBadRequest);
  const std::string method = platform::AsciiText::uppercased(words[0]);
  if (method != "GET" && method != "HEAD") return refusal(kMethodNotAllowed);
  const bool isHead = method == "HEAD";

  const std::string_view target = words[1];
  const std::vector<std::string_view> targetPieces = splitDroppingEmpty(target, '?');
  // The query is cut off: "/t/s/stream.m3u8?x=1" is routed as "/t/s/stream.m3u8". A target of
  // nothing but "?" has no pieces and stands for itself, then fails the element count.
  const std::string_view path = targetPieces.empty() ? target : targetPieces.front();
  const std::vector<std::string_view> elements = splitDroppingEmpty(path, '/');

  // Comes before the lookup, so a request with a wrong token gets the same 403 whether or not the
  // session exists.
  if (elements.size() < 3 || !constantTimeEquals(elements[0], token)) return refusal(kForbidden);
  // A dot element is refused outright, before any path is built from the pieces.
  for (std::string_view element : elements) {
    if (element == "." || element == "..") return refusal(kForbidden);
  }

  std::optional<LocalHLSSessionState> session = lookup(std::string(elements[1]));
  if (!session) return refusal(kNotFound);

  if (elements.size() == 3) {
    if (elements[2] != "stream.m3u8") return refusal(kNotFound);
    LocalHLSRoute route;
    route.kind = LocalHLSRoute::Kind::playlist;
    route.isHead = isHead;
    route.session = std::move(session);
    return route;
  }
  // The longest form is token, session, pass and file name; deeper paths do not exist.
  if (elements.size() > 4) return refusal(kNotFound);

  const std::string_view passElement = elements[2];
  const std::string_view filename = elements[3];
  if (!isPassElement(passElement) || filename.find('\\') != std::string_view::npos || hasControlByte(filename)) {
    return refusal(kBadRequest);
  }

  const std::string root = platform::FilePaths::standardize(session->rootDirectory.path());
  const std::string file = platform::FilePaths::standardize(
      platform::FilePaths::appending(platform::FilePaths::appending(root, passElement), filename));
  // The trailing slash stops a root of "/data/a" from matching "/data/ab/x.ts". A root of "/"
  // already ends in one, and adding another would match nothing.
  const std::string rootPrefix = root == "/" ? root : root + "/";
  if (!std::string_view(file).starts_with(rootPrefix)) return refusal(kNotFound);
  const platform::FileStatus status = platform::FileIO::status(file);
  // Only regular files: opening a FIFO or a device could hold the connection forever.
  if (!status.exists || !status.isRegularFile) return refusal(kNotFound);

  LocalHLSRoute route;
  route.kind = LocalHLSRoute::Kind::file;
  route.isHead = isHead;
  route.filePath = file;
  route.fileSize = status.logicalSize;
  route.contentType = mimeTypeForFilename(filename);
  // Uses the same size as fileSize, so a range that is present ends before it; with no range the
  // field stays empty.
  route.range = LocalHLSByteRange::parseRangeHeader(lines, status.logicalSize);
  return route;
}

}  // namespace strevio
