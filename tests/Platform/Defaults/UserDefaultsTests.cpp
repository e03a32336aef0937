/*
 * Checks a typed key-value store in two forms, one held in memory and one backed by a property
 * list file per domain. Values go in as PlistValue and come out through typed reads that convert,
 * or fall back when they cannot. The file tests set up a ScopedHome before working out a path, and
 * several open separate stores on one domain to check that changes travel between them. The last
 * test swaps the shared standard store and puts it back, so that other tests do not inherit the
 * replacement.
 */
#include "Platform/Defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "Platform/Bundle/PropertyList.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::ScopedHome;

// Includes non-ASCII text, a negative integer, a zero byte and nested containers, so that losses
// in a round trip show up. expectEveryKind repeats the keys and values and has to change along
// with this.
PlistDictionary everyKind() {
  return PlistDictionary{
      {"text", PlistValue(std::string("Grüße"))},
      {"integer", PlistValue(int64_t{-42})},
      {"real", PlistValue(1.5)},
      {"flag", PlistValue(true)},
      {"bytes", PlistValue(PlistData{0, 1, 255})},
      {"when", PlistValue(Date(1700000000))},
      {"list", PlistValue(PlistArray{PlistValue("a"), PlistValue(int64_t{2})})},
      {"map", PlistValue(PlistDictionary{{"inner", PlistValue(false)}})},
  };
}

// string, data and array return optionals and are compared whole, so a missing key shows up as a
// mismatch and not as an access to an empty optional.
void expectEveryKind(const UserDefaults& defaults) {
  EXPECT_EQ(defaults.string("text"), "Grüße");
  EXPECT_EQ(defaults.integer("integer"), -42);
  EXPECT_DOUBLE_EQ(defaults.doubleValue("real"), 1.5);
  EXPECT_TRUE(defaults.boolValue("flag"));
  EXPECT_EQ(defaults.data("bytes"), (PlistData{0, 1, 255}));
  EXPECT_EQ(defaults.date("when"), Date(1700000000));
  EXPECT_EQ(defaults.array("list"), (PlistArray{PlistValue("a"), PlistValue(int64_t{2})}));
  EXPECT_EQ(defaults.dictionary("map"), (PlistDictionary{{"inner", PlistValue(false)}}));
}

TEST(UserDefaultsTests, InMemoryStoreKeepsTypedValues) {
  auto defaults = UserDefaults::inMemory();
  for (const auto& [key, value] : everyKind()) defaults->set(key, value);
  expectEveryKind(*defaults);
  // Comparing whole dictionaries also catches extra keys, which reads by key would miss.
  EXPECT_EQ(defaults->dictionaryRepresentation(), everyKind());
  defaults->remove("text");
  EXPECT_FALSE(defaults->contains("text"));
  EXPECT_EQ(defaults->string("text"), std::nullopt);
}

