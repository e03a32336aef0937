/*
 * Checks how language tags are built from locale variables, and that an installed source takes
 * their place. The table test passes its own lookup function and leaves the real environment
 * alone, while the second test sets real variables and has them restored at scope end.
 */
#include "Platform/Defaults/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace platform {
namespace {

// Restores the previous value on destruction, or unsets the variable if it had none, so empty and
// unset stay distinct. The name is kept as a bare pointer and must outlive the object, as a string
// literal does.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied into a string before setenv runs, since that call may invalidate the pointer from
    // getenv.
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(PreferredLanguagesTests, ReadsLanguageThenTheFirstSetLocaleVariable) {
  struct Row {
    std::map<std::string, std::string> environment;
    std::vector<std::string> expected;
  };
  // LANGUAGE is split at colons and comes before the locale; empty entries and C are dropped, so
  // ":fr::C:" leaves fr. An empty LC_ALL counts as not set.
  const std::vector<Row> rows = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
      {{{"LANG", "sr_RS.UTF-8@latin"}}, {"sr-RS"}},
      {{{"LANG", "ca_ES@valencia"}}, {"ca-ES"}},
      {{{"LANGUAGE", "fr_CA:en_US:de"}, {"LANG", "tr_TR.UTF-8"}}, {"fr-CA", "en-US", "de", "tr-TR"}},
      {{{"LANGUAGE", ":fr::C:"}}, {"fr"}},
      // The first variable that is set wins, even when it names no language.
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {}},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "fr_FR"}}, {}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "POSIX"}, {"LANG", "fr_FR"}}, {}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "nb_NO.UTF-8"}, {"LANG", "fr_FR"}}, {"nb-NO"}},
      {{{"LC_ALL", "pt_BR"}, {"LANG", "fr_FR"}}, {"pt-BR"}},
  };
  for (const Row& row : rows) {
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      auto it = row.environment.find(std::string(name));
      if (it == row.environment.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(PreferredLanguages::fromEnvironment(lookup), row.expected);
  }
}

TEST(PreferredLanguagesTests, AnInstalledSourceReplacesTheEnvironment) {
  PreferredLanguages::replaceSource([] { return std::vector<std::string>{"ja-JP", "en"}; });
  EXPECT_EQ(PreferredLanguages::system(), (std::vector<std::string>{"ja-JP", "en"}));
  // An empty function removes the installed source, so system() reads the environment again.
  PreferredLanguages::replaceSource({});

  ScopedVariable language("LANGUAGE", "");
  ScopedVariable all("LC_ALL", "it_IT.UTF-8");
  EXPECT_EQ(PreferredLanguages::system(), (std::vector<std::string>{"it-IT"}));
}

}  // namespace
}  // namespace platform
