/*
 * Exercises the replaceable sink and the enabled check of SystemLog. The first test collects what
 * a sink is handed, the second narrows the syslog mask and asks which types still pass. Sink and
 * mask both belong to the whole process, so each test puts its own change back before it ends.
 */
#include "Platform/Logging/SystemLog.h"

#include <syslog.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Record {
  std::string subsystem;
  std::string category;
  SystemLog::Type type;
  std::string message;
  friend bool operator==(const Record&, const Record&) = default;
};

TEST(SystemLogTests, ASinkReceivesEveryMessageWithItsHandle) {
  std::vector<Record> records;
  SystemLog::replaceSink([&](const SystemLog& log, SystemLog::Type type, std::string_view message) {
    records.push_back({log.subsystem(), log.category(), type, std::string(message)});
  });
  const SystemLog log("com.veyra.demo", "runtime");
  log.log(SystemLog::Type::info, "[playback] started");
  log.log(SystemLog::Type::error, "[playback] failed");
  // The sink holds a reference to records, so it has to go before that vector does. The message
  // after it must leave the two records as they are.
  SystemLog::replaceSink({});
  log.log(SystemLog::Type::debug, "to syslog, not to the sink");

  const std::vector<Record> expected = {
      {"com.veyra.demo", "runtime", SystemLog::Type::info, "[playback] started"},
      {"com.veyra.demo", "runtime", SystemLog::Type::error, "[playback] failed"},
  };
  EXPECT_EQ(records, expected);
}

TEST(SystemLogTests, EnabledTypesFollowTheLogMask) {
  const SystemLog log("com.veyra.demo", "runtime");
  // LOG_UPTO(LOG_INFO) lets priorities 0 to 6 through; debug is 7.
  const int previous = ::setlogmask(LOG_UPTO(LOG_INFO));
  EXPECT_FALSE(log.isEnabled(SystemLog::Type::debug));
  EXPECT_TRUE(log.isEnabled(SystemLog::Type::info));
  EXPECT_TRUE(log.isEnabled(SystemLog::Type::error));
  ::setlogmask(LOG_MASK(LOG_ERR));
  EXPECT_FALSE(log.isEnabled(SystemLog::Type::info));
  EXPECT_TRUE(log.isEnabled(SystemLog::Type::error));
  ::setlogmask(previous);
  EXPECT_TRUE(log.isEnabled(SystemLog::Type::debug));
}

}  // namespace
}  // namespace platform
