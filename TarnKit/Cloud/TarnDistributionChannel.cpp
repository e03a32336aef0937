/*
 * Works out the distribution channel in force and converts channels to and from their text forms.
 * current() returns the runtime override if one is set; otherwise it gathers the build flag, the
 * main bundle's Info.plist and two environment variables and leaves the choice to detect(). The
 * override is the only mutable state shared here, and a mutex guards it.
 */
#include "TarnKit/Cloud/TarnDistributionChannel.h"

#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UnicodeText.h"

#ifndef STREVIO_COMPILED_FOR_APP_STORE
#define STREVIO_COMPILED_FOR_APP_STORE 0
#endif

namespace tarn {
namespace {

constexpr const char* kInfoKey = "TarnDistributionChannel";
constexpr const char* kEnvironmentKey = "TARN_DISTRIBUTION_CHANNEL";
constexpr const char* kSandboxKey = "APP_SANDBOX_CONTAINER_ID";

std::mutex& overrideLock() {
  static std::mutex lock;
  return lock;
}

// Hold overrideLock() for each access, reads included.
std::optional<TarnDistributionChannel>& runtimeOverride() {
  static std::optional<TarnDistributionChannel> channel;
  return channel;
}

// This platform has no store receipts: a copy from the App Store is only ever configured.
bool mainBundleHasStoreReceipt() { return false; }

}  // namespace

std::string_view TarnDistributionChannel::rawValue() const {
  switch (value_) {
    case directWeb:
      return "direct_web";
    case appStore:
      return "app_store";
    case googlePlay:
      return "google_play";
  }
  // Reached only by a value outside the three enumerators.
  return "direct_web";
}

// Compares with rawValue() itself, so the spellings live in one place.
std::optional<TarnDistributionChannel> TarnDistributionChannel::fromRawValue(std::string_view text) {
  for (Value value : allCases) {
    if (TarnDistributionChannel(value).rawValue() == text) return TarnDistributionChannel(value);
  }
  return std::nullopt;
}

// Not interchangeable with rawValue(): neither parse() nor fromRawValue() accepts "web_direct" or
// "apple_app_store".
std::string_view TarnDistributionChannel::billingSourceIdentifier() const {
  switch (value_) {
    case directWeb:
      return "web_direct";
    case appStore:
      return "apple_app_store";
    case googlePlay:
      return "google_play";
  }
  return "web_direct";
}

// For example, " MAS\n" becomes "mas" and gives appStore. An unknown or empty name gives nullopt,
// which lets detect() go on to its next source.
std::optional<TarnDistributionChannel> TarnDistributionChannel::parse(std::string_view text) {
  const std::string name =
      platform::UnicodeText::lowercased(platform::UnicodeText::trimmingWhitespaceAndNewlines(text));
  if (name == "app_store" || name == "appstore" || name == "mas" || name == "ios_app_store" || name == "apple") {
    return appStore;
  }
  if (name == "direct_web" || name == "direct" || name == "web" || name == "dmg" || name == "standalone") {
    return directWeb;
  }
  if (name == "google_play" || name == "play_store" || name == "play" || name == "android") return googlePlay;
  return std::nullopt;
}

// The first source that settles the matter wins: Info.plist, build flag, environment variable,
// then sandbox plus receipt. An Info.plist naming "dmg" therefore yields directWeb even in a build
// compiled for the App Store.
TarnDistributionChannel TarnDistributionChannel::detect(bool compileTimeAppStore,
                                                        const platform::PlistDictionary* infoDictionary,
                                                        const std::map<std::string, std::string>& environment,
                                                        std::optional<bool> hasMASReceipt,
                                                        std::optional<bool> isAppSandboxed) {
  if (infoDictionary != nullptr) {
    if (const auto found = infoDictionary->find(kInfoKey); found != infoDictionary->end()) {
      // A missing key, a value that is not a string and an unrecognised name all fall through to
      // the next source.
      if (const auto* text = found->second.get<std::string>()) {
        if (auto channel = parse(*text)) return *channel;
      }
    }
  }
  if (compileTimeAppStore) return appStore;
  if (const auto found = environment.find(kEnvironmentKey); found != environment.end()) {
    if (auto channel = parse(found->second)) return *channel;
  }
  // The presence of the variable counts, even with an empty value.
  const bool sandboxed = isAppSandboxed.value_or(environment.count(kSandboxKey) > 0);
  // Without a hasMASReceipt argument this is false here, so the last step then ends in directWeb
  // whatever the sandbox test says.
  const bool receipt = hasMASReceipt.value_or(mainBundleHasStoreReceipt());
  return sandboxed && receipt ? appStore : directWeb;
}

TarnDistributionChannel TarnDistributionChannel::current() {
  {
    // The inner block releases the lock before the slower lookup, which does not need it.
    std::lock_guard guard(overrideLock());
    if (const auto& channel = runtimeOverride()) return *channel;
  }
  std::map<std::string, std::string> environment;
  // Copies just the two variables detect() looks up; a further one read there must be added here.
  // Unset variables stay out of the map, because getenv returns null for them.
  for (const char* key : {kEnvironmentKey, kSandboxKey}) {
    if (const char* value = std::getenv(key)) environment[key] = value;
  }
  return detect(compiledForAppStore(), &platform::Bundle::main().infoDictionary(), environment);
}

void TarnDistributionChannel::setRuntimeOverride(std::optional<TarnDistributionChannel> channel) {
  std::lock_guard guard(overrideLock());
  runtimeOverride() = channel;
}

bool TarnDistributionChannel::compiledForAppStore() { return STREVIO_COMPILED_FOR_APP_STORE != 0; }

nlohmann::json TarnDistributionChannel::toJson() const { return std::string(rawValue()); }

TarnDistributionChannel TarnDistributionChannel::fromJson(const nlohmann::json& value) {
  // Checked first because get_ref on another type would throw the JSON library's own exception
  // instead of JsonDecodingError.
  if (!value.is_string()) throw platform::JsonDecodingError("Expected a distribution channel as a string");
  const auto& text = value.get_ref<const std::string&>();
  if (auto channel = fromRawValue(text)) return *channel;
  throw platform::JsonDecodingError("Unknown distribution channel '" + text + "'");
}

}  // namespace tarn
