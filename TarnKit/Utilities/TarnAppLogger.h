#pragma once
// The one logger of each application: every record is stamped (time, random id, version and build),
// cleaned of secrets, mirrored to the system log and appended as one JSON line to the application's
// log file, which rotates by size. Logging never fails towards its caller: a record that cannot be
// written is reported on standard error and dropped.
//
// Files, in the log folder: "<slug>.log" (the current file) and "<slug>.log.1" (newest) up to
// "<slug>.log.<maxRotatedFiles>" (oldest). The slug is the application name lower-cased with every
// space replaced by "-" ("My App" gives "my-app").
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Logging/SystemLog.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Utilities/TarnAppVersion.h"
#include "TarnKit/Utilities/TarnLogEntry.h"
#include "TarnKit/Utilities/TarnLogLevel.h"

namespace tarn {

class TarnAppLogger final {
 public:
  // Called once for every record, from the logging thread; must be safe to call from any thread.
  using VersionProvider = std::function<TarnAppVersion()>;

  static constexpr uint64_t defaultMaxFileBytes = 2097152;
  static constexpr int defaultMaxRotatedFiles = 5;

  // The logger registered under the name (exact text), created on first request with the default
  // folder, 2 MiB per file and 5 rotated files. Without a provider the records carry the main
  // bundle's version with the fallbacks "1.0.0" and "100". A later request ignores its provider.
  static std::shared_ptr<TarnAppLogger> shared(const std::string& appName, VersionProvider versionProvider = {});

  // Not registered; touches no file. The directory is the log folder itself; without one it is
  // Veyra/<appName>/logs in the user's Application Support folder. maxFileBytes is at least 4096,
  // maxRotatedFiles at least 1.
  TarnAppLogger(std::string appName, std::optional<platform::Url> directory, uint64_t maxFileBytes, int maxRotatedFiles,
                VersionProvider versionProvider);
  TarnAppLogger(const TarnAppLogger&) = delete;
  TarnAppLogger& operator=(const TarnAppLogger&) = delete;

  const std::string& appName() const { return appName_; }
  const platform::Url& logDirectoryURL() const { return logDirectoryURL_; }
  const platform::Url& currentLogFileURL() const { return currentLogFileURL_; }
  uint64_t maxFileBytes() const { return maxFileBytes_; }
  int maxRotatedFiles() const { return maxRotatedFiles_; }

  // Writes one record before returning; never throws.
  void log(TarnLogLevel level, std::string_view category, std::string_view message);
  void debug(std::string_view message, std::string_view category);
  void info(std::string_view message, std::string_view category);
  void warn(std::string_view message, std::string_view category);
  void error(std::string_view message, std::string_view category);

  // The user-info of addresses ("//[REDACTED]@host"), bearer tokens, OpenAI and Google API keys, the
  // credentials of Authorization headers, cookie values, and the values of api-key, token, secret,
  // password, passwd, passphrase, pwd and pass assignments (a quoted value whole) replaced by
  // "[REDACTED]" or "[REDACTED_KEY]". Applied to the message and the category of every record.
  static std::string redactSecrets(std::string_view text);

  // The newest records of the current file at or above the level, newest first, at most `limit` (a
  // limit below 1 counts as 1). Lines that are not records are skipped; rotated files are not read.
  std::vector<TarnLogEntry> recentEntries(int limit, TarnLogLevel minimumLevel) const;
  // The same records oldest first, one line each:
  //   [<timestamp>] [<LABEL>] [v<version>#<build>] [<category>] <message>
  // joined with line feeds, none after the last.
  std::string exportPlainText(int limit, TarnLogLevel minimumLevel) const;
  // Deletes the current file and every rotated file; failures are ignored.
  void clear();
  // Creates the log folder and opens it in the desktop's file browser when there is a graphical
  // session; otherwise only the folder is created.
  void revealInFinder() const;

 private:
  std::string rotatedFilePath(int number) const;
  void rotateIfNeededLocked();
  void writeLocked(const TarnLogEntry& entry);

  std::string appName_;
  platform::Url logDirectoryURL_;
  platform::Url currentLogFileURL_;
  std::string directoryPath_;
  std::string currentFilePath_;
  uint64_t maxFileBytes_;
  int maxRotatedFiles_;
  mutable std::mutex lock_;
  platform::SystemLog osLogger_;
  VersionProvider versionProvider_;
};

}  // namespace tarn