TEST(UserDefaultsTests, TypedReadsConvertLikeThePlatformStore) {
  auto defaults = UserDefaults::inMemory({
      {"int", PlistValue(int64_t{42})},
      {"real", PlistValue(-2.75)},
      {"huge", PlistValue(1e300)},
      {"tiny", PlistValue(-1e300)},
      {"nan", PlistValue(std::nan(""))},
      {"true", PlistValue(true)},
      {"YES", PlistValue("YES")},
      {"yes", PlistValue("yes")},
      {"trueText", PlistValue("True")},
      {"one", PlistValue("1")},
      {"no", PlistValue("no")},
      {"number", PlistValue("17")},
      {"decimal", PlistValue("2.5")},
      {"junk", PlistValue("4x")},
      {"bytes", PlistValue(PlistData{1})},
  });
  // Numbers and flags are turned into text, with true as "1", while raw bytes have no text form
  // and read like a missing key.
  EXPECT_EQ(defaults->string("int"), "42");
  EXPECT_EQ(defaults->string("real"), "-2.75");
  EXPECT_EQ(defaults->string("true"), "1");
  EXPECT_EQ(defaults->string("bytes"), std::nullopt);
  EXPECT_EQ(defaults->string("missing"), std::nullopt);

  for (const char* key : {"int", "real", "true", "YES", "yes", "trueText", "one"}) {
    EXPECT_TRUE(defaults->boolValue(key)) << key;
  }
  // The text "17" is false although integer() reads it as 17, so a nonzero number in text is not
  // enough to count as true.
  for (const char* key : {"no", "number", "junk", "bytes", "missing"}) {
    EXPECT_FALSE(defaults->boolValue(key)) << key;
  }

  // Real numbers are cut toward zero, so -2.75 gives -2 and not -3. Values out of range clamp to
  // the int64_t limits and NaN gives 0; a plain cast would be undefined behaviour for those.
  EXPECT_EQ(defaults->integer("real"), -2);
  EXPECT_EQ(defaults->integer("huge"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(defaults->integer("tiny"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(defaults->integer("nan"), 0);
  EXPECT_EQ(defaults->integer("true"), 1);
  EXPECT_EQ(defaults->integer("number"), 17);
  // "4x" is rejected as a whole and not read as 4. A missing key gives the same 0, so a caller
  // that must tell the two apart needs contains().
  EXPECT_EQ(defaults->integer("junk"), 0);
  EXPECT_EQ(defaults->integer("missing"), 0);

  EXPECT_DOUBLE_EQ(defaults->doubleValue("int"), 42);
  EXPECT_DOUBLE_EQ(defaults->doubleValue("decimal"), 2.5);
  EXPECT_DOUBLE_EQ(defaults->doubleValue("junk"), 0);
  EXPECT_EQ(defaults->data("int"), std::nullopt);
  EXPECT_EQ(defaults->array("int"), std::nullopt);
}

TEST(UserDefaultsTests, FileStoreWritesOnePropertyListPerDomain) {
  ScopedHome home;
  auto defaults = UserDefaults::forDomain("com.veyra.tests");
  for (const auto& [key, value] : everyKind()) defaults->set(key, value);

  const std::string path = FilePaths::configHome() + "/Veyra/com.veyra.tests.plist";
  EXPECT_EQ(UserDefaults::pathForDomain("com.veyra.tests"), path);
  // Reads the file without going through a store, so a mistake shared by the store's reading and
  // writing sides cannot hide.
  auto stored = PropertyList::readFile(path);
  ASSERT_TRUE(stored);
  ASSERT_NE(stored->get<PlistDictionary>(), nullptr);
  EXPECT_EQ(*stored->get<PlistDictionary>(), everyKind());
  EXPECT_EQ(FileIO::status(path).isRegularFile, true);

  // A second store of the same domain, as another process would, reads the same values.
  expectEveryKind(*UserDefaults::forDomain("com.veyra.tests"));
}

TEST(UserDefaultsTests, FileStoreSeesChangesMadeElsewhere) {
  ScopedHome home;
  auto first = UserDefaults::forDomain("shared.domain");
  // Both stores exist before the first write, so one that kept relying on a copy loaded at
  // creation would miss the values that follow.
  auto second = UserDefaults::forDomain("shared.domain");
  first->set("key", PlistValue("one"));
  EXPECT_EQ(second->string("key"), "one");
  second->set("key", PlistValue("two"));
  EXPECT_EQ(first->string("key"), "two");
  second->remove("key");
  EXPECT_FALSE(first->contains("key"));
}

TEST(UserDefaultsTests, ConcurrentWritersKeepEachOthersKeys) {
  ScopedHome home;
  constexpr int writers = 4;
  constexpr int keysPerWriter = 25;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    // The writer's number is captured by value, because the loop changes its variable while
    // earlier threads are still running.
    threads.emplace_back([w] {
      // Separate stores stand for separate processes: only the file lock orders them.
      auto defaults = UserDefaults::forDomain("busy");
      for (int k = 0; k < keysPerWriter; ++k) {
        defaults->set(std::string("w").append(std::to_string(w)).append("k").append(std::to_string(k)),
                      PlistValue(int64_t{k}));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const PlistDictionary all = UserDefaults::forDomain("busy")->dictionaryRepresentation();
  // The writers use 4 * 25 = 100 different keys, from w0k0 to w3k24. A store that saved its own
  // old view without merging in the current file would drop keys of the others and leave fewer.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(writers * keysPerWriter));
}

TEST(UserDefaultsTests, MalformedFileReadsAsEmptyAndIsReplacedOnWrite) {
  ScopedHome home;
  const std::string path = UserDefaults::pathForDomain("broken");
  FileIO::createDirectories(FilePaths::deletingLastComponent(path));
  FileIO::writeFileAtomically(path, "not a property list");
  auto defaults = UserDefaults::forDomain("broken");
  EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
  defaults->set("k", PlistValue("v"));
  EXPECT_EQ(UserDefaults::forDomain("broken")->string("k"), "v");

  // A well-formed property list with an array at the top is still no key-value store, so it reads
  // as empty too. The store object is the one that wrote "k" before, so it also has to notice that
  // the file was replaced since.
  FileIO::writeFileAtomically(path, PropertyList::serialize(PlistValue(PlistArray{PlistValue("x")})));
  EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
}

TEST(UserDefaultsTests, AFailedSaveKeepsTheValueForThisProcessAndSavesItLater) {
  ScopedHome home;
  // A plain file stands where the configuration folder is expected, so no folder can be created
  // beneath it and the save fails. Unlike removed permissions, this also works when the tests run
  // as root.
  const std::string blocker = home.root().write("not-a-folder", "x");
  // Taken before the variable changes, because it is needed below to bring back a folder that can
  // be written.
  const std::string goodConfig = FilePaths::configHome();
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  auto defaults = UserDefaults::forDomain("later");
  // Captures just the write that is expected to fail; its message has to name the domain, which is
  // "later".
  testing::internal::CaptureStderr();
  defaults->set("kept", PlistValue("yes"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("later"), std::string::npos) << err;
  EXPECT_EQ(defaults->string("kept"), "yes");

  setenv("XDG_CONFIG_HOME", goodConfig.c_str(), 1);
  // This write also carries out the save that failed before. The same store object now reaches the
  // restored folder, so the path cannot have been fixed when the store was created, and a new
  // store finds both keys.
  defaults->set("next", PlistValue("too"));
  auto reread = UserDefaults::forDomain("later");
  EXPECT_EQ(reread->string("kept"), "yes");
  EXPECT_EQ(reread->string("next"), "too");
}

TEST(UserDefaultsTests, DomainsNeverNameFilesOutsideTheFolder) {
  ScopedHome home;
  const std::string folder = FilePaths::configHome() + "/Veyra/";
  // Slashes become underscores while dots inside a longer name stay, which turns the whole path
  // into one file name. A domain of two dots, or an empty one, becomes a single underscore, so
  // these two share a file.
  EXPECT_EQ(UserDefaults::pathForDomain("../../etc/passwd"), folder + ".._.._etc_passwd.plist");
  EXPECT_EQ(UserDefaults::pathForDomain(".."), folder + "_.plist");
  EXPECT_EQ(UserDefaults::pathForDomain(""), folder + "_.plist");
}

TEST(UserDefaultsTests, StandardCanBeReplacedAndRestored) {
  ScopedHome home;
  auto replacement = UserDefaults::inMemory({{"k", PlistValue("memory")}});
  auto previous = UserDefaults::replaceStandard(replacement);
  // Null means that no replacement was installed, so this also relies on earlier tests having put
  // the standard store back.
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(UserDefaults::standard(), replacement);
  EXPECT_EQ(UserDefaults::standard()->string("k"), "memory");
  // Passing null removes the replacement and hands it back, after which standard() returns the
  // file-backed store again.
  EXPECT_EQ(UserDefaults::replaceStandard(nullptr), replacement);

  // The file-backed standard store is the domain of the executable's name here.
  auto standard = UserDefaults::standard();
  EXPECT_NE(standard, replacement);
  standard->set("probe", PlistValue(true));
  // Ties the test to the name of its executable: renaming that target changes the domain, and with
  // it the file looked for here.
  EXPECT_TRUE(FileIO::exists(UserDefaults::pathForDomain("PlatformDefaultsTests")));
}

}  // namespace
}  // namespace platform
