/*
 * Gets from a pack file to text maps in two steps: readFileData() yields the JSON text and throws
 * on failure, while the decoders parse that text and answer nullopt for content they cannot use.
 * The catalog and override decoders accept the same two shapes but try them in opposite order.
 */
#include "TarnKit/Localization/TarnLanguagePackReader.h"

#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Compression/LZFSEDecoder.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/AsciiText.h"
#include "TarnKit/Localization/TarnLocalizationError.h"

namespace tarn::TarnLanguagePackReader {
namespace {

// One value that is not a string rejects the whole object, so a pack holding a "strings" object
// never passes as a flat map. An empty object gives an empty map, not nullopt.
std::optional<TextMap> flatMapOf(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  TextMap map;
  for (auto entry = value.begin(); entry != value.end(); ++entry) {
    if (!entry.value().is_string()) return std::nullopt;
    map.emplace(entry.key(), entry.value().get<std::string>());
  }
  return map;
}

// Far above any real pack, low enough that a damaged or hostile file cannot exhaust memory.
constexpr std::size_t kDecompressedPackLimit = 64 * 1024 * 1024;

}  // namespace

bool isCompressedPath(std::string_view path) {
  return platform::AsciiText::equalsIgnoringCase(platform::FilePaths::extension(path), "lzfse");
}

std::string readFileData(const std::string& path) {
  std::string data = platform::FileIO::readFile(path);
  if (!isCompressedPath(path)) return data;
  platform::LZFSEDecoder::Result decompressed = platform::LZFSEDecoder::decode(data, kDecompressedPackLimit);
  if (!decompressed) throw TarnLocalizationError::decompressionFailed(path, decompressed.error->what());
  // A member of a local is not moved implicitly on return; without std::move the decompressed
  // bytes would be copied.
  return std::move(decompressed.bytes);
}

std::optional<TextMap> decodeFlatMap(std::string_view data) {
  auto value = platform::JsonReader::parse(data);
  if (!value) return std::nullopt;
  return flatMapOf(*value);
}

std::optional<Contents> decodeCatalogData(std::string_view data) {
  auto value = platform::JsonReader::parse(data);
  if (!value) return std::nullopt;
  // fromJson() ignores unknown keys, so a flat {"Open": "Öffnen"} also decodes as a pack, with
  // both maps empty; the emptiness test sends it on to the flat reading.
  if (auto pack = TarnLocalizationPack::fromJson(*value);
      pack && (!pack->strings.empty() || !pack->templates.empty())) {
    return Contents{std::move(pack->strings), std::move(pack->templates)};
  }
  if (auto flat = flatMapOf(*value)) return Contents{std::move(*flat), {}};
  return std::nullopt;
}

std::optional<TextMap> decodeOverrideData(std::string_view data) {
  auto value = platform::JsonReader::parse(data);
  if (!value) return std::nullopt;
  // With the pack tried first, {"Open": "Öffnen"} would count as a pack without strings and lose
  // its text.
  if (auto flat = flatMapOf(*value)) return flat;
  if (auto pack = TarnLocalizationPack::fromJson(*value)) return std::move(pack->strings);
  return std::nullopt;
}

}  // namespace tarn::TarnLanguagePackReader
