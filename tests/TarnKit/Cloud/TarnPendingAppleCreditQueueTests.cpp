/*
 * Runs the file-backed queue of paid receipts against a real folder and inspects the bytes, names
 * and modes it leaves there. Normal use comes first: enqueue replaces by transaction id, failures
 * are counted, removal rewrites the list. The later tests plant damaged, unreadable or leftover
 * files before using the queue, and show that receipts already on disk are either moved aside
 * whole or left untouched, and that warnings do not quote their signatures.
 */
#include "TarnKit/Cloud/TarnPendingAppleCreditQueue.h"

#include "TarnKit/Cloud/TarnPendingAppleCreditFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using strevio::test::readFileOrEmpty;

// Returns 0 when the path cannot be examined, so a comparison with 0600 or 0700 fails for an
// absent file. The mask drops the file type and keeps the permission, set-id and sticky bits.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Builds a receipt that has not failed yet: retry count 0 and no error. The original id is "o"
// plus the id, so a mix-up of the two fields would show.
TarnPendingAppleCreditReceipt receipt(const std::string& id, const std::string& jws = "h.p.s") {
  return TarnPendingAppleCreditReceipt{id,
                                       "o" + id,
                                       "com.veyra.credits.pack.2000",
                                       "com.veyra.app",
                                       "Sandbox",
                                       jws,
                                       std::nullopt,
                                       platform::Date(1790000000),
                                       0,
                                       std::nullopt};
}

std::vector<std::string> ids(const std::vector<TarnPendingAppleCreditReceipt>& receipts) {
  std::vector<std::string> out;
  for (const auto& r : receipts) out.push_back(r.transactionId);
  return out;
}

// With the error code passed in, an absent folder gives an empty list instead of an exception. The
// names are sorted because directory order is unspecified.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class PendingQueueTests : public ::testing::Test {
 protected:
  std::string folder() const { return home_.root().file("billing"); }
  // The warning callback writes into this fixture, so a queue made here must not outlive it.
  TarnPendingAppleCreditQueue makeQueue() {
    return TarnPendingAppleCreditQueue(folder(), [this](const std::string& message) { warnings_.push_back(message); });
  }
  strevio::test::ScopedHome home_;
  std::vector<std::string> warnings_;
};

TEST_F(PendingQueueTests, AFreshFolderReadsEmptyAndCreatesNothing) {
  auto queue = makeQueue();
  EXPECT_TRUE(queue.all().empty());
  // A failure for an unknown id writes nothing, so the folder still does not exist afterwards.
  queue.recordFailure("1", "nope");
  EXPECT_FALSE(fs::exists(folder()));
  // Removal writes the list even when the id is not in it, and this first write creates the folder
  // and the file with their private modes.
  queue.remove("1");
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(queue.filePath()), 0600u);
  EXPECT_EQ(readFileOrEmpty(queue.filePath()), "[]");
}

TEST_F(PendingQueueTests, EnqueueReplacesInPlaceAndFailuresCount) {
  auto queue = makeQueue();
  queue.enqueue(receipt("1"));
  queue.enqueue(receipt("2"));
  // It has the same transaction id as the first receipt, so it takes over position 0 ahead of "2".
  // The whole entry is replaced, including the retry count 5 and the old error.
  auto second = receipt("1", "new.jws.x");
  second.retryCount = 5;
  second.lastError = "old";
  queue.enqueue(second);
  auto all = queue.all();
  EXPECT_EQ(ids(all), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(all[0], second);

  queue.recordFailure("2", "first");
  queue.recordFailure("2", "second");
  all = queue.all();
  // The count went from 0 to 1 to 2, while only the latest error text is kept.
  EXPECT_EQ(all[1].retryCount, 2);
  EXPECT_EQ(all[1].lastError, "second");
  const std::string before = readFileOrEmpty(queue.filePath());
  queue.recordFailure("missing", "x");
  EXPECT_EQ(readFileOrEmpty(queue.filePath()), before);

  queue.enqueue(receipt("3"));
  queue.remove("2");
  EXPECT_EQ(ids(queue.all()), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"pending-apple-credits.json"});  // no temporary left
}

