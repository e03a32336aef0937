#pragma once
// A test of texts in the interface language: a home of its own, in-memory user defaults, "en-US" as the
// system's language, and the language catalogs reloaded around the test so that none leaks into another.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/TestSupport.h"

namespace strevio::test {

class LocalizedTextTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    platform::PreferredLanguages::replaceSource([] { return std::vector<std::string>{"en-US"}; });
    tarn::TarnLocalizationStore::shared().reloadCatalogs();
  }
  void TearDown() override {
    tarn::TarnLocalizationStore::shared().reloadCatalogs();
    platform::PreferredLanguages::replaceSource({});
    platform::UserDefaults::replaceStandard(nullptr);
  }

  ScopedHome home_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
};

}  // namespace strevio::test
