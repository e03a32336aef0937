#include "TarnKit/Utilities/TarnAppLogger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Uuid.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Logging/SystemLog.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/UnicodeText.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::readFileOrEmpty;
using strevio::test::TemporaryDirectory;

struct Mirrored {
  std::string subsystem;
  std::string category;
  platform::SystemLog::Type type;
  std::string message;
  friend bool operator==(const Mirrored&, const Mirrored&) = default;
};

class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Registered loggers live as long as the process; a repeated test must not find the last run's one.
std::string uniqueName(const std::string& base) { return base + " " + platform::Uuid().uuidString(); }

std::string lineOf(const TarnLogEntry& entry) { return platform::JsonWriter::write(entry.toJson()) + "\n"; }

TarnLogEntry entry(const std::string& id, TarnLogLevel level, const std::string& message,
                   const std::string& timestamp = "2024-05-01T09:30:00.250Z") {
  return TarnLogEntry{id, timestamp, level, "playback", message, "1.2.0", "120"};
}

class TarnAppLoggerTests : public testing::Test {
 protected:
  void SetUp() override {
    platform::SystemLog::replaceSink(
        [this](const platform::SystemLog& log, platform::SystemLog::Type type, std::string_view message) {
          std::lock_guard guard(mirrorLock_);
          mirrored_.push_back({log.subsystem(), log.category(), type, std::string(message)});
        });
  }
  void TearDown() override { platform::SystemLog::replaceSink({}); }

  std::unique_ptr<TarnAppLogger> makeLogger(const std::string& name, std::optional<std::string> folder,
                                            uint64_t maxFileBytes = TarnAppLogger::defaultMaxFileBytes,
                                            int maxRotatedFiles = TarnAppLogger::defaultMaxRotatedFiles) {
    std::optional<platform::Url> directory;
    if (folder) directory = platform::Url::fileURL(*folder, true);
    return std::make_unique<TarnAppLogger>(name, directory, maxFileBytes, maxRotatedFiles, [] {
      return TarnAppVersion{"1.2.0", "120"};
    });
  }
  std::unique_ptr<TarnAppLogger> makeLogger() { return makeLogger("Test App", folder_.file("logs")); }

  std::vector<Mirrored> mirrored() {
    std::lock_guard guard(mirrorLock_);
    return mirrored_;
  }

  strevio::test::ScopedHome home_;
  TemporaryDirectory folder_;
  std::mutex mirrorLock_;
  std::vector<Mirrored> mirrored_;
};

TEST_F(TarnAppLoggerTests, NamesItsFolderFileAndSystemLogAfterTheApplication) {
  const auto logger = makeLogger("My App", std::nullopt);
  const std::string folder = platform::FilePaths::dataHome() + "/Veyra/My App/logs";
  EXPECT_EQ(logger->appName(), "My App");
  EXPECT_EQ(logger->logDirectoryURL().path(), folder);
  EXPECT_EQ(logger->currentLogFileURL().path(), folder + "/my-app.log");
  EXPECT_TRUE(logger->currentLogFileURL().isFileURL());
  EXPECT_FALSE(platform::FileIO::exists(platform::FilePaths::dataHome() + "/Veyra"));  // creating writes nothing

  logger->info("hello", "playback");
  EXPECT_EQ(linesOf(readFileOrEmpty(folder + "/my-app.log")).size(), 1u);
  ASSERT_EQ(mirrored().size(), 1u);
  EXPECT_EQ(mirrored()[0].subsystem, "com.veyra.my-app");
  EXPECT_EQ(mirrored()[0].category, "runtime");

  // A given folder is the log folder itself.
  const auto given = makeLogger("Strevio", folder_.path());
  EXPECT_EQ(given->currentLogFileURL().path(), folder_.path() + "/strevio.log");
}

TEST_F(TarnAppLoggerTests, ThresholdsHaveAFloor) {
  const struct {
    uint64_t maxFileBytes;
    int maxRotatedFiles;
    uint64_t expectedBytes;
    int expectedFiles;
  } rows[] = {{100, 0, 4096, 1}, {4095, -3, 4096, 1}, {4096, 1, 4096, 1}, {2097152, 5, 2097152, 5}};
  for (const auto& row : rows) {
    const auto logger = makeLogger("Floors", folder_.path(), row.maxFileBytes, row.maxRotatedFiles);
    EXPECT_EQ(logger->maxFileBytes(), row.expectedBytes);
    EXPECT_EQ(logger->maxRotatedFiles(), row.expectedFiles);
  }
}

