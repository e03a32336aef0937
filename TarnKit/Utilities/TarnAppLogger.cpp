#include "TarnKit/Utilities/TarnAppLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <initializer_list>
#include <map>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/TextDecoding.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Workspace/Workspace.h"

namespace tarn {
namespace {

constexpr uint64_t kMinimumFileBytes = 4096;
// Logs name the user's files and addresses: readable by the user alone.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string slugOf(std::string_view appName) {
  std::string slug = platform::UnicodeText::lowercased(appName);
  std::replace(slug.begin(), slug.end(), ' ', '-');
  return slug;
}

// A record's text must be UTF-8 to be encoded at all; ill-formed bytes become U+FFFD.
std::string validText(std::string_view text) {
  if (platform::UnicodeText::isValidUTF8(text)) return std::string(text);
  return platform::TextDecoding::decodeLossyUTF8(text);
}

// "2024-05-01T09:30:00.250Z": UTC, milliseconds truncated.
std::string internetDateTimeWithMilliseconds(platform::Date date) {
  double seconds = date.timeIntervalSince1970();
  if (!std::isfinite(seconds)) seconds = 0;
  // Within the years 0001 to 9999.
  seconds = std::clamp(seconds, -62135596800.0, 253402300799.999);
  const double whole = std::floor(seconds);
  const int milliseconds = std::clamp(static_cast<int>((seconds - whole) * 1000.0), 0, 999);
  const std::time_t time = static_cast<std::time_t>(whole);
  std::tm parts{};
  gmtime_r(&time, &parts);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
}

// Veyra/<application name>/logs in the user's Application Support folder; the name is used unchanged.
platform::Url defaultLogDirectory(const std::string& appName) {
  using platform::FilePaths::appending;
  return platform::Url::fileURL(
      appending(appending(appending(platform::FilePaths::dataHome(), "Veyra"), appName), "logs"), true);
}

struct RedactionRule {
  std::optional<platform::Regex> pattern;
  std::string replacement;
};

std::optional<platform::Regex> compiled(std::string_view pattern, bool caseInsensitive) {
  try {
    platform::Regex::Options options;
    options.caseInsensitive = caseInsensitive;
    return platform::Regex(pattern, options);
  } catch (const platform::RegexError&) {
    return std::nullopt;  // a rule that does not compile is skipped
  }
}

// The names whose assigned value is a secret. No word boundary in front, so that a name that merely
// ends in one of them (accessToken, db_password) is caught as well; the short "pass" and "pwd" only
// where no letter stands before them, so that prose such as "compass: north" keeps its words.
constexpr std::string_view kSecretNames =
    "api[_-]?key|token|secret|password|passwd|passphrase|(?<![A-Za-z])pwd|(?<![A-Za-z])pass";
// A value in double quotes runs to its closing quote (backslash escapes included), one in single quotes
// to its closing quote, both at most to the end of the line: blanks inside are part of the secret.
constexpr std::string_view kDoubleQuotedRun = R"((?:[^"\\\r\n]|\\.)*)";
constexpr std::string_view kSingleQuotedRun = R"([^'\r\n]*)";

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

