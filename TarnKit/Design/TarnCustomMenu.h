#pragma once
// A whole top-level menu of an application's own: a title and its elements in display order.
#include <functional>
#include <string>
#include <vector>

#include "TarnKit/Design/TarnMenuElement.h"

namespace tarn {

class TarnCustomMenu {
 public:
  // A title that follows the interface language.
  TarnCustomMenu(TarnMenuElement::Title title, std::vector<TarnMenuElement> elements)
      : title_(std::move(title)), elements_(std::move(elements)) {}
  // A fixed title, the same in every language.
  TarnCustomMenu(std::string title, std::vector<TarnMenuElement> elements)
      : title_([fixed = std::move(title)] { return fixed; }), elements_(std::move(elements)) {}
  TarnCustomMenu(const char* title, std::vector<TarnMenuElement> elements)
      : TarnCustomMenu(std::string(title), std::move(elements)) {}

  const TarnMenuElement::Title& title() const { return title_; }
  const std::vector<TarnMenuElement>& elements() const { return elements_; }

 private:
  TarnMenuElement::Title title_;
  std::vector<TarnMenuElement> elements_;
};

}  // namespace tarn