TEST_F(TarnAppLoggerTests, WritesOneSortedJsonLinePerRecord) {
  const auto logger = makeLogger();
  const double before = platform::Date::now().timeIntervalSince1970();
  logger->info("opened /movies/a b.mkv", "playback");
  const double after = platform::Date::now().timeIntervalSince1970();

  const std::string text = readFileOrEmpty(logger->currentLogFileURL().path());
  const auto value = platform::JsonReader::parse(text);
  ASSERT_TRUE(value);
  const TarnLogEntry written = TarnLogEntry::fromJson(*value);
  EXPECT_EQ(text, R"({"build":"120","category":"playback","id":")" + written.id +
                      R"(","level":"info","message":"opened \/movies\/a b.mkv","timestamp":")" + written.timestamp +
                      R"(","version":"1.2.0"})"
                      "\n");
  EXPECT_TRUE(
      platform::Regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}").matches(written.id));
  EXPECT_TRUE(platform::Regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)").matches(written.timestamp));
  const std::optional<platform::Date> stamped = platform::Date::parseISO8601(written.timestamp);
  ASSERT_TRUE(stamped);
  EXPECT_GE(stamped->timeIntervalSince1970(), before - 0.001);
  EXPECT_LE(stamped->timeIntervalSince1970(), after + 0.001);

  logger->warn("second", "playback");
  const std::vector<TarnLogEntry> entries = logger->recentEntries(10, TarnLogLevel::debug);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].id, entries[1].id);
  EXPECT_EQ(entries[1], written);
}

TEST_F(TarnAppLoggerTests, FilesArePrivateToTheUser) {
  const auto logger = makeLogger("Private", folder_.file("new/logs"));
  logger->info("first", "test");
  struct stat info {};
  ASSERT_EQ(::stat(folder_.file("new/logs").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(logger->currentLogFileURL().path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TarnAppLoggerTests, MirrorsEveryRecordToTheSystemLog) {
  const auto logger = makeLogger();
  logger->debug("d", "cat");
  logger->info("i", "cat");
  logger->warn("w token=abc", "cat");
  logger->error("e", "other");
  using Type = platform::SystemLog::Type;
  const std::vector<Mirrored> expected = {
      {"com.veyra.test-app", "runtime", Type::debug, "[cat] d"},
      {"com.veyra.test-app", "runtime", Type::info, "[cat] i"},
      {"com.veyra.test-app", "runtime", Type::error, "[cat] w token=[REDACTED]"},
      {"com.veyra.test-app", "runtime", Type::error, "[other] e"},
  };
  EXPECT_EQ(mirrored(), expected);
  const std::vector<TarnLogEntry> entries = logger->recentEntries(10, TarnLogLevel::debug);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3].level, TarnLogLevel::debug);
  EXPECT_EQ(entries[0].level, TarnLogLevel::error);
}

TEST_F(TarnAppLoggerTests, RedactsEachSecretForm) {
  const struct {
    std::string text;
    std::string expected;
  } rows[] = {
      {"Authorization: Bearer abcdefghij0123456789", "Authorization: Bearer [REDACTED]"},
      {"BEARER\t\tabc.def_ghi-jkl next", "BEARER\t\t[REDACTED] next"},
      {"bearer abc1234", "bearer [REDACTED]"},  // however short
      {"Bearer a+b/c=", "Bearer [REDACTED]"},
      {"key sk-abcdefghij0123 end", "key [REDACTED_KEY] end"},
      {"sk-proj_ab-CD_ef-123456", "[REDACTED_KEY]"},
      {"sk-short12", "sk-short12"},
      {"xsk-abcdefghij0123", "xsk-abcdefghij0123"},  // no word boundary before the prefix
      {"url?key=AIzaSyA1234567890abcdefgh&x", "url?key=[REDACTED_KEY]&x"},
      {"AIza123456789012345", "AIza123456789012345"},
      {"password = hunter2, then more", "password = [REDACTED], then more"},
      {"api_key=abc123;x", "api_key=[REDACTED];x"},
      {"API-KEY: abc def", "API-KEY: [REDACTED] def"},
      {"apikey=abc", "apikey=[REDACTED]"},
      {"accessToken=xyz", "accessToken=[REDACTED]"},
      {"Secret:s3cr3t", "Secret:[REDACTED]"},
      {R"({"password": "hunter2", "user": "ann"})", R"({"password": "[REDACTED]", "user": "ann"})"},
      {"client_secret='abc'", "client_secret='[REDACTED]'"},
      {"tokens remaining: 5", "tokens remaining: 5"},
      {"no secrets at all", "no secrets at all"},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnAppLogger::redactSecrets(row.text), row.expected) << row.text;

  const auto logger = makeLogger();
  logger->info("Bearer abcdefghij0123456789 password=x", "token=leak");
  const std::vector<TarnLogEntry> entries = logger->recentEntries(1, TarnLogLevel::debug);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].message, "Bearer [REDACTED] password=[REDACTED]");
  EXPECT_EQ(entries[0].category, "token=[REDACTED]");
}

