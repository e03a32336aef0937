#pragma once
// The filter chips above the merged model list, in chip order.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "TarnKit/Localization/TarnLanguage.h"

namespace tarn {

class TarnAIModelFilterCategory {
 public:
  enum Case : uint8_t { all, veyra, cloud, local, installed, reasoning, vision };
  static constexpr std::array<Case, 7> allCases = {all, veyra, cloud, local, installed, reasoning, vision};

  constexpr TarnAIModelFilterCategory(Case value) : value_(value) {}

  constexpr Case value() const { return value_; }
  // "all", "veyra", "cloud", "local", "installed", "reasoning", "vision"; also the chip's identity.
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  // Exactly one of the seven raw values (case-sensitive); nothing for any other text.
  static std::optional<TarnAIModelFilterCategory> fromRawValue(std::string_view text);

  // The chip's title; "Veyra" is a name and stays untranslated.
  std::string title(TarnLanguage language) const;

  friend constexpr bool operator==(TarnAIModelFilterCategory a, TarnAIModelFilterCategory b) {
    return a.value_ == b.value_;
  }

 private:
  Case value_;
};

}  // namespace tarn

template <>
struct std::hash<tarn::TarnAIModelFilterCategory> {
  std::size_t operator()(tarn::TarnAIModelFilterCategory category) const noexcept {
    return std::hash<int>()(static_cast<int>(category.value()));
  }
};
