/*
 * Checks how a distribution channel is named, parsed and detected. Text is read in two ways:
 * fromRawValue() and fromJson() want the exact raw value, while parse() also takes aliases and
 * ignores letter case. detect() is handed its inputs as arguments, so its rules can be tried with
 * made-up values. current() depends on the process environment and the runtime override instead,
 * so its test has to set and clear those shared settings step by step.
 */
#include "TarnKit/Cloud/TarnDistributionChannel.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"

namespace tarn {
namespace {

using Channel = TarnDistributionChannel;
using Environment = std::map<std::string, std::string>;

TEST(TarnDistributionChannelTests, CasesRawValuesAndFlags) {
  const struct {
    Channel channel;
    const char* raw;
    const char* billing;
    bool storeKit;
    bool webLinks;
  } rows[] = {
      {Channel::directWeb, "direct_web", "web_direct", false, true},
      {Channel::appStore, "app_store", "apple_app_store", true, false},
      {Channel::googlePlay, "google_play", "google_play", false, true},
  };
  // The loop pairs rows with allCases by index, so the rows must keep the order of that list.
  // Stopping here on another size keeps allCases[i] in range and shows that a new channel needs a
  // row of its own.
  ASSERT_EQ(Channel::allCases.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& row = rows[i];
    EXPECT_EQ(Channel(Channel::allCases[i]), row.channel);
    EXPECT_EQ(row.channel.rawValue(), row.raw);
    EXPECT_EQ(row.channel.billingSourceIdentifier(), row.billing);
    EXPECT_EQ(row.channel.usesAppleStoreKitBilling(), row.storeKit);
    // One flag serves both link checks because their answers agree for each of the three channels.
    EXPECT_EQ(row.channel.allowsExternalWebTopUpLinks(), row.webLinks);
    EXPECT_EQ(row.channel.allowsExternalPortalManagementLinks(), row.webLinks);
    EXPECT_EQ(Channel::fromRawValue(row.raw), row.channel);
    EXPECT_EQ(Channel::fromJson(row.channel.toJson()), row.channel);
  }
  // Letter case counts here, whereas parse() reads " App_Store \n" as the store channel.
  EXPECT_EQ(Channel::fromRawValue("App_Store"), std::nullopt);
  std::unordered_set<Channel> set{Channel::appStore, Channel::appStore, Channel::directWeb};
  EXPECT_EQ(set.size(), 2u);
}

TEST(TarnDistributionChannelTests, DecodingAcceptsOnlyRawValues) {
  // JSON gets no leniency: the alias "direct" throws although parse() accepts it, and a number
  // throws as well.
  EXPECT_THROW(Channel::fromJson("direct"), platform::JsonDecodingError);
  EXPECT_THROW(Channel::fromJson(1), platform::JsonDecodingError);
  EXPECT_EQ(Channel::parse("direct"), Channel::directWeb);
}

TEST(TarnDistributionChannelTests, ParsesNamesAndAliases) {
  // White space around a name is dropped but not inside it, so " App_Store \n" matches while "app
  // store" gives std::nullopt.
  const struct {
    const char* text;
    std::optional<Channel> channel;
  } rows[] = {
      {"app_store", Channel::appStore},
      {"AppStore", Channel::appStore},
      {"mas", Channel::appStore},
      {"ios_app_store", Channel::appStore},
      {"apple", Channel::appStore},
      {" App_Store \n", Channel::appStore},
      {"direct_web", Channel::directWeb},
      {"direct", Channel::directWeb},
      {"WEB", Channel::directWeb},
      {"dmg", Channel::directWeb},
      {"standalone", Channel::directWeb},
      {"google_play", Channel::googlePlay},
      {"play_store", Channel::googlePlay},
      {"PLAY", Channel::googlePlay},
      {"android", Channel::googlePlay},
      {"itch", std::nullopt},
      {"", std::nullopt},
      {"app store", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(Channel::parse(row.text), row.channel) << "'" << row.text << "'";
}

TEST(TarnDistributionChannelTests, DetectsInOrder) {
  const platform::PlistDictionary none;
  const platform::PlistDictionary infoStore{{"TarnDistributionChannel", " App_Store "}};
  const platform::PlistDictionary infoDirect{{"TarnDistributionChannel", "direct"}};
  const platform::PlistDictionary infoUnknown{{"TarnDistributionChannel", "itch"}};
  const platform::PlistDictionary infoNotText{{"TarnDistributionChannel", int64_t{1}}};
  const Environment empty;
  const Environment play{{"TARN_DISTRIBUTION_CHANNEL", "PLAY"}};
  const Environment android{{"TARN_DISTRIBUTION_CHANNEL", "android"}};
  const Environment unknown{{"TARN_DISTRIBUTION_CHANNEL", "itch"}};
  const Environment sandboxed{{"APP_SANDBOX_CONTAINER_ID", ""}};
  const std::optional<bool> unset;

  // A recognised info value wins even over the store build flag, and that flag wins over the
  // environment: with the flag set, "PLAY" in the environment still gives appStore. An info value
  // that is unknown or not text is passed over, so infoUnknown with "PLAY" gives googlePlay. A
  // receipt counts only together with a sandbox, and directWeb is the answer when nothing else
  // decides.
  const struct {
    const char* label;
    bool compileTimeAppStore;
    // A pointer, because there may be no info dictionary at all, as in the first row.
    const platform::PlistDictionary* info;
    const Environment& environment;
    std::optional<bool> receipt;
    // When unset, the sandbox is judged from the environment. A given value takes precedence:
    // false together with the sandboxed environment and a receipt still yields directWeb.
    std::optional<bool> sandbox;
    Channel expected;
  } rows[] = {
      {"nothing, unsandboxed", false, nullptr, empty, unset, unset, Channel::directWeb},
      {"sandboxed, no receipt", false, &none, sandboxed, unset, unset, Channel::directWeb},
      {"sandboxed with receipt", false, &none, sandboxed, true, unset, Channel::appStore},
      {"receipt, not sandboxed", false, &none, empty, true, unset, Channel::directWeb},
      {"sandbox given", false, &none, empty, true, true, Channel::appStore},
      {"sandbox given false", false, &none, sandboxed, true, false, Channel::directWeb},
      {"info with blanks", false, &infoStore, play, unset, unset, Channel::appStore},
      {"unknown info, environment decides", false, &infoUnknown, play, unset, unset, Channel::googlePlay},
      {"info not text", false, &infoNotText, android, unset, unset, Channel::googlePlay},
      {"unknown environment", false, &none, unknown, unset, unset, Channel::directWeb},
      {"compiled for store, info first", true, &infoDirect, empty, unset, unset, Channel::directWeb},
      {"compiled for store", true, &none, play, unset, unset, Channel::appStore},
      {"compiled for store, unknown info", true, &infoUnknown, empty, unset, unset, Channel::appStore},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Channel::detect(row.compileTimeAppStore, row.info, row.environment, row.receipt, row.sandbox),
              row.expected)
        << row.label;
  }
}

TEST(TarnDistributionChannelTests, CurrentHonoursTheOverrideAndTheEnvironment) {
  // In detect() the store build flag outranks the environment, so the expectations below hold only
  // when it is off. The variables are then removed first, so that values inherited from the shell
  // running the tests cannot decide the result.
  EXPECT_FALSE(Channel::compiledForAppStore());
  ::unsetenv("TARN_DISTRIBUTION_CHANNEL");
  ::unsetenv("APP_SANDBOX_CONTAINER_ID");
  EXPECT_EQ(Channel::current(), Channel::directWeb);

  ::setenv("TARN_DISTRIBUTION_CHANNEL", "android", 1);
  EXPECT_EQ(Channel::current(), Channel::googlePlay);
  Channel::setRuntimeOverride(Channel::appStore);
  EXPECT_EQ(Channel::current(), Channel::appStore);
  // Without the override the environment decides again, which shows that current() does not hold
  // on to the overriding channel.
  Channel::setRuntimeOverride(std::nullopt);
  EXPECT_EQ(Channel::current(), Channel::googlePlay);

  // Sandboxed, but this platform never has a store receipt.
  ::unsetenv("TARN_DISTRIBUTION_CHANNEL");
  ::setenv("APP_SANDBOX_CONTAINER_ID", "x", 1);
  EXPECT_EQ(Channel::current(), Channel::directWeb);
  ::unsetenv("APP_SANDBOX_CONTAINER_ID");
}

}  // namespace
}  // namespace tarn