TEST_F(TarnAppLoggerTests, RedactsCredentialsOfAddressesHeadersAndQuotedValues) {
  const struct {
    std::string text;
    std::string expected;
  } rows[] = {
      // The user-info of an address.
      {"GET http://alice:hunter2@host/x", "GET http://[REDACTED]@host/x"},
      {"rtsp://cam@10.0.0.2:554/live", "rtsp://[REDACTED]@10.0.0.2:554/live"},
      {"//alice:p@ss@host/a", "//[REDACTED]@host/a"},
      {R"({"url": "https://u:pw@tv.example/list.m3u"})", R"({"url": "https://[REDACTED]@tv.example/list.m3u"})"},
      {"http://host/a@b and http://host?mail=a@b", "http://host/a@b and http://host?mail=a@b"},
      {"file:///media/icon@2x.png", "file:///media/icon@2x.png"},
      // Authorization headers.
      {"Authorization: Basic dXNlcjpwYXNz", "Authorization: Basic [REDACTED]"},
      {"authorization=Basic dXNlcjpwYXNz, next", "authorization=Basic [REDACTED], next"},
      {R"(-H "Authorization: Basic dXNlcjpwYXNz" -v)", R"(-H "Authorization: Basic [REDACTED]" -v)"},
      {R"({"Authorization": "Basic dXNlcjpwYXNz"})", R"({"Authorization": "Basic [REDACTED]"})"},
      {"Proxy-Authorization: Digest abc123", "Proxy-Authorization: Digest [REDACTED]"},
      {"Authorization: s3cr3t", "Authorization: [REDACTED]"},
      // Other names of passwords.
      {"passwd=hunter2&user=ann", "passwd=[REDACTED]"},  // a bare value runs to a blank, "," or ";"
      {"pwd: hunter2", "pwd: [REDACTED]"},
      {"pass=hunter2 user=ann", "pass=[REDACTED] user=ann"},
      {"db_pass='x'", "db_pass='[REDACTED]'"},
      {"compass: north, bypass=on", "compass: north, bypass=on"},
      {"passphrase=open", "passphrase=[REDACTED]"},
      {"passes: 3", "passes: 3"},
      // Cookies: the whole value.
      {"Cookie: session=abc123; theme=dark", "Cookie: [REDACTED]"},
      {"Set-Cookie: id=xyz; Path=/\nnext line", "Set-Cookie: [REDACTED]\nnext line"},
      {R"({"cookie": "a=b; c=d", "x": 1})", R"({"cookie": "[REDACTED]", "x": 1})"},
      // Quoted values lose every word.
      {R"(password="correct horse battery" user=ann)", R"(password="[REDACTED]" user=ann)"},
      {R"({"password": "two words", "user": "ann"})", R"({"password": "[REDACTED]", "user": "ann"})"},
      {R"({"token": "a \"quoted\" b", "n": 1})", R"({"token": "[REDACTED]", "n": 1})"},
      {"secret='two words' end", "secret='[REDACTED]' end"},
      {"token=\"open to the end", "token=\"[REDACTED]"},
  };
  for (const auto& row : rows) EXPECT_EQ(TarnAppLogger::redactSecrets(row.text), row.expected) << row.text;
  // Redacting twice changes nothing more.
  for (const auto& row : rows) EXPECT_EQ(TarnAppLogger::redactSecrets(row.expected), row.expected) << row.expected;
}

