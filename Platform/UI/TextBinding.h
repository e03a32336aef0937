#pragma once
// Two-way access to a piece of text state owned by a view model: the field reads it when built and calls the
// setter when the text changes.
#include <functional>
#include <string>

namespace platform::ui {

struct TextBinding {
  std::function<std::string()> get;
  std::function<void(const std::string&)> set;

  std::string value() const { return get ? get() : std::string(); }
};

}  // namespace platform::ui
