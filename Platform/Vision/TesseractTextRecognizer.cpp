/*
 * Recognizes lines of text in a picture with Tesseract's LSTM engine. Requested language codes are
 * mapped through a table to Tesseract's names, reduced to those whose data is installed and joined
 * into one list for the engine. recognize then walks the result line by line and returns text, a
 * box in fractions of the picture and a confidence. Each call sets up its own engine; only the
 * list of installed languages is shared and kept.
 */
#include "Platform/Vision/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "Platform/Text/AsciiText.h"

namespace platform {
namespace {

struct LanguageName {
  const char* code;
  const char* tesseract;
};

// By the language subtag (lower case); scripts of Chinese first, since they need the script subtag.
constexpr LanguageName languageNames[] = {
    {"zh-hant", "chi_tra"}, {"zh-tw", "chi_tra"}, {"zh-hk", "chi_tra"}, {"zh-hans", "chi_sim"}, {"zh", "chi_sim"},
    {"en", "eng"},          {"tr", "tur"},        {"de", "deu"},        {"fr", "fra"},          {"es", "spa"},
    {"it", "ita"},          {"pt", "por"},        {"nl", "nld"},        {"ru", "rus"},          {"uk", "ukr"},
    {"ja", "jpn"},          {"ko", "kor"},        {"ar", "ara"},        {"pl", "pol"},          {"sv", "swe"},
};

// Tesseract's diagnostics go to its debug file, standard error unless one is named.
void silence(tesseract::TessBaseAPI& api) { api.SetVariable("debug_file", "/dev/null"); }

// Starts a throwaway engine with "eng" just to ask for the list. If that fails the list is empty,
// and unavailableLanguages then reports all the codes it is given.
std::vector<std::string> installedLanguages() {
  tesseract::TessBaseAPI probe;
  silence(probe);
  if (probe.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return {};
  std::vector<std::string> languages;
  probe.GetAvailableLanguagesAsVector(&languages);
  probe.End();
  return languages;
}

// Tesseract's name for the code when its data is installed.
std::optional<std::string> installedLanguage(const std::string& code) {
  // Filled on the first call and kept for the life of the process, so language data added later is
  // not noticed until a restart.
  static const std::vector<std::string> installed = installedLanguages();
  auto name = TesseractTextRecognizer::tesseractLanguage(code);
  if (!name || std::find(installed.begin(), installed.end(), *name) == installed.end()) return std::nullopt;
  return name;
}

// Keeps the caller's order and drops unknown or missing languages: "en", "xx", "en-GB", "tr" gives
// "eng+tur" when both are installed. With nothing left it falls back to "eng", so recognize always
// has a language to ask for.
std::string tesseractLanguageList(const std::vector<std::string>& codes) {
  std::vector<std::string> chosen;
  for (const std::string& code : codes) {
    const auto name = installedLanguage(code);
    if (!name) continue;
    if (std::find(chosen.begin(), chosen.end(), *name) == chosen.end()) chosen.push_back(*name);
  }
  if (chosen.empty()) return "eng";
  std::string list = chosen.front();
  for (std::size_t i = 1; i < chosen.size(); ++i) list += "+" + chosen[i];
  return list;
}

// A null text counts as empty, which makes recognize skip the line.
std::string trimmedLine(const char* text) {
  std::string line = text ? text : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

std::shared_ptr<TextRecognizer> TextRecognizer::system() { return std::make_shared<TesseractTextRecognizer>(); }

// Uses the same lookup as recognize, so these are the codes it would leave out. They come back
// spelled as given, a repeated one once.
std::vector<std::string> TesseractTextRecognizer::unavailableLanguages(const std::vector<std::string>& languages) {
  std::vector<std::string> missing;
  for (const std::string& code : languages)
    if (!installedLanguage(code) && std::find(missing.begin(), missing.end(), code) == missing.end())
      missing.push_back(code);
  return missing;
}

// The first matching entry wins. "zh_TW" becomes "zh-tw" and finds "chi_tra" before the plain "zh"
// entry could claim it as "chi_sim".
std::optional<std::string> TesseractTextRecognizer::tesseractLanguage(const std::string& code) {
  std::string lowered = AsciiText::lowercased(code);
  std::replace(lowered.begin(), lowered.end(), '_', '-');
  for (const LanguageName& name : languageNames) {
    const std::string_view key = name.code;
    // A longer code matches only when "-" follows the key: "en-US" matches "en", but "eng" does
    // not.
    if (lowered == key ||
        (lowered.size() > key.size() && lowered.compare(0, key.size(), key) == 0 && lowered[key.size()] == '-')) {
      return std::string(name.tesseract);
    }
  }
  return std::nullopt;
}

std::vector<RecognizedTextLine> TesseractTextRecognizer::recognize(const GraphicsImage& image,
                                                                   const std::vector<std::string>& languages,
                                                                   bool accurate, bool /*cpuOnly*/) {
  // Sides within the limits keep the row length inside Tesseract's int.
  if (!image.isWithinLimits()) return {};
  tesseract::TessBaseAPI api;
  // Set before Init so that messages from loading the language data are silenced too.
  silence(api);
  const std::string languageList = tesseractLanguageList(languages);
  if (api.Init(nullptr, languageList.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    throw TextRecognitionError("Text recognition could not start for the languages " + languageList);
  }
  // Accurate mode lets Tesseract find the page layout; the other takes the picture as a single
  // block of text and skips the attempt at inverted text.
  api.SetPageSegMode(accurate ? tesseract::PSM_AUTO : tesseract::PSM_SINGLE_BLOCK);
  if (!accurate) api.SetVariable("tessedit_do_invert", "0");
  api.SetImage(image.rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height), 4,
               static_cast<int>(image.width) * 4);
  if (api.Recognize(nullptr) != 0) throw TextRecognitionError("Text recognition failed");

  std::vector<RecognizedTextLine> lines;
  std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
  if (!iterator) return lines;
  const double width = image.width;
  const double height = image.height;
  do {
    // In a do-while loop, continue jumps to the condition, so Next still advances past a skipped
    // line.
    if (iterator->Empty(tesseract::RIL_TEXTLINE)) continue;
    // Tesseract allocates this text with new[] and leaves freeing it to the caller.
    std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
    std::string line = trimmedLine(text.get());
    if (line.empty()) continue;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!iterator->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
    const float confidence = std::clamp(iterator->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
    // Tesseract counts pixels from the top left, while this box has its origin at the bottom left
    // in fractions of the picture. With height 200, top 130 and bottom 150, y is 1 - 150 / 200 =
    // 0.25 and the height 0.1.
    lines.push_back({std::move(line),
                     Rect{left / width, 1.0 - bottom / height, (right - left) / width, (bottom - top) / height},
                     confidence});
  } while (iterator->Next(tesseract::RIL_TEXTLINE));
  api.End();
  return lines;
}

}  // namespace platform