TEST_F(TarnAppLoggerTests, RotatesTheFullFileThroughTheNumberedOnes) {
  const auto logger = makeLogger("Rotating", folder_.path());
  const std::string current = logger->currentLogFileURL().path();
  platform::FileIO::writeFileAtomically(current, std::string(2097152, 'x'));
  for (int n = 1; n <= 5; ++n)
    platform::FileIO::writeFileAtomically(current + "." + std::to_string(n), "file " + std::to_string(n));

  logger->info("after rotation", "test");

  for (int n = 2; n <= 5; ++n)
    EXPECT_EQ(readFileOrEmpty(current + "." + std::to_string(n)), "file " + std::to_string(n - 1));
  EXPECT_EQ(readFileOrEmpty(current + ".1"), std::string(2097152, 'x'));
  EXPECT_FALSE(platform::FileIO::exists(current + ".6"));
  const std::vector<std::string> lines = linesOf(readFileOrEmpty(current));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(TarnLogEntry::fromJson(*platform::JsonReader::parse(lines[0])).message, "after rotation");
}

TEST_F(TarnAppLoggerTests, AFileBelowTheThresholdIsContinued) {
  const auto logger = makeLogger("Continued", folder_.path());
  const std::string current = logger->currentLogFileURL().path();
  const std::string earlier = lineOf(entry("A", TarnLogLevel::info, "from the last run"));
  const std::string filler(2097151 - earlier.size(), ' ');
  platform::FileIO::writeFileAtomically(current, filler + earlier);

  logger->info("this run", "test");

  EXPECT_FALSE(platform::FileIO::exists(current + ".1"));
  const std::vector<TarnLogEntry> entries = logger->recentEntries(10, TarnLogLevel::debug);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "this run");
  EXPECT_EQ(entries[1].message, "from the last run");
}

TEST_F(TarnAppLoggerTests, SmallThresholdsKeepTheNewestFiles) {
  const auto logger = makeLogger("Small", folder_.path(), 4096, 2);
  const std::string current = logger->currentLogFileURL().path();
  for (int i = 0; i < 40; ++i) logger->info(std::to_string(i) + std::string(500, '.'), "test");

  EXPECT_FALSE(platform::FileIO::exists(current + ".3"));
  std::vector<std::string> lines;
  for (const std::string& file : {current + ".2", current + ".1", current}) {
    const std::string text = readFileOrEmpty(file);
    if (file != current) {
      EXPECT_GE(text.size(), 4096u) << file;
    }
    for (const std::string& line : linesOf(text)) lines.push_back(line);
  }
  // The lines that are kept are the newest ones, in order, none of them broken.
  ASSERT_FALSE(lines.empty());
  const int first = 40 - static_cast<int>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string message = TarnLogEntry::fromJson(*platform::JsonReader::parse(lines[i])).message;
    EXPECT_EQ(message.substr(0, message.find('.')), std::to_string(first + static_cast<int>(i)));
  }
}

TEST_F(TarnAppLoggerTests, RecentEntriesWalkBackSkippingWhatIsNotARecord) {
  const auto logger = makeLogger();
  EXPECT_TRUE(logger->recentEntries(10, TarnLogLevel::debug).empty());  // no file yet

  nlohmann::json unknownLevel = entry("X", TarnLogLevel::info, "unknown level").toJson();
  unknownLevel["level"] = "fatal";
  nlohmann::json plainSlashes = entry("B", TarnLogLevel::debug, "path a/b").toJson();
  const std::string text = lineOf(entry("A", TarnLogLevel::info, "first")) + "not json\n" + unknownLevel.dump() + "\n" +
                           plainSlashes.dump() + "\n\n" + "{\"id\":\"\xFF\"}\n" +
                           lineOf(entry("C", TarnLogLevel::warn, "third")) + "{\"truncated\":";
  platform::FileIO::createDirectories(folder_.file("logs"));
  platform::FileIO::writeFileAtomically(logger->currentLogFileURL().path(), text);

  const auto ids = [&](int limit, TarnLogLevel level) {
    std::string out;
    for (const TarnLogEntry& found : logger->recentEntries(limit, level)) out += found.id;
    return out;
  };
  EXPECT_EQ(ids(1, TarnLogLevel::info), "C");
  EXPECT_EQ(ids(10, TarnLogLevel::info), "CA");
  EXPECT_EQ(ids(10, TarnLogLevel::debug), "CBA");
  EXPECT_EQ(ids(2, TarnLogLevel::debug), "CB");
  EXPECT_EQ(ids(0, TarnLogLevel::debug), "C");
  EXPECT_EQ(ids(-5, TarnLogLevel::debug), "C");
  EXPECT_EQ(ids(10, TarnLogLevel::error), "");
  EXPECT_EQ(logger->recentEntries(10, TarnLogLevel::debug)[1].message, "path a/b");

  // Rotated files are never read back.
  platform::FileIO::writeFileAtomically(logger->currentLogFileURL().path() + ".1",
                                        lineOf(entry("OLD", TarnLogLevel::error, "rotated")));
  EXPECT_EQ(ids(10, TarnLogLevel::error), "");
}

