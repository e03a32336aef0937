/*
 * Puts a stored read failure into words, as a fixed token for programs or as a cause phrase for
 * people. Both languages come from one switch that returns the English and Turkish phrases side by
 * side, so a new cause has to supply the two together. Causes that lie in the file itself branch
 * again on the errno, and the decoder's message is filtered before it enters a phrase. No state is
 * kept; every call builds its text from the failure's fields.
 */
#include "StrevioCore/Services/PlaybackLibraryStoreReadFailure.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "Platform/Files/FileIO.h"
#include "Platform/Text/TextScanning.h"
#include "Platform/Text/UTF8.h"

namespace strevio {
namespace {

// The decoder's message names keys taken from the document; a key may hold anything, so controls that a
// terminal would obey are replaced and the text is cut to a readable length.
std::string printable(std::string_view text) {
  // Cutting before the loop bounds the work by what will be shown, however long the message is.
  const std::string_view shown = platform::TextScanning::characterPrefix(text, 160);
  std::string out;
  out.reserve(shown.size());
  for (std::size_t at = 0; at < shown.size();) {
    // The loop relies on step.length being at least 1 for invalid bytes too; a zero would keep it
    // here for good.
    const platform::UTF8::Step step = platform::UTF8::decodeStep(shown, at);
    const char32_t c = step.codePoint;
    // Covers the C0 controls, DEL and the C1 controls. An escape (0x1B) becomes U+FFFD, and so do
    // tab and newline, which keeps the phrase on one line.
    if (!step.valid || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(shown.substr(at, step.length));
    }
    at += step.length;
  }
  // Both sizes are in bytes and shown is a prefix of text, so a shorter shown means that something
  // was cut.
  if (shown.size() < text.size()) out += "\xE2\x80\xA6";
  return out;
}

// English and Turkish.
using Pair = std::pair<std::string, std::string>;

Pair fileCause(int errorNumber) {
  switch (errorNumber) {
    case EISDIR:
      return {"it is a folder", "bir klasör"};
    case EINVAL:
      // FileIO refuses FIFOs, sockets and devices with EINVAL rather than wait on them.
      return {"it is not a regular file", "normal bir dosya değil"};
    case ELOOP:
      return {"its symbolic links form a loop", "sembolik bağlantıları bir döngü oluşturuyor"};
    case EACCES:
    case EPERM:
      return {"permission denied", "erişim izni yok"};
    // An errno without a phrase of its own puts the same system text into both languages.
    default: {
      const std::string system = platform::FileIO::describeError(errorNumber);
      return {"it could not be read (" + system + ")", "okunamadı (" + system + ")"};
    }
  }
}

Pair describe(const PlaybackLibraryStoreReadFailure& failure) {
  using Kind = PlaybackLibraryStoreReadFailure::Kind;
  switch (failure.kind) {
    case Kind::fileUnreadable:
      return fileCause(failure.errorNumber);
    case Kind::empty:
      return {"the file is empty", "dosya boş"};
    case Kind::notUTF8:
      return {"the file is not UTF-8 text", "dosya UTF-8 metni değil"};
    case Kind::notJSON:
      return {"the file is not valid JSON (it may be cut short)", "dosya geçerli JSON değil (yarıda kesilmiş olabilir)"};
    case Kind::notAnObject:
      return {"the JSON value is not an object", "JSON değeri bir nesne değil"};
    case Kind::tooLarge: {
      // A file of 314572800 bytes reads "300.0 MiB"; the limit, 256 << 20 bytes, shifts back to
      // 256.
      const std::string size = fmt::format("{:.1f} MiB", static_cast<double>(failure.sizeBytes) / (1024.0 * 1024.0));
      const auto largest = PlaybackLibraryStoreReadFailure::kLargestDocumentBytes >> 20;
      return {fmt::format("the file is {}, larger than the {} MiB a library document can be", size, largest),
              fmt::format("dosya {}, bir kitaplık belgesinin olabileceği {} MiB'tan büyük", size, largest)};
    }
    case Kind::holdsNul:
      return {"the file holds NUL bytes (it may be damaged)", "dosya NUL baytları içeriyor (bozulmuş olabilir)"};
    case Kind::recordUnreadable: {
      const std::string shown = printable(failure.detail);
      return {"a record in it cannot be decoded (" + shown + ")", "içindeki bir kayıt çözülemiyor (" + shown + ")"};
    }
  }
  // Reached only by a kind outside the enumerators, and then both phrases are empty. Leaving out a
  // default lets compilers warn when a new kind has no case.
  return {};
}

}  // namespace

std::string PlaybackLibraryStoreReadFailure::token() const {
  switch (kind) {
    case Kind::fileUnreadable:
      return "file-unreadable";
    case Kind::empty:
      return "empty";
    case Kind::notUTF8:
      return "not-utf8";
    case Kind::notJSON:
      return "not-json";
    case Kind::notAnObject:
      return "not-an-object";
    case Kind::recordUnreadable:
      return "record-unreadable";
    case Kind::tooLarge:
      return "too-large";
    case Kind::holdsNul:
      return "holds-nul";
  }
  return "unknown";
}

// Builds the pair and keeps one half, so the two descriptions cannot disagree about the cause.
std::string PlaybackLibraryStoreReadFailure::englishDescription() const { return describe(*this).first; }

std::string PlaybackLibraryStoreReadFailure::turkishDescription() const { return describe(*this).second; }

}  // namespace strevio
