/*
 * Checks the four log levels against one table that holds their order, raw strings and labels. Raw
 * strings are used for parsing and JSON, labels are a separate upper-case form, and both lookups
 * must lead back to the same level.
 */
#include "TarnKit/Utilities/TarnLogLevel.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"

namespace tarn {
namespace {

TEST(TarnLogLevelTests, RawValuesLabelsAndOrder) {
  const struct {
    TarnLogLevel level;
    std::string raw;
    std::string label;
  } rows[] = {{TarnLogLevel::debug, "debug", "DEBUG"},
              {TarnLogLevel::info, "info", "INFO"},
              {TarnLogLevel::warn, "warn", "WARN"},
              {TarnLogLevel::error, "error", "ERROR"}};
  // The index ties the table to allTarnLogLevels, so rows must stay in rising severity. Comparing
  // neighbours is enough to prove the whole order, because less-than carries over from pair to
  // pair.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(allTarnLogLevels[i], rows[i].level);
    EXPECT_EQ(rawValue(rows[i].level), rows[i].raw);
    EXPECT_EQ(label(rows[i].level), rows[i].label);
    EXPECT_EQ(tarnLogLevel(rows[i].raw), rows[i].level);
    EXPECT_EQ(toJson(rows[i].level), nlohmann::json(rows[i].raw));
    EXPECT_EQ(tarnLogLevelFromJson(nlohmann::json(rows[i].raw)), rows[i].level);
    if (i > 0) {
      EXPECT_LT(rows[i - 1].level, rows[i].level);
    }
  }
}

// Matching is exact: labels such as "INFO" and near names such as "warning" are refused. JSON
// decoding throws, while the plain string lookup returns an empty optional.
TEST(TarnLogLevelTests, DecodingAnythingElseFails) {
  for (const nlohmann::json& value : {nlohmann::json("INFO"), nlohmann::json("warning"), nlohmann::json("fatal"),
                                      nlohmann::json(""), nlohmann::json(1), nlohmann::json(nullptr)}) {
    EXPECT_THROW(tarnLogLevelFromJson(value), platform::JsonDecodingError) << value.dump();
  }
  EXPECT_EQ(tarnLogLevel("Info"), std::nullopt);
}

}  // namespace
}  // namespace tarn
