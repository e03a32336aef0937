/*
 * Keeps typed preference values per domain, in memory or in an XML property list, and converts
 * them when they are read. The typed getters go through the virtual object(), so both stores
 * follow the same conversion rules. The file store answers reads from a parsed copy that it
 * replaces when the file's stamp changes, with unsaved changes laid over it. A write records the
 * change, rereads the file under a lock file, applies the unsaved changes and writes the result
 * back. Each store guards its state with its own mutex; the replacement for standard() has a
 * separate one.
 */
#include "Platform/Defaults/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FileLock.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Numbers/NumberText.h"
#include "Platform/Text/AsciiText.h"

namespace platform {
namespace {

// Casting a double outside the int64_t range is undefined behaviour, so those values are caught
// before the cast. NaN gives 0, -2.9 gives -2 and 1e19 gives the largest int64_t.
int64_t clampToInt64(double value) {
  if (std::isnan(value)) return 0;
  const double truncated = std::trunc(value);
  // 2^63 is exactly representable; anything at or above it does not fit.
  constexpr double limit = 9223372036854775808.0;
  if (truncated >= limit) return std::numeric_limits<int64_t>::max();
  // Strict, unlike the upper bound: -2^63 itself fits and goes on to the cast.
  if (truncated < -limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(truncated);
}

class InMemoryUserDefaults final : public UserDefaults {
 public:
  explicit InMemoryUserDefaults(PlistDictionary values) : values_(std::move(values)) {}

  std::optional<PlistValue> object(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    // A copy, so the caller's value outlives the lock and later changes to the key.
    return it->second;
  }
  void set(std::string_view key, PlistValue value) override {
    std::lock_guard lock(mutex_);
    values_[std::string(key)] = std::move(value);
  }
  void remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    values_.erase(std::string(key));
  }
  PlistDictionary dictionaryRepresentation() const override {
    std::lock_guard lock(mutex_);
    return values_;
  }

 private:
  mutable std::mutex mutex_;
  PlistDictionary values_;
};

// Identity of the file last read, so that an unchanged file is not parsed again.
struct FileStamp {
  // A default stamp stands for a file that is not there; two of them compare equal, so a missing
  // file is not looked for again by parsing.
  bool exists = false;
  dev_t device = 0;
  // Catches a replaced file even when size and time happen to match, since a file renamed into
  // place normally brings another inode.
  ino_t inode = 0;
  off_t size = 0;
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const std::string& path) {
  struct stat info {};
  // Any failure of stat, not just a missing file, gives the default stamp, and the domain then
  // reads as empty.
  if (::stat(path.c_str(), &info) != 0) return {};
  return FileStamp{true,
                   info.st_dev,
                   info.st_ino,
                   info.st_size,
                   static_cast<int64_t>(info.st_mtim.tv_sec),
                   static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

// The dictionary stored in a file; a missing, unreadable or malformed file, or one whose root is not a
// dictionary, reads as empty.
PlistDictionary readDictionary(const std::string& path) {
  auto value = PropertyList::readFile(path);
  if (!value) return {};
  if (const auto* dictionary = value->get<PlistDictionary>()) return *dictionary;
  return {};
}

// cache_ is the file as last read or written, pending_ the changes not yet saved, and merged_ is
// cache_ with pending_ applied. merged_ must be reset whenever either of the other two changes, or
// reads return old values.
class FileUserDefaults final : public UserDefaults {
 public:
  explicit FileUserDefaults(std::string domain) : domain_(std::move(domain)) {}

  std::optional<PlistValue> object(std::string_view key) const override {
    std::lock_guard lock(mutex_);
    const PlistDictionary& values = currentValuesLocked();
    auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    return it->second;
  }

  void set(std::string_view key, PlistValue value) override { change(std::string(key), std::move(value)); }

  // The removal is kept as a nullopt entry in pending_. Merely forgetting the key there would let
  // the value in the file show through again.
  void remove(std::string_view key) override { change(std::string(key), std::nullopt); }

  PlistDictionary dictionaryRepresentation() const override {
    std::lock_guard lock(mutex_);
    return currentValuesLocked();
  }

 private:
  // The folder follows XDG_CONFIG_HOME at every access, so a changed environment (tests) takes effect.
  std::string path() const { return pathForDomain(domain_); }

  // With {a: 1, b: 2} in values and {a: nullopt, c: 3} pending, the result is {b: 2, c: 3}.
  static void applyPending(PlistDictionary& values, const std::map<std::string, std::optional<PlistValue>>& pending) {
    for (const auto& [key, value] : pending) {
      if (value)
        values[key] = *value;
      else
        values.erase(key);
    }
  }

  // The caller must hold mutex_ and copy what it needs before releasing it: the reference points
  // into cache_ or merged_, which the next call may replace.
  const PlistDictionary& currentValuesLocked() const {
    const std::string file = path();
    // Taken before the file is read. If the file is replaced in between, newer contents are kept
    // with the older stamp, and the next call sees a mismatch and reads again; the other order
    // could hide the change.
    const FileStamp stamp = stampOf(file);
    if (!cache_ || cachePath_ != file || cacheStamp_ != stamp) {
      cache_ = stamp.exists ? readDictionary(file) : PlistDictionary{};
      cachePath_ = file;
      cacheStamp_ = stamp;
      merged_.reset();
    }
    // Without unsaved changes the cached dictionary is the answer and no merged copy is made.
    if (pending_.empty()) return *cache_;
    if (!merged_) {
      merged_ = *cache_;
      applyPending(*merged_, pending_);
    }
    return *merged_;
  }

  void change(std::string key, std::optional<PlistValue> value) {
    std::lock_guard lock(mutex_);
    // Recorded before saving is tried, so reads see the change even if the save fails. A later
    // change to the same key replaces the earlier one.
    pending_[key] = std::move(value);
    merged_.reset();
    const std::string file = path();
    try {
      // Must come before the lock, whose file lies in the same folder.
      FileIO::createDirectories(FilePaths::deletingLastComponent(file), 0700);
      FileLock fileLock(file + ".lock");
      // Re-read under the file lock so that keys another process wrote meanwhile are kept.
      PlistDictionary values = readDictionary(file);
      // Applies the whole of pending_, not just this key, which is how changes left by an earlier
      // failed save reach the file.
      applyPending(values, pending_);
      FileIO::writeFileAtomically(file, PropertyList::serialize(values, PlistFormat::xml), 0600);
      // Reached only when the write did not throw; otherwise pending_ keeps its entries.
      pending_.clear();
      cache_ = std::move(values);
      cachePath_ = file;
      // Stamped while the file lock is still held, so another writer that takes the lock cannot
      // slip its file between the write and the stamp.
      cacheStamp_ = stampOf(file);
    } catch (const std::exception& error) {
      // The value stays in force in this process and is saved with the next change that succeeds.
      std::fprintf(stderr, "UserDefaults: could not save the domain '%s': %s\n", domain_.c_str(), error.what());
    }
  }

  std::string domain_;
  mutable std::mutex mutex_;
  // Mutable, like the fields around it, because const reads refresh it. Empty until the first read
  // or successful save.
  mutable std::optional<PlistDictionary> cache_;
  mutable std::string cachePath_;
  mutable FileStamp cacheStamp_;
  mutable std::optional<PlistDictionary> merged_;
  // Changes not yet saved: a value, or nullopt for a removal.
  std::map<std::string, std::optional<PlistValue>> pending_;
};

std::string standardDomain() {
  const Bundle& bundle = Bundle::main();
  if (auto identifier = bundle.bundleIdentifier(); identifier && !identifier->empty()) return *identifier;
  std::string name = FilePaths::lastComponent(bundle.executablePath());
  return name.empty() ? std::string("strevio") : name;
}

// A function-local static is built on first use, so it is ready even for a caller that runs during
// static initialisation.
std::mutex& standardMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<UserDefaults>& standardReplacement() {
  static std::shared_ptr<UserDefaults> replacement;
  return replacement;
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  {
    std::lock_guard lock(standardMutex());
    if (auto replacement = standardReplacement()) return replacement;
  }
  // Built on the first call that finds no replacement; the domain is worked out then and stays the
  // same for the life of the process.
  static const std::shared_ptr<UserDefaults> fileBacked = forDomain(standardDomain());
  return fileBacked;
}

// Affects later calls of standard() only; callers that already hold a store keep using it.
std::shared_ptr<UserDefaults> UserDefaults::replaceStandard(std::shared_ptr<UserDefaults> replacement) {
  std::lock_guard lock(standardMutex());
  return std::exchange(standardReplacement(), std::move(replacement));
}

std::shared_ptr<UserDefaults> UserDefaults::forDomain(std::string domain) {
  return std::make_shared<FileUserDefaults>(std::move(domain));
}

std::shared_ptr<UserDefaults> UserDefaults::inMemory(PlistDictionary initialValues) {
  return std::make_shared<InMemoryUserDefaults>(std::move(initialValues));
}

std::string UserDefaults::pathForDomain(std::string_view domain) {
  std::string name(domain);
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  // An empty name also has no character other than a dot, so "" and ".." both give "_.plist",
  // while ".a" stays as it is.
  if (name.find_first_not_of('.') == std::string::npos) name.assign(1, '_');
  name.append(".plist");
  return FilePaths::appending(FilePaths::appending(FilePaths::configHome(), "Veyra"), name);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  auto value = object(key);
  if (!value) return std::nullopt;
  if (const auto* text = value->get<std::string>()) return *text;
  if (const auto* number = value->get<int64_t>()) return std::to_string(*number);
  if (const auto* number = value->get<double>()) return NumberText::shortestDouble(*number);
  if (const auto* flag = value->get<bool>()) return std::string(*flag ? "1" : "0");
  return std::nullopt;
}

// Texts are compared, not parsed: the number 2 is true but the text "2" is false.
bool UserDefaults::boolValue(std::string_view key) const {
  auto value = object(key);
  if (!value) return false;
  if (const auto* flag = value->get<bool>()) return *flag;
  if (const auto* number = value->get<int64_t>()) return *number != 0;
  if (const auto* number = value->get<double>()) return *number != 0;
  if (const auto* text = value->get<std::string>()) {
    const std::string lower = AsciiText::lowercased(*text);
    return lower == "yes" || lower == "true" || lower == "1";
  }
  return false;
}

// A missing key, an unsuitable type and a stored zero all give 0; contains() tells the missing key
// apart.
int64_t UserDefaults::integer(std::string_view key) const {
  auto value = object(key);
  if (!value) return 0;
  if (const auto* number = value->get<int64_t>()) return *number;
  if (const auto* number = value->get<double>()) return clampToInt64(*number);
  if (const auto* flag = value->get<bool>()) return *flag ? 1 : 0;
  if (const auto* text = value->get<std::string>()) return NumberText::parseInt64(*text).value_or(0);
  return 0;
}

double UserDefaults::doubleValue(std::string_view key) const {
  auto value = object(key);
  if (!value) return 0;
  if (const auto* number = value->get<double>()) return *number;
  // Integers beyond 2^53 may be rounded to a neighbouring double.
  if (const auto* number = value->get<int64_t>()) return static_cast<double>(*number);
  if (const auto* flag = value->get<bool>()) return *flag ? 1 : 0;
  if (const auto* text = value->get<std::string>()) return NumberText::parseDouble(*text).value_or(0);
  return 0;
}

// No conversion here or in the three getters below: a value of another type reads as absent.
std::optional<PlistData> UserDefaults::data(std::string_view key) const {
  auto value = object(key);
  if (!value) return std::nullopt;
  if (const auto* bytes = value->get<PlistData>()) return *bytes;
  return std::nullopt;
}

std::optional<Date> UserDefaults::date(std::string_view key) const {
  auto value = object(key);
  if (!value) return std::nullopt;
  if (const auto* when = value->get<Date>()) return *when;
  return std::nullopt;
}

std::optional<PlistArray> UserDefaults::array(std::string_view key) const {
  auto value = object(key);
  if (!value) return std::nullopt;
  if (const auto* items = value->get<PlistArray>()) return *items;
  return std::nullopt;
}

std::optional<PlistDictionary> UserDefaults::dictionary(std::string_view key) const {
  auto value = object(key);
  if (!value) return std::nullopt;
  if (const auto* entries = value->get<PlistDictionary>()) return *entries;
  return std::nullopt;
}

}  // namespace platform
