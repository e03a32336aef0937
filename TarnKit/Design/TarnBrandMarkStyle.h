#pragma once
// What a brand mark shows: a given application's emblem, the running application's (looked up each time the
// mark is built), or the suite mark alone.
#include <optional>

#include "TarnKit/Design/Emblems/TarnAppIdentity.h"

namespace tarn {

class TarnBrandMarkStyle {
 public:
  enum class Kind { app, currentApp, veyraSuite };

  static TarnBrandMarkStyle app(TarnAppIdentity identity) { return TarnBrandMarkStyle(Kind::app, identity); }
  static TarnBrandMarkStyle currentApp() { return TarnBrandMarkStyle(Kind::currentApp, std::nullopt); }
  static TarnBrandMarkStyle veyraSuite() { return TarnBrandMarkStyle(Kind::veyraSuite, std::nullopt); }

  Kind kind() const { return kind_; }
  // The application of an `app` style.
  std::optional<TarnAppIdentity> identity() const { return identity_; }

  friend bool operator==(const TarnBrandMarkStyle&, const TarnBrandMarkStyle&) = default;

 private:
  TarnBrandMarkStyle(Kind kind, std::optional<TarnAppIdentity> identity) : kind_(kind), identity_(identity) {}

  Kind kind_;
  std::optional<TarnAppIdentity> identity_;
};

}  // namespace tarn
