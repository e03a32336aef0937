#pragma once
// A locale value made from an identifier, as ICU reads it. Only describes the locale: nothing in the
// project formats or compares through the process locale, and this never changes it.
//
// The identifier may be a BCP 47 tag ("pt-BR", "zh-Hans") or an ICU name ("pt_BR"). One that is
// neither gives the root locale: empty language, script and region, tag "und".
#include <string>
#include <string_view>

namespace platform {

class Locale {
 public:
  explicit Locale(std::string_view identifier);

  // The identifier as given.
  const std::string& identifier() const { return identifier_; }
  // ICU's canonical name: "pt_BR", "zh_Hans"; empty for the root locale.
  const std::string& name() const { return name_; }
  const std::string& languageCode() const { return languageCode_; }  // "pt"
  const std::string& scriptCode() const { return scriptCode_; }      // "Hans", or empty
  const std::string& regionCode() const { return regionCode_; }      // "BR", or empty
  // The well-formed BCP 47 tag: "pt-BR", "zh-Hans", "und".
  const std::string& languageTag() const { return languageTag_; }

  // Two locales are the same when ICU names them the same.
  friend bool operator==(const Locale& a, const Locale& b) { return a.name_ == b.name_; }

 private:
  std::string identifier_;
  std::string name_;
  std::string languageCode_;
  std::string scriptCode_;
  std::string regionCode_;
  std::string languageTag_;
};

}  // namespace platform