TEST_F(PendingQueueTests, TheFileIsPrettyWithSortedKeysAndPrivate) {
  ::mode_t old = ::umask(0);
  fs::create_directories(folder());
  // The umask of 0 above lets new files keep whatever mode their creator asks for, and the folder
  // starts out readable by others. The private modes checked below must therefore come from the
  // queue itself, also for a folder that already exists.
  fs::permissions(folder(), fs::perms(0755));
  auto queue = makeQueue();
  auto full = receipt("1");
  // The two optional fields are filled so that all ten keys appear in the text.
  full.appAccountToken = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
  full.lastError = "e";
  queue.enqueue(full);
  ::umask(old);
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(queue.filePath()), 0600u);
  const std::string text = readFileOrEmpty(queue.filePath());
  const std::vector<std::string> order = {
      "appAccountToken",       "bundleId",  "capturedAt", "environment",          "lastError",
      "originalTransactionId", "productId", "retryCount", "signedTransactionJWS", "transactionId"};
  std::size_t at = 0;
  for (const auto& key : order) {
    // Each search starts where the previous key was found, so a key that came earlier in the text
    // would not be found. The pattern also demands a space on both sides of the colon.
    const auto found = text.find("\"" + key + "\" : ", at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("[\n  {\n", 0), 0u);
}

TEST_F(PendingQueueTests, AnUndecodableFileReadsEmptyAndIsMovedAsideBeforeAnyWrite) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::string oneBad = TarnPendingAppleCreditFile::encode({receipt("1", "secret.jws.one"), receipt("2")});
  // The search from the end hits the second receipt only. The text stays valid JSON and the first
  // receipt stays intact, yet the one wrong key must make the whole file count as undecodable, or
  // a later write would drop that entry.
  oneBad.replace(oneBad.rfind("\"retryCount\""), 12, "\"retryCounts\"");
  const std::vector<Row> rows = {{"not json", "{oops"}, {"an object", "{}"}, {"one entry without retryCount", oneBad}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(folder());
    warnings_.clear();
    fs::create_directories(folder());
    auto queue = makeQueue();
    {
      std::FILE* file = std::fopen(queue.filePath().c_str(), "wb");
      std::fwrite(row.bytes.data(), 1, row.bytes.size(), file);
      std::fclose(file);
    }
    EXPECT_TRUE(queue.all().empty());
    EXPECT_EQ(readFileOrEmpty(queue.filePath()), row.bytes);  // reading changes nothing

    queue.enqueue(receipt("9"));
    EXPECT_EQ(ids(queue.all()), std::vector<std::string>{"9"});
    const auto names = filesIn(folder());
    ASSERT_EQ(names.size(), 2u);
    // "corrupt" sorts before "json", so the file moved aside is the first of the two names.
    const std::string& aside = names[0];
    EXPECT_EQ(aside.rfind("pending-apple-credits.corrupt-", 0), 0u) << aside;
    EXPECT_EQ(aside.substr(aside.size() - 5), ".json");
    // The time in the name differs on each run, so only its length is compared with a sample of
    // the same shape.
    EXPECT_EQ(aside.size(), std::string("pending-apple-credits.corrupt-20261226T153000Z.json").size());
    EXPECT_EQ(readFileOrEmpty(folder() + "/" + aside), row.bytes);  // the paid receipts are all still there
    EXPECT_EQ(modeOf(folder() + "/" + aside), 0600u);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find(aside), std::string::npos);
    // The warning names the file but must not repeat the signed text inside it.
    EXPECT_EQ(warnings_[0].find("secret.jws"), std::string::npos);
  }
}

TEST_F(PendingQueueTests, AFileThatCannotBeMovedAsideIsNeverOverwritten) {
  STREVIO_RUN_AS_UNPRIVILEGED_USER();  // root renames in read-only folders
  fs::create_directories(folder());
  auto queue = makeQueue();
  {
    std::FILE* file = std::fopen(queue.filePath().c_str(), "wb");
    std::fputs("{broken", file);
    std::fclose(file);
  }
  // Mode 0500 still lets the queue read the file and find it broken, but not rename it or create
  // another beside it. Both writes that follow must then give up.
  fs::permissions(folder(), fs::perms(0500));  // nothing can be renamed in the folder
  if (::access(folder().c_str(), W_OK) == 0) GTEST_SKIP() << "running with privileges that ignore folder modes";
  queue.enqueue(receipt("9"));
  queue.remove("9");
  fs::permissions(folder(), fs::perms(0700));
  EXPECT_EQ(readFileOrEmpty(queue.filePath()), "{broken");
  EXPECT_FALSE(warnings_.empty());
}