TEST_F(TarnAppLoggerTests, ExportsPlainTextOldestFirst) {
  const auto logger = makeLogger();
  platform::FileIO::createDirectories(folder_.file("logs"));
  platform::FileIO::writeFileAtomically(
      logger->currentLogFileURL().path(),
      lineOf(entry("A", TarnLogLevel::debug, "noise", "2024-05-01T09:29:59.000Z")) +
          lineOf(entry("B", TarnLogLevel::warn, "stalled", "2024-05-01T09:30:00.250Z")) +
          lineOf(entry("C", TarnLogLevel::info, "resumed", "2024-05-01T09:30:01.500Z")));

  EXPECT_EQ(logger->exportPlainText(10, TarnLogLevel::info),
            "[2024-05-01T09:30:00.250Z] [WARN] [v1.2.0#120] [playback] stalled\n"
            "[2024-05-01T09:30:01.500Z] [INFO] [v1.2.0#120] [playback] resumed");
  EXPECT_EQ(logger->exportPlainText(1, TarnLogLevel::debug),
            "[2024-05-01T09:30:01.500Z] [INFO] [v1.2.0#120] [playback] resumed");
  EXPECT_EQ(logger->exportPlainText(10, TarnLogLevel::error), "");
}

TEST_F(TarnAppLoggerTests, AFailedWriteReachesStandardErrorAndNeverTheCaller) {
  const std::string regularFile = folder_.write("occupied", "not a folder");
  platform::FileIO::createDirectories(folder_.file("folderlog/folder-log.log"));
  const struct {
    std::string name;
    std::string folder;
    std::string line;
  } rows[] = {
      // A regular file where the folder should be holds for root too.
      {"Occupied", regularFile,
       "[TarnAppLogger:Occupied] write failed: The folder 'occupied' couldn't be created: File exists\n"},
      {"Below File", regularFile + "/logs",
       "[TarnAppLogger:Below File] write failed: The folder 'logs' couldn't be created: Not a directory\n"},
      {"Folder Log", folder_.file("folderlog"),
       "[TarnAppLogger:Folder Log] write failed: The file 'folder-log.log' couldn't be written: Is a directory\n"},
  };
  for (const auto& row : rows) {
    const auto logger = makeLogger(row.name, row.folder);
    mirrored_.clear();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(logger->error("lost record", "test"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line);
    EXPECT_EQ(mirrored().size(), 1u);  // the system log still has it
    EXPECT_TRUE(logger->recentEntries(10, TarnLogLevel::debug).empty());
    EXPECT_EQ(logger->exportPlainText(10, TarnLogLevel::debug), "");
    EXPECT_NO_THROW(logger->clear());
    EXPECT_NO_THROW(logger->revealInFinder());
  }
}

TEST_F(TarnAppLoggerTests, AFailingVersionProviderIsReportedLikeAFailedWrite) {
  TarnAppLogger logger("Throwing", platform::Url::fileURL(folder_.path(), true), 4096, 1,
                       []() -> TarnAppVersion { throw std::runtime_error("no bundle"); });
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(logger.info("x", "test"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[TarnAppLogger:Throwing] write failed: no bundle\n");
}

TEST_F(TarnAppLoggerTests, IllFormedTextIsWrittenWithReplacementCharacters) {
  const auto logger = makeLogger();
  logger->info(
      "bad \xFF"
      " byte",
      "c\xC3");
  const std::vector<TarnLogEntry> entries = logger->recentEntries(1, TarnLogLevel::debug);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].message, "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(entries[0].category, "c\xEF\xBF\xBD");
}

TEST_F(TarnAppLoggerTests, ClearDeletesTheCurrentAndRotatedFilesOnly) {
  const auto logger = makeLogger("Clearing", folder_.path(), 4096, 3);
  EXPECT_NO_THROW(logger->clear());  // nothing there yet
  const std::string current = logger->currentLogFileURL().path();
  logger->info("x", "test");
  for (int n = 1; n <= 4; ++n) platform::FileIO::writeFileAtomically(current + "." + std::to_string(n), "old");
  const std::string other = folder_.write("other.log", "kept");

  logger->clear();

  for (const std::string& gone : {current, current + ".1", current + ".2", current + ".3"}) {
    EXPECT_FALSE(platform::FileIO::exists(gone)) << gone;
  }
  EXPECT_TRUE(platform::FileIO::exists(current + ".4"));
  EXPECT_TRUE(platform::FileIO::exists(other));
  EXPECT_TRUE(logger->recentEntries(10, TarnLogLevel::debug).empty());
}

TEST_F(TarnAppLoggerTests, RevealCreatesTheFolderAndOpensItOnlyWithADisplay) {
  TemporaryDirectory tools;
  const std::string received = tools.file("opened");
  ::chmod(tools
              .write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + received + ".tmp'\nmv '" + received + ".tmp' '" +
                                     received + "'\n")
              .c_str(),
          0755);
  const ScopedVariable path("PATH", tools.path() + ":/usr/bin:/bin");
  const auto logger = makeLogger("Revealing", folder_.file("reveal/logs"));
  {
    const ScopedVariable display("DISPLAY", std::nullopt);
    const ScopedVariable wayland("WAYLAND_DISPLAY", std::nullopt);
    logger->revealInFinder();
    EXPECT_TRUE(platform::FileIO::isDirectory(folder_.file("reveal/logs")));
  }
  EXPECT_FALSE(platform::FileIO::exists(received));

  const ScopedVariable display("DISPLAY", ":0");
  logger->info("so the current file exists", "test");
  logger->revealInFinder();
  std::string opened;
  for (int attempt = 0; attempt < 1000 && opened.empty(); ++attempt) {
    opened = readFileOrEmpty(received);
    if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(opened, folder_.file("reveal/logs"));
}

TEST_F(TarnAppLoggerTests, RecordsFromManyThreadsStayWhole) {
  const auto logger = makeLogger("Threads", folder_.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&logger, t] {
      for (int i = 0; i < 50; ++i) logger->info(std::string(200, static_cast<char>('a' + t)), "thread");
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> lines = linesOf(readFileOrEmpty(logger->currentLogFileURL().path()));
  EXPECT_EQ(lines.size(), 400u);
  EXPECT_EQ(logger->recentEntries(1000, TarnLogLevel::debug).size(), 400u);
}

TEST_F(TarnAppLoggerTests, SharedLoggersAreOnePerName) {
  const std::string name = uniqueName("Registry App");
  const auto first = TarnAppLogger::shared(name, [] { return TarnAppVersion{"3.0.0", "300"}; });
  const auto second = TarnAppLogger::shared(name, [] { return TarnAppVersion{"9.9.9", "999"}; });
  EXPECT_EQ(first.get(), second.get());
  EXPECT_NE(TarnAppLogger::shared(platform::UnicodeText::lowercased(name)).get(), first.get());  // exact names
  EXPECT_EQ(first->maxFileBytes(), 2097152u);
  EXPECT_EQ(first->maxRotatedFiles(), 5);
  EXPECT_EQ(first->logDirectoryURL().path(), platform::FilePaths::dataHome() + "/Veyra/" + name + "/logs");

  second->info("hello", "test");
  const std::vector<TarnLogEntry> entries = first->recentEntries(1, TarnLogLevel::debug);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].version, "3.0.0");
  EXPECT_EQ(entries[0].build, "300");
}

TEST_F(TarnAppLoggerTests, WithoutAProviderTheMainBundlesVersionOrTheFallbacks) {
  const auto logger = TarnAppLogger::shared(uniqueName("Default Version App"));
  logger->info("hello", "test");
  const std::vector<TarnLogEntry> entries = logger->recentEntries(1, TarnLogLevel::debug);
  ASSERT_EQ(entries.size(), 1u);
  // The test binary has no Info.plist around it.
  EXPECT_EQ(entries[0].version, "1.0.0");
  EXPECT_EQ(entries[0].build, "100");
}

}  // namespace
}  // namespace tarn