const std::vector<RedactionRule>& redactionRules() {
  static const std::vector<RedactionRule>* rules = [] {
    auto* list = new std::vector<RedactionRule>();
    // The user-info of an address (//alice:hunter2@host); the greedy run reaches the last "@" of the
    // authority, so a password holding a raw "@" goes too. A third slash begins a path (file:///a@2x).
    list->push_back({compiled(R"((?<!/)//[^\s/?#"'<>]+@)", false), "//[REDACTED]@"});
    // The word and its blanks are kept; only the token goes, however short.
    list->push_back({compiled(R"((bearer\s+)[A-Za-z0-9._~+/=\-]+)", true), "$1[REDACTED]"});
    // OpenAI secret keys.
    list->push_back({compiled(R"(\bsk-[A-Za-z0-9_\-]{10,}\b)", false), "[REDACTED_KEY]"});
    // Google API keys.
    list->push_back({compiled(R"(\bAIza[0-9A-Za-z\-_]{16,}\b)", false), "[REDACTED_KEY]"});
    // Authorization headers of any scheme (Basic, Digest, a bare token): the scheme word is kept.
    const std::string authorization = R"(((?:proxy-)?authorization["']?\s*[=:]\s*)";
    list->push_back({compiled(joined({authorization, R"("(?:[A-Za-z][A-Za-z0-9_\-]*[ \t]+)?))", kDoubleQuotedRun}),
                              true),
                     "$1[REDACTED]"});
    list->push_back({compiled(joined({authorization, R"('(?:[A-Za-z][A-Za-z0-9_\-]*[ \t]+)?))", kSingleQuotedRun}),
                              true),
                     "$1[REDACTED]"});
    list->push_back(
        {compiled(joined({authorization, R"((?:[A-Za-z][A-Za-z0-9_\-]*[ \t]+)?))", R"([^\s,;"']+)"}), true),
         "$1[REDACTED]"});
    // Cookie headers: every pair is a possible session key, so the whole value goes (a bare one to the
    // end of the line, as its pairs are separated by "; ").
    const std::string cookie = R"(((?:set-)?cookie["']?\s*[=:]\s*)";
    list->push_back({compiled(joined({cookie, R"("))", kDoubleQuotedRun}), true), "$1[REDACTED]"});
    list->push_back({compiled(joined({cookie, R"('))", kSingleQuotedRun}), true), "$1[REDACTED]"});
    list->push_back({compiled(joined({cookie, R"())", R"([^"'\s][^\r\n]*)"}), true), "$1[REDACTED]"});
    // Assignments. A quote around the name is kept, so that quoted forms such as "password": "x" and
    // secret='x' lose their value as well; a quoted value goes whole, blanks included.
    const std::string assignment = joined({"((?:", kSecretNames, R"()["']?\s*[=:]\s*)"});
    list->push_back({compiled(joined({assignment, R"("))", kDoubleQuotedRun}), true), "$1[REDACTED]"});
    list->push_back({compiled(joined({assignment, R"('))", kSingleQuotedRun}), true), "$1[REDACTED]"});
    list->push_back({compiled(joined({assignment, R"())", R"([^\s,;"']+)"}), true), "$1[REDACTED]"});
    return list;
  }();
  return *rules;
}

platform::SystemLog::Type systemLogType(TarnLogLevel level) {
  switch (level) {
    case TarnLogLevel::debug:
      return platform::SystemLog::Type::debug;
    case TarnLogLevel::info:
      return platform::SystemLog::Type::info;
    case TarnLogLevel::warn:
    case TarnLogLevel::error:
      return platform::SystemLog::Type::error;
  }
  return platform::SystemLog::Type::info;
}

platform::FileError appendError(const std::string& path, int errorNumber) {
  return platform::FileError(
      fmt::format("The file '{}' couldn't be written: {}", platform::FilePaths::lastComponent(path),
                  platform::FileIO::describeError(errorNumber)),
      path, errorNumber);
}

// Appends to an existing file; a missing one is written whole and atomically.
void appendOrCreate(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      platform::FileIO::writeFileAtomically(path, bytes, kFileMode);
      return;
    }
    throw appendError(path, errno);
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw appendError(path, error);
    }
    written += static_cast<std::size_t>(count);
  }
  ::close(fd);  // a failure to close is ignored: the bytes are written
}

void reportWriteFailure(const std::string& appName, std::string_view description) {
  const std::string line = "[TarnAppLogger:" + appName + "] write failed: " + std::string(description) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

struct Registry {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<TarnAppLogger>> loggers;
};

Registry& registry() {
  static Registry* shared = new Registry();  // never destroyed: loggers may be used during exit
  return *shared;
}

}  // namespace

std::shared_ptr<TarnAppLogger> TarnAppLogger::shared(const std::string& appName, VersionProvider versionProvider) {
  Registry& loggers = registry();
  std::lock_guard guard(loggers.lock);
  auto found = loggers.loggers.find(appName);
  if (found != loggers.loggers.end()) return found->second;
  if (!versionProvider) {
    versionProvider = [] { return TarnAppVersion::current(platform::Bundle::main(), "1.0.0", "100"); };
  }
  auto logger = std::make_shared<TarnAppLogger>(appName, std::nullopt, defaultMaxFileBytes, defaultMaxRotatedFiles,
                                                std::move(versionProvider));
  loggers.loggers.emplace(appName, logger);
  return logger;
}

TarnAppLogger::TarnAppLogger(std::string appName, std::optional<platform::Url> directory, uint64_t maxFileBytes,
                             int maxRotatedFiles, VersionProvider versionProvider)
    : appName_(std::move(appName)),
      logDirectoryURL_(directory ? *directory : defaultLogDirectory(appName_)),
      currentLogFileURL_(logDirectoryURL_.appendingPathComponent(slugOf(appName_) + ".log")),
      directoryPath_(logDirectoryURL_.path()),
      currentFilePath_(currentLogFileURL_.path()),
      maxFileBytes_(std::max(maxFileBytes, kMinimumFileBytes)),
      maxRotatedFiles_(std::max(maxRotatedFiles, 1)),
      osLogger_("com.veyra." + slugOf(appName_), "runtime"),
      versionProvider_(std::move(versionProvider)) {}

void TarnAppLogger::debug(std::string_view message, std::string_view category) {
  log(TarnLogLevel::debug, category, message);
}
void TarnAppLogger::info(std::string_view message, std::string_view category) {
  log(TarnLogLevel::info, category, message);
}
void TarnAppLogger::warn(std::string_view message, std::string_view category) {
  log(TarnLogLevel::warn, category, message);
}
void TarnAppLogger::error(std::string_view message, std::string_view category) {
  log(TarnLogLevel::error, category, message);
}

std::string TarnAppLogger::redactSecrets(std::string_view text) {
  std::string result(text);
  for (const RedactionRule& rule : redactionRules()) {
    if (rule.pattern) result = rule.pattern->replaceAll(result, rule.replacement);
  }
  return result;
}

void TarnAppLogger::log(TarnLogLevel level, std::string_view category, std::string_view message) {
  try {
    const TarnAppVersion version = versionProvider_ ? versionProvider_() : TarnAppVersion{};
    TarnLogEntry entry;
    entry.message = redactSecrets(validText(message));
    entry.timestamp = internetDateTimeWithMilliseconds(platform::Date::now());
    entry.id = platform::Uuid().uuidString();
    entry.level = level;
    // Callers build categories from data too; they are cleaned like the message.
    entry.category = redactSecrets(validText(category));
    entry.version = version.shortVersion;
    entry.build = version.buildNumber;

    const platform::SystemLog::Type type = systemLogType(level);
    if (osLogger_.isEnabled(type)) osLogger_.log(type, "[" + entry.category + "] " + entry.message);

    std::lock_guard guard(lock_);
    try {
      writeLocked(entry);
    } catch (const std::exception& failure) {
      reportWriteFailure(appName_, failure.what());
    }
  } catch (const std::exception& failure) {
    // The version provider or the text handling failed before anything was written.
    reportWriteFailure(appName_, failure.what());
  } catch (...) {
    reportWriteFailure(appName_, "unknown error");
  }
}

void TarnAppLogger::writeLocked(const TarnLogEntry& entry) {
  platform::FileIO::createDirectories(directoryPath_, kFolderMode);
  rotateIfNeededLocked();
  std::string line = platform::JsonWriter::write(entry.toJson(), platform::JsonStyle::compact);
  line.push_back('\n');
  appendOrCreate(currentFilePath_, line);
}

std::string TarnAppLogger::rotatedFilePath(int number) const { return currentFilePath_ + "." + std::to_string(number); }

void TarnAppLogger::rotateIfNeededLocked() {
  const platform::FileStatus current = platform::FileIO::status(currentFilePath_);
  if (!current.exists || current.errorNumber != 0) return;
  if (static_cast<uint64_t>(std::max<int64_t>(current.logicalSize, 0)) < maxFileBytes_) return;
  // Every step ignores failure: a file that cannot be moved is overwritten or kept by the next one.
  ::unlink(rotatedFilePath(maxRotatedFiles_).c_str());
  for (int number = maxRotatedFiles_ - 1; number >= 1; --number) {
    const std::string from = rotatedFilePath(number);
    if (platform::FileIO::exists(from)) ::rename(from.c_str(), rotatedFilePath(number + 1).c_str());
  }
  ::rename(currentFilePath_.c_str(), rotatedFilePath(1).c_str());
}

std::vector<TarnLogEntry> TarnAppLogger::recentEntries(int limit, TarnLogLevel minimumLevel) const {
  std::vector<TarnLogEntry> entries;
  std::lock_guard guard(lock_);
  std::string text;
  try {
    text = platform::FileIO::readFile(currentFilePath_);
  } catch (const platform::FileError&) {
    return entries;  // a missing or unreadable file has no records
  }

  // Walk the lines from the last to the first; a line that is not a record is skipped (also one with
  // ill-formed UTF-8, without costing the lines around it).
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t newline = text.rfind('\n', end - 1);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    const std::string_view line(text.data() + begin, end - begin);
    end = newline == std::string::npos ? 0 : newline;
    if (line.empty()) continue;

    const std::optional<nlohmann::json> value = platform::JsonReader::parse(line);
    if (!value) continue;
    try {
      TarnLogEntry entry = TarnLogEntry::fromJson(*value);
      if (entry.level < minimumLevel) continue;
      entries.push_back(std::move(entry));
    } catch (const platform::JsonDecodingError&) {
      continue;
    }
    if (static_cast<int64_t>(entries.size()) >= static_cast<int64_t>(limit)) break;
  }
  return entries;
}

std::string TarnAppLogger::exportPlainText(int limit, TarnLogLevel minimumLevel) const {
  std::vector<TarnLogEntry> entries = recentEntries(limit, minimumLevel);
  std::string text;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry != entries.rbegin()) text.push_back('\n');
    text += fmt::format("[{}] [{}] [v{}#{}] [{}] {}", entry->timestamp, label(entry->level), entry->version,
                        entry->build, entry->category, entry->message);
  }
  return text;
}

void TarnAppLogger::clear() {
  std::lock_guard guard(lock_);
  ::unlink(currentFilePath_.c_str());
  for (int number = 1; number <= maxRotatedFiles_; ++number) ::unlink(rotatedFilePath(number).c_str());
}

void TarnAppLogger::revealInFinder() const {
  try {
    platform::FileIO::createDirectories(directoryPath_, kFolderMode);
  } catch (const platform::FileError&) {
    // Revealing is best effort; the opener shows whatever is there.
  }
  // The desktop's opener cannot select a file, so the folder is opened whether or not the current file
  // exists.
  platform::Workspace::open(directoryPath_);
}

}  // namespace tarn