TEST_F(PendingQueueTests, AFileThatCannotBeReadIsNeverOverwritten) {
  STREVIO_RUN_AS_UNPRIVILEGED_USER();  // root reads files of mode 0000
  fs::create_directories(folder());
  auto queue = makeQueue();
  const std::string paid = TarnPendingAppleCreditFile::encode({receipt("1", "secret.jws.one"), receipt("2")});
  {
    std::FILE* file = std::fopen(queue.filePath().c_str(), "wb");
    std::fwrite(paid.data(), 1, paid.size(), file);
    std::fclose(file);
  }
  // An unreadable file must not be taken for an absent one. The folder stays writable, so a new
  // list could still be renamed over the two receipts; only the queue's own check prevents that.
  fs::permissions(queue.filePath(), fs::perms::none);
  if (::access(queue.filePath().c_str(), R_OK) == 0) GTEST_SKIP() << "running with privileges that ignore file modes";

  EXPECT_TRUE(queue.all().empty());
  queue.enqueue(receipt("9"));
  queue.recordFailure("1", "again");
  queue.remove("2");
  fs::permissions(queue.filePath(), fs::perms(0600));
  EXPECT_EQ(readFileOrEmpty(queue.filePath()), paid);  // both paid receipts are still there, unchanged
  // A single name also shows that the file was not moved aside: unreadable is handled differently
  // from undecodable.
  EXPECT_EQ(filesIn(folder()), std::vector<std::string>{"pending-apple-credits.json"});
  ASSERT_FALSE(warnings_.empty());
  for (const auto& warning : warnings_) EXPECT_EQ(warning.find("secret.jws"), std::string::npos) << warning;
  // Readable again, the queue goes on from the same receipts.
  queue.enqueue(receipt("9"));
  // The first attempt to add "9" was not stored. The second one, made once the file was readable,
  // appends it behind the two old receipts.
  EXPECT_EQ(ids(queue.all()), (std::vector<std::string>{"1", "2", "9"}));
}

TEST_F(PendingQueueTests, TemporariesLeftByAKilledWriterAreRemovedAtStartAndAtEachWrite) {
  fs::create_directories(folder());
  // These names have the full shape: a leading dot, the prefix, a UUID and the .tmp ending.
  const std::vector<std::string> leftovers = {".pending-apple-6F1C1E2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B.tmp",
                                              ".pending-apple-00000000-0000-4000-8000-000000000000.tmp"};
  // Names of other shapes are not this queue's temporaries and stay.
  const std::vector<std::string> others = {".pending-apple-notes.tmp",
                                           "pending-apple-6F1C1E2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B.tmp",
                                           ".pending-apple-6F1C1E2A-3B4D-4E5F-8A9B-0C1D2E3F4A5B.tmp.keep"};
  auto plant = [&](const std::vector<std::string>& names) {
    for (const auto& name : names) {
      std::FILE* file = std::fopen((folder() + "/" + name).c_str(), "wb");
      std::fputs("[{\"signedTransactionJWS\":\"secret.jws.one\"}]", file);
      std::fclose(file);
    }
  };
  // The files of other shapes are added to every expectation, so each check also shows that they
  // survived.
  auto expectOnly = [&](std::vector<std::string> expected) {
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(folder()), expected);
  };
  plant(leftovers);
  plant(others);
  auto queue = makeQueue();
  EXPECT_TRUE(queue.all().empty());  // the first use of a queue is its start
  expectOnly({});

  // Leftovers are planted again before each call, so enqueue, recordFailure and remove must each
  // clear them, not just the first use.
  plant(leftovers);
  queue.enqueue(receipt("1"));
  expectOnly({"pending-apple-credits.json"});
  plant(leftovers);
  queue.recordFailure("1", "offline");
  expectOnly({"pending-apple-credits.json"});
  plant(leftovers);
  queue.remove("1");
  expectOnly({"pending-apple-credits.json"});
  EXPECT_TRUE(queue.all().empty());
}

}  // namespace
}  // namespace tarn
