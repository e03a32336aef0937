#pragma once
// Per-user preferences: a dictionary of typed property-list values per domain.
//
// The file-backed store keeps one property list per domain at
// $XDG_CONFIG_HOME/Veyra/<domain>.plist (else ~/.config/Veyra/<domain>.plist). Reads see changes made by
// other processes (the file is re-read when it changed on disk); each change rewrites the file
// atomically while holding an flock on "<domain>.plist.lock" beside it, so concurrent writers never
// lose each other's keys. A change that cannot be saved stays in force for this process, is reported
// on standard error, and is saved with the next successful change.
//
// The in-memory store holds the same values in memory only, for tests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Bundle/PropertyList.h"
#include "Platform/Foundation/Date.h"

namespace platform {

class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  // The domain of the main bundle's identifier, else of the executable's name; or the store that
  // replaceStandard() installed.
  static std::shared_ptr<UserDefaults> standard();
  // Installs a replacement for standard() (tests); nullptr restores the file-backed store. Returns the
  // previous replacement (nullptr when there was none).
  static std::shared_ptr<UserDefaults> replaceStandard(std::shared_ptr<UserDefaults> replacement);

  static std::shared_ptr<UserDefaults> forDomain(std::string domain);
  static std::shared_ptr<UserDefaults> inMemory(PlistDictionary initialValues = {});
  // The property-list file of a domain. Characters that cannot stand in a file name ("/", NUL) become
  // "_", and a domain of only dots becomes "_", so a domain never names a file outside the folder.
  static std::string pathForDomain(std::string_view domain);

  virtual std::optional<PlistValue> object(std::string_view key) const = 0;
  virtual void set(std::string_view key, PlistValue value) = 0;
  virtual void remove(std::string_view key) = 0;
  virtual PlistDictionary dictionaryRepresentation() const = 0;

  bool contains(std::string_view key) const { return object(key).has_value(); }

  // Typed reads. string() also answers numbers and truth values as text ("42", "1.5", "1"/"0").
  std::optional<std::string> string(std::string_view key) const;
  // true for true, a non-zero number, or the texts "YES", "true" and "1" in any letter case.
  bool boolValue(std::string_view key) const;
  // Numbers (doubles truncated toward zero, clamped to the 64-bit range), truth values as 1/0, texts
  // holding a whole decimal number; 0 otherwise.
  int64_t integer(std::string_view key) const;
  // Numbers, truth values as 1/0, texts holding a decimal number; 0 otherwise.
  double doubleValue(std::string_view key) const;
  std::optional<PlistData> data(std::string_view key) const;
  std::optional<Date> date(std::string_view key) const;
  std::optional<PlistArray> array(std::string_view key) const;
  std::optional<PlistDictionary> dictionary(std::string_view key) const;
};

}  // namespace platform
