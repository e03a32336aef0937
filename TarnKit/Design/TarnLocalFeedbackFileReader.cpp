#include "TarnKit/Design/TarnLocalFeedbackFileReader.h"

#include <exception>

#include "Platform/Files/ReadOnlyFile.h"

namespace tarn {

TarnFeedbackFileReader::Result TarnLocalFeedbackFileReader::read(const std::string& path, std::size_t maxBytes) {
  using Outcome = Result::Outcome;
  try {
    const platform::ReadOnlyFile file = platform::ReadOnlyFile::open(path);
    if (file.size() < 0) return {Outcome::unreadable, {}};
    if (static_cast<uint64_t>(file.size()) > maxBytes) return {Outcome::tooLarge, {}};
    // One byte more than allowed tells a file that grew since it was opened.
    std::string bytes = file.readAt(0, maxBytes + 1);
    if (bytes.size() > maxBytes) return {Outcome::tooLarge, {}};
    return {Outcome::read, std::move(bytes)};
  } catch (const std::exception&) {
    return {Outcome::unreadable, {}};
  }
}

}  // namespace tarn
