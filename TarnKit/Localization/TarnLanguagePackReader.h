#pragma once
// Reading language pack files: "<code>.json" holds JSON, "<code>.json.lzfse" LZFSE-compressed JSON.
// The JSON is a TarnLocalizationPack or a flat object of texts to texts (which counts as its strings).
// The decoders never throw on content.
#include <optional>
#include <string>
#include <string_view>

#include "TarnKit/Localization/TarnLocalizationPack.h"

namespace tarn::TarnLanguagePackReader {

using TextMap = TarnLocalizationPack::TextMap;

struct Contents {
  TextMap strings;
  TextMap templates;
};

// True when the path's extension is "lzfse" in any letter case.
bool isCompressedPath(std::string_view path);

// The file's bytes, decompressed when isCompressedPath() (at most 64 MiB of them). Throws
// platform::FileError when the file cannot be read and TarnLocalizationError::decompressionFailed,
// naming the cause, when it cannot be decompressed.
std::string readFileData(const std::string& path);

// A JSON object whose every value is a string; nullopt otherwise.
std::optional<TextMap> decodeFlatMap(std::string_view data);

// A catalog file: a pack whose strings or templates are not empty, else a flat map as strings;
// nullopt when the data is neither.
std::optional<Contents> decodeCatalogData(std::string_view data);

// The custom override file: a flat map, else the strings of a pack (its templates are not used);
// nullopt when the data is neither.
std::optional<TextMap> decodeOverrideData(std::string_view data);

}  // namespace tarn::TarnLanguagePackReader
