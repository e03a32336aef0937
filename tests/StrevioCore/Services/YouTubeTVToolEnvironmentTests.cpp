/*
 * Pins down how PATH is extended with the tool folders, first on given strings and then on a copy
 * of this process's own environment.
 */
#include "StrevioCore/Services/YouTubeTVToolEnvironment.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace strevio {
namespace {

TEST(YouTubeTVToolEnvironmentTests, PutsTheToolFoldersOnPath) {
  // These folders go in front of a PATH that lacks the text "/opt/homebrew/bin". The third row
  // shows that the text counts even inside a longer folder name, leaving PATH unchanged. Empty and
  // unset both give the folders alone, with no trailing colon.
  const std::string folders = "/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
  const struct {
    std::optional<std::string> path;
    std::string expected;
  } rows[] = {
      {"/usr/bin", folders + ":/usr/bin"},
      {"/opt/homebrew/bin:/usr/bin", "/opt/homebrew/bin:/usr/bin"},
      {"/usr/bin:/x/opt/homebrew/binaries", "/usr/bin:/x/opt/homebrew/binaries"},
      {"", folders},
      {std::nullopt, folders},
  };
  for (const auto& row : rows) {
    const std::optional<std::string_view> path = row.path ? std::optional<std::string_view>(*row.path) : std::nullopt;
    EXPECT_EQ(YouTubeTVToolEnvironment::enrichedPath(path), row.expected) << row.path.value_or("<unset>");
  }
}

TEST(YouTubeTVToolEnvironmentTests, CopiesThisProcesssEnvironmentAndReplacesOnlyPath) {
  ::setenv("STREVIO_TV_ENVIRONMENT_PROBE", "kept=as is", 1);
  // The copy is taken while the probe is set, and the probe is removed before at(), which throws
  // on a missing key. The equals sign in the value shows that only the first one separates name
  // from value.
  const auto environment = YouTubeTVToolEnvironment::enrichedEnvironment();
  ::unsetenv("STREVIO_TV_ENVIRONMENT_PROBE");
  EXPECT_EQ(environment.at("STREVIO_TV_ENVIRONMENT_PROBE"), "kept=as is");
  const char* path = std::getenv("PATH");
  EXPECT_EQ(environment.at("PATH"),
            YouTubeTVToolEnvironment::enrichedPath(path ? std::optional<std::string_view>(path) : std::nullopt));
}

}  // namespace
}  // namespace strevio
