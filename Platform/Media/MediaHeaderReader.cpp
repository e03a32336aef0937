/*
 * Picks a header reader by the file's content, trying ISO media first and then Matroska, and turns
 * every standard exception into nullopt.
 */
#include "Platform/Media/MediaHeaderReader.h"

#include "Platform/Files/ReadOnlyFile.h"
#include "Platform/Media/ISOMediaHeaderReader.h"
#include "Platform/Media/MatroskaHeaderReader.h"
#include "Platform/Media/MediaByteSource.h"

namespace platform::MediaHeaderReader {

std::optional<MediaAsset> read(const std::string& path) {
  try {
    const ReadOnlyFile file = ReadOnlyFile::open(path);
    MediaByteSource source;
    source.size = file.size();
    // Captures the local file by reference, so the source must not be kept beyond this call.
    source.read = [&file](int64_t offset, std::size_t maxBytes) { return file.readAt(offset, maxBytes); };
    if (ISOMediaHeaderReader::looksLikeISOMedia(source)) return ISOMediaHeaderReader::read(source, path);
    if (MatroskaHeaderReader::looksLikeMatroska(source)) return MatroskaHeaderReader::read(source, path);
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::MediaHeaderReader
