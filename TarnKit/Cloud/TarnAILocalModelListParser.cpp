/*
 * Turns the reply of a local model server into entries. Both public functions give their key names
 * to one shared parser, which checks the shape of the whole list before it collects names and, for
 * Ollama, sizes.
 */
#include "TarnKit/Cloud/TarnAILocalModelListParser.h"

#include <cmath>

#include "Platform/Json/JsonReader.h"

namespace tarn::TarnAILocalModelListParser {
namespace {

std::optional<std::vector<Entry>> parseList(std::string_view body, const char* listKey, const char* nameKey,
                                            bool readSize) {
  auto value = platform::JsonReader::parse(body);
  if (!value || !value->is_object()) return std::nullopt;
  auto list = value->find(listKey);
  if (list == value->end() || !list->is_array()) return std::nullopt;
  // A separate pass, so the outcome does not depend on position: [{"name": "a"}, 3] under "models"
  // gives std::nullopt, while [{"name": "a"}, {}] gives one entry.
  for (const auto& element : *list) {
    if (!element.is_object()) return std::nullopt;
  }
  std::vector<Entry> entries;
  for (const auto& element : *list) {
    auto name = element.find(nameKey);
    if (name == element.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) continue;
    Entry entry{name->get<std::string>(), std::nullopt};
    if (readSize) {
      auto size = element.find("size");
      if (size != element.end() && size->is_number()) {
        // Must be tested before is_number_integer, which is true for unsigned values too; a value
        // above INT64_MAX would then be read as a negative one.
        if (size->is_number_unsigned()) {
          if (size->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
            entry.sizeBytes = static_cast<int64_t>(size->get<uint64_t>());
        } else if (size->is_number_integer()) {
          if (size->get<int64_t>() >= 0) entry.sizeBytes = size->get<int64_t>();
        } else {
          const double number = std::trunc(size->get<double>());
          // The bound is 2^63, exact as a double where INT64_MAX is not. Casting a number outside
          // the range would be undefined; 1.9 arrives here as 1.
          if (std::isfinite(number) && number >= 0 && number < 9223372036854775808.0) {
            entry.sizeBytes = static_cast<int64_t>(number);
          }
        }
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::optional<std::vector<Entry>> parseOllamaTags(std::string_view body) {
  return parseList(body, "models", "name", true);
}

std::optional<std::vector<Entry>> parseLMStudioModels(std::string_view body) {
  return parseList(body, "data", "id", false);
}

}  // namespace tarn::TarnAILocalModelListParser
