// Arbitrary bytes as what a local client sends the loopback HLS server: fed to the request reader in
// receive-sized pieces, routed against one session whose folder holds a few files, and the Range line
// parsed against several file sizes. Whatever comes back must keep the server's promises: no path
// outside the session folder, ranges inside the file, and only the four refusal statuses.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzScratchFolder.h"
#include "Platform/Files/FileIO.h"
#include "StrevioCore/Services/LocalHLSByteRange.h"
#include "StrevioCore/Services/LocalHLSRequestReader.h"
#include "StrevioCore/Services/LocalHLSRequestRouter.h"

namespace {

using namespace strevio;

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

std::string makeSessionRoot() {
  static const fuzz::FuzzScratchFolder folder("hls-request-fuzz");
  const std::string& pattern = folder.path();
  platform::FileIO::createDirectories(pattern + "/s/p0");
  platform::FileIO::writeFileAtomically(pattern + "/s/p0/seg0.ts", std::string(1000, 'x'));
  platform::FileIO::writeFileAtomically(pattern + "/s/p0/empty.ts", "");
  platform::FileIO::writeFileAtomically(pattern + "/secret.txt", "secret");
  return pattern;
}

void checkRange(const std::optional<LocalHLSByteRange>& range, int64_t size) {
  if (!range) return;
  if (range->start < 0 || range->start > range->end || range->end >= size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = makeSessionRoot();
  static const LocalHLSSessionState session("s", platform::Url::fileURL(root + "/s", true), false, 1, false);
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The reader, as receives of up to 4096 bytes deliver the input.
  LocalHLSRequestReader reader;
  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % LocalHLSRequestReader::kReceiveSize;
  for (std::size_t at = 0; at < size && !reader.isComplete(); at += piece) reader.append(input.substr(at, piece));
  const std::optional<std::string> request = reader.request();
  if (request && request->size() >= LocalHLSRequestReader::kSoftLimit + LocalHLSRequestReader::kReceiveSize) {
    __builtin_trap();
  }

  auto lookup = [](const std::string& id) -> std::optional<LocalHLSSessionState> {
    if (id == "s") return session;
    return std::nullopt;
  };
  // As given, and behind a valid request line so that the path and header rules are reached too.
  for (const std::string& text : {request.value_or(std::string()),
                                  "GET /" + std::string(kToken) + "/s/" + std::string(input) + " HTTP/1.1\r\n\r\n",
                                  "HEAD /" + std::string(kToken) + "/s/p0/seg0.ts HTTP/1.1\r\n" + std::string(input)}) {
    const LocalHLSRoute route = LocalHLSRequestRouter::route(text, kToken, lookup);
    switch (route.kind) {
      case LocalHLSRoute::Kind::refuse:
        if (route.status != "400 Bad Request" && route.status != "403 Forbidden" && route.status != "404 Not Found" &&
            route.status != "405 Method Not Allowed") {
          __builtin_trap();
        }
        break;
      case LocalHLSRoute::Kind::file:
        if (!route.filePath.starts_with(root + "/s/")) __builtin_trap();
        checkRange(route.range, route.fileSize);
        break;
      case LocalHLSRoute::Kind::playlist:
        if (!route.session) __builtin_trap();
        break;
      case LocalHLSRoute::Kind::closeWithoutAnswer:
        break;
    }
  }

  // The Range line on its own, against small, empty and huge files.
  const std::vector<std::string_view> lines{"GET / HTTP/1.1", input};
  for (int64_t fileSize : {int64_t{0}, int64_t{1}, int64_t{1000}, int64_t{INT64_MAX}}) {
    const auto range = LocalHLSByteRange::parseRangeHeader(lines, fileSize);
    if (fileSize <= 0 && range) __builtin_trap();
    checkRange(range, fileSize);
  }
  return 0;
}
