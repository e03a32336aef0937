/*
 * Drives the credits account manager through its public calls, with a fake HTTP server as the
 * gateway and real files under a scoped home. A saved token goes into two JSON maps, a primary and
 * a legacy one, under a key that holds the gateway address; requests then send that token, or one
 * passed in, as a bearer header. The checks look at returned values and also at what lies outside
 * the manager: file bytes, file modes and the requests that arrived. Environment variables and
 * standard defaults belong to the whole process, so the fixture replaces them before a test body
 * runs.
 */
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Net/HttpTransportError.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnFeedbackService.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpServer;
using strevio::test::readFileOrEmpty;
using Kind = TarnCreditsError::Kind;

// Sets or unsets environment variables for the life of the object.
class ScopedEnvironment {
 public:
  // Puts back what set() recorded. A name that was unset before is unset again, not left as an
  // empty string, because the two can mean different things to a reader of the environment.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  // Only the first call for a name records the old value. Setting a name to "a" and then to "b"
  // still restores what was there before "a", so table tests may call this in a loop.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      // The text is copied into a string before setenv runs, since the pointer from getenv may no
      // longer be valid once the environment changes.
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

 private:
  // An empty optional means the variable did not exist; a missing entry means set() has not
  // touched it.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Returns 0 when stat fails, so a missing file fails a comparison with 0600 or 0700 instead of
// needing a check of its own. The mask drops the file type bits and keeps the permission, setuid,
// setgid and sticky bits.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Text that does not parse gives a JSON null. Calling contains() on null is false, so an absence
// check alone does not prove that the map was readable; compare whole maps where that matters.
nlohmann::json mapAt(const std::string& path) {
  const auto value = platform::JsonReader::parse(readFileOrEmpty(path));
  return value ? *value : nlohmann::json();
}

// Catches only TarnCreditsError, so an exception of another type passes through and fails the test
// under its own name. A body that throws nothing is reported here.
Kind creditsFailure(const std::function<void()>& body) {
  try {
    body();
  } catch (const TarnCreditsError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no TarnCreditsError";
  // The function has to return something after the failure is recorded; no expectation in these
  // tests uses this kind, so it cannot match by chance.
  return Kind::signInCancelled;
}

// GoogleTest builds a new fixture object for each test, so the in-memory defaults, the server and
// its list of requests start fresh every time.
class TarnCreditsAccountManagerTests : public testing::Test {
 protected:
  // The three variables are unset because values inherited from the developer's shell could
  // redirect the gateway or the account folders. Tests that need them set them again through
  // environment_, which still restores the inherited values.
  void SetUp() override {
    platform::UserDefaults::replaceStandard(defaults_);
    for (const char* name : {"VEYRA_API_URL", "VEYRA_ACCOUNT_DIR", "KESTROW_ACCOUNT_DIR"}) environment_.set(name, std::nullopt);
  }
  void TearDown() override { platform::UserDefaults::replaceStandard(nullptr); }

  std::string folder(const std::string& name) const { return home_.root().file(name); }
  std::string primaryFile() const { return folder("veyra/account.json"); }
  std::string legacyFile() const { return folder("kestrow/account.json"); }
  // The gateway address is part of the key, which lets one map hold tokens for several gateways.
  // This key fits only managers aimed at server_; a test with another gateway has to build its
  // own.
  std::string key() const { return "account-token " + server_.baseURL(); }

  // Without an argument the manager talks to server_. Each call makes a new manager over the same
  // two folders, so a token one of them saved reaches the next through the files. Passing false
  // for withLegacy leaves out the second map, which shows what the primary does alone.
  std::unique_ptr<TarnCreditsAccountManager> manager(std::optional<std::string> gateway = std::nullopt,
                                                     bool withLegacy = true) {
    return std::make_unique<TarnCreditsAccountManager>(folder("veyra"),
                                                       withLegacy ? std::optional(folder("kestrow")) : std::nullopt,
                                                       gateway ? gateway : std::optional(server_.baseURL()));
  }

  strevio::test::ScopedHome home_;
  ScopedEnvironment environment_;
  std::shared_ptr<platform::UserDefaults> defaults_ = platform::UserDefaults::inMemory();
  FakeHttpServer server_;
};

// MARK: - Addresses, folders and links

TEST_F(TarnCreditsAccountManagerTests, TheGatewayAddressComesFromOverrideEnvironmentDefaultsOrTheBuiltIn) {
  // The sources are tried in the order override, environment, defaults, built-in, and one that is
  // blank after trimming counts as absent. In the fifth row an empty override and a blank variable
  // both give way to the defaults value, whose trailing slash goes while its path /v stays. The
  // second row shows slashes being trimmed from the front as well.
  const struct {
    std::optional<std::string> override;
    std::optional<std::string> environment;
    std::optional<std::string> defaults;
    std::string expected;
  } rows[] = {
      {" https://g.example/ \n", std::nullopt, std::nullopt, "https://g.example"},
      {"//https://g.example//", std::nullopt, std::nullopt, "https://g.example"},
      {"https://o.example", "https://e.example", "https://d.example", "https://o.example"},
      {"  ", "https://e.example/", "https://d.example", "https://e.example"},
      {"", " \t", "https://d.example/v/", "https://d.example/v"},
      {std::nullopt, std::nullopt, std::nullopt, TarnCreditsAccountManager::defaultGatewayURL()},
      {" ", " ", " ", TarnCreditsAccountManager::defaultGatewayURL()},
  };
  for (const auto& row : rows) {
    // Both settings are written or cleared for every row, because a value left over from the row
    // before would otherwise decide the result.
    environment_.set("VEYRA_API_URL", row.environment);
    if (row.defaults) defaults_->set(TarnCreditsAccountManager::gatewayURLDefaultsKey, *row.defaults);
    else defaults_->remove(TarnCreditsAccountManager::gatewayURLDefaultsKey);
    EXPECT_EQ(TarnCreditsAccountManager::resolvedGatewayURL(row.override), row.expected);
  }
  // The built-in address has to meet the same form as a trimmed one: request paths begin with a
  // slash, so a slash at the end of the base would double it.
  EXPECT_EQ(TarnCreditsAccountManager::defaultGatewayURL().substr(0, 8), "https://");
  EXPECT_NE(TarnCreditsAccountManager::defaultGatewayURL().back(), '/');
}

TEST_F(TarnCreditsAccountManagerTests, AccountFilesFromArgumentsEnvironmentOrTheDataFolder) {
  const std::string support = platform::FilePaths::dataHome();
  const std::string defaultPrimary = support + "/Veyra/account.json";
  const std::string defaultLegacy = support + "/com.kestrow.kestrow/account.json";
  // A given directory beats both variables. A folder taken from a variable has no legacy partner,
  // while the default folder has one. A blank first variable leads straight to the defaults even
  // though the second is set, so the second counts only when the first is absent.
  const struct {
    const char* label;
    std::optional<std::string> veyra;
    std::optional<std::string> kestrow;
    bool giveDirectory;
    std::string primary;
    std::optional<std::string> legacy;
  } rows[] = {
      {"arguments", "/env/v", "/env/k", true, "/arg/v/account.json", "/arg/k/account.json"},
      {"veyra variable", "/env/v", "/env/k", false, "/env/v/account.json", std::nullopt},
      {"kestrow variable", std::nullopt, "/env/k", false, "/env/k/account.json", std::nullopt},
      {"blank veyra does not fall through", "  ", "/env/k", false, defaultPrimary, defaultLegacy},
      {"nothing", std::nullopt, std::nullopt, false, defaultPrimary, defaultLegacy},
  };
  for (const auto& row : rows) {
    environment_.set("VEYRA_ACCOUNT_DIR", row.veyra);
    environment_.set("KESTROW_ACCOUNT_DIR", row.kestrow);
    // The legacy argument is passed in every row, yet only the row that also gives the first
    // directory uses it. The other rows prove that it is ignored when the folder comes from
    // elsewhere.
    const TarnCreditsAccountManager made(row.giveDirectory ? std::optional<std::string>("/arg/v") : std::nullopt,
                                         "/arg/k");
    EXPECT_EQ(made.primaryAccountFile(), row.primary) << row.label;
    EXPECT_EQ(made.legacyKestrowAccountFile(), row.legacy) << row.label;
  }
  const TarnCreditsAccountManager withoutLegacy(std::string("/arg/v"), std::nullopt);
  EXPECT_FALSE(withoutLegacy.legacyKestrowAccountFile());
}

TEST_F(TarnCreditsAccountManagerTests, PortalLinksByLanguage) {
  // Turkish uses paths directly below the base, and the other languages tried here use the /en/
  // pages, German included. One or more trailing slashes on the base must not show up in the link.
  const struct {
    const char* base;
    TarnLanguage language;
    const char* topUp;
    const char* budgets;
  } rows[] = {
      {"https://p.example/", TarnLanguage::tr, "https://p.example/kredi", "https://p.example/kullanim"},
      {"https://p.example", TarnLanguage::en, "https://p.example/en/credits", "https://p.example/en/usage"},
      {"https://p.example//", TarnLanguage::de, "https://p.example/en/credits", "https://p.example/en/usage"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(TarnCreditsAccountManager::topUpURL(row.base, row.language)->absoluteString(), row.topUp);
    EXPECT_EQ(TarnCreditsAccountManager::budgetsURL(row.base, row.language)->absoluteString(), row.budgets);
  }
  // A space in the host makes the address unparseable, and the result is then an empty optional.
  // The rows above dereference theirs, which is right only for bases that parse.
  EXPECT_FALSE(TarnCreditsAccountManager::topUpURL("https://bad host", TarnLanguage::en));
}

// A writer killed mid-save leaves a temporary holding tokens: the next manager removes it when it starts.
TEST_F(TarnCreditsAccountManagerTests, AKilledWritersTemporaryGoesWhenTheManagerStarts) {
  strevio::test::TemporaryDirectory directory;
  // Both names end in sixteen hex digits and .tmp, so the prefix is what tells them apart. A
  // cleanup that matched the ending alone would delete the other program's file.
  const std::string leftover = directory.write(".strevio-0123456789abcdef.tmp", R"({"token":"half-writ)");
  const std::string foreign = directory.write(".Big.Movie.2024.mkv.00000000deadbeef.tmp", "another program's");
  // Older than the moment between a writer's create and its lock.
  const timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  // Both files get the same age of sixty seconds. The foreign file therefore survives because of
  // its name and not because it is too recent.
  ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), past, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, foreign.c_str(), past, 0), 0);
  // Construction alone has to do the cleaning; no token is read or saved before the checks.
  const TarnCreditsAccountManager manager(directory.path(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(foreign));
}

TEST_F(TarnCreditsAccountManagerTests, TheApplicationNameAndHeader) {
  strevio::test::TemporaryDirectory directory;
  // The path follows the layout of a macOS application, so that the bundle found for this
  // executable is the one whose Info.plist is written below.
  const std::string executable = directory.write("A.app/Contents/MacOS/a", "");
  // Every call overwrites the same Info.plist and then makes the bundle from it. The write has to
  // come first, or a row would be tested with the entries of the row before.
  auto bundleWith = [&](const std::string& entries) {
    directory.write("A.app/Contents/Info.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + entries +
                        "</dict></plist>");
    return platform::Bundle::forExecutable(executable);
  };
  // Display name, bundle name, process name and the fallback are tried in turn. Each is trimmed,
  // and a blank one is skipped. In the third row the display name is the integer 3, which is not
  // converted to text, so " proc " is used and becomes "proc".
  const struct {
    std::string entries;
    std::string process;
    std::string expected;
  } rows[] = {
      {"<key>CFBundleDisplayName</key><string>  Strevio Pro \n</string><key>CFBundleName</key><string>S</string>", "p",
       "Strevio Pro"},
      {"<key>CFBundleDisplayName</key><string>  </string><key>CFBundleName</key><string> Strevio </string>", "p",
       "Strevio"},
      {"<key>CFBundleDisplayName</key><integer>3</integer>", " proc ", "proc"},
      {"", " \n", "Veyra"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TarnFeedbackService::resolvedCurrentAppName(bundleWith(row.entries), "Veyra", row.process), row.expected);

  // The header text has to end in a space and the platform name, six characters together, and to
  // contain a slash. The exact name and version depend on the running test program, so they are
  // not compared.
  const std::string header = TarnCreditsAccountManager::currentAppHeader();
  EXPECT_EQ(header.substr(header.size() - 6), " macOS");
  EXPECT_NE(header.find('/'), std::string::npos);
  // The input mixes CR, LF, tab, DEL and U+0085, which is the byte pair C2 85 in UTF-8. Both bytes
  // of that pair must go while the two bytes of é stay, so the text has to be handled as
  // characters and not as single bytes. The literals are split because a hex escape would
  // otherwise take in the D or E that follows it.
  EXPECT_EQ(TarnCreditsAccountManager::strippingControlCharacters("A\r\nB\tC\x7F" "D\xC2\x85" "E\xC3\xA9/1.0"),
            "ABCDE\xC3\xA9/1.0");
}

// MARK: - The token file

TEST_F(TarnCreditsAccountManagerTests, TokensRoundTripInPrivateFilesOfBothMaps) {
  const mode_t previous = ::umask(0);  // a file created open and chmodded later would show 0666 here
  // The umask belongs to the whole process, so it is put back right after the saves and before any
  // other file is made.
  auto accounts = manager();
  // A token of whitespace alone is not saved, and neither folder gets a file from the attempt.
  accounts->saveToken("  \n\t");
  EXPECT_FALSE(fs::exists(primaryFile()));
  EXPECT_FALSE(fs::exists(legacyFile()));
  accounts->saveToken("  tok-1 \n");
  ::umask(previous);
  for (const auto& path : {primaryFile(), legacyFile()}) {
    EXPECT_EQ(modeOf(path), 0600u) << path;
    EXPECT_EQ(modeOf(platform::FilePaths::deletingLastComponent(path)), 0700u) << path;
    // Compares the whole map, so this proves both that the token was trimmed and that nothing else
    // was written beside it.
    EXPECT_EQ(mapAt(path), (nlohmann::json{{key(), "tok-1"}})) << path;
    EXPECT_NE(readFileOrEmpty(path).find("\" : \"tok-1\""), std::string::npos) << "pretty-printed";
  }
  EXPECT_EQ(accounts->savedToken(), "tok-1");
  // Another gateway has no token; both sit side by side.
  auto other = manager("http://127.0.0.1:9");
  EXPECT_FALSE(other->savedToken());
  other->saveToken("tok-2");
  EXPECT_EQ(other->savedToken(), "tok-2");
  EXPECT_EQ(accounts->savedToken(), "tok-1");
  // Removes the entry for this manager's own gateway only. The second manager shares the files and
  // must still find its token afterwards.
  accounts->clearLocalToken();
  EXPECT_FALSE(accounts->savedToken());
  EXPECT_EQ(other->savedToken(), "tok-2");
  EXPECT_FALSE(mapAt(legacyFile()).contains(key()));
}

TEST_F(TarnCreditsAccountManagerTests, AnExistingFolderAndFileBecomePrivate) {
  // Starts from a folder and a file that others may read. Creating new files with tight modes is
  // not enough: saving also has to tighten what already exists, or the token would sit in a file
  // with mode 0644.
  fs::create_directories(folder("veyra"));
  ::chmod(folder("veyra").c_str(), 0755);
  home_.root().write("veyra/account.json", "{}");
  ::chmod(primaryFile().c_str(), 0644);
  manager(std::nullopt, false)->saveToken("t");
  EXPECT_EQ(modeOf(folder("veyra")), 0700u);
  EXPECT_EQ(modeOf(primaryFile()), 0600u);
}

// The primary map is passed over when its entry is blank, when it is the number 42 and when the
// file is not JSON at all. A bad primary thus never hides a usable legacy token. The last check
// uses the same broken primary without a legacy folder and finds no token.
TEST_F(TarnCreditsAccountManagerTests, ABlankPrimaryTokenFallsThroughToTheLegacyMap) {
  home_.root().write("veyra/account.json", nlohmann::json{{key(), "  "}}.dump());
  home_.root().write("kestrow/account.json", nlohmann::json{{key(), " legacy "}}.dump());
  EXPECT_EQ(manager()->savedToken(), "legacy");
  home_.root().write("veyra/account.json", nlohmann::json{{key(), 42}}.dump());
  EXPECT_EQ(manager()->savedToken(), "legacy");
  home_.root().write("veyra/account.json", "not json");
  EXPECT_EQ(manager()->savedToken(), "legacy");
  EXPECT_FALSE(manager(std::nullopt, false)->savedToken());
}

TEST_F(TarnCreditsAccountManagerTests, SavingKeepsTheOtherEntriesOfTheMap) {
  // The entries cover another gateway's token, a number and nested values with a null, so a save
  // that kept only string entries would be caught.
  const nlohmann::json shared = {{"account-token https://other.example", "x"},
                                 {"sibling.count", 3},
                                 {"sibling.flags", {{"beta", true}, {"list", {1, "two", nullptr}}}}};
  home_.root().write("veyra/account.json", shared.dump());
  auto accounts = manager(std::nullopt, false);
  accounts->saveToken("mine");
  nlohmann::json expected = shared;
  expected[key()] = "mine";
  EXPECT_EQ(mapAt(primaryFile()), expected);
  accounts->clearLocalToken();
  // Saving and then clearing gives back the same JSON values. The comparison is made on parsed
  // maps, so spacing and key order in the file may differ.
  EXPECT_EQ(mapAt(primaryFile()), shared);
}

TEST_F(TarnCreditsAccountManagerTests, AMapThatIsNotAJsonObjectIsKeptAsideBeforeAFreshOne) {
  // The three contents fail in different ways: broken syntax, valid JSON of the wrong type and
  // bytes that are not UTF-8. None of them can take a new entry, yet none may be lost when the
  // token is saved.
  for (const std::string& original : {std::string("not json {"), std::string("[1,2]"), std::string("\xFF\xFE")}) {
    // The folder is emptied each round, because the copy kept from the previous content would
    // break the count of exactly one below.
    fs::remove_all(folder("veyra"));
    home_.root().write("veyra/account.json", original);
    manager(std::nullopt, false)->saveToken("t");
    EXPECT_EQ(mapAt(primaryFile()), (nlohmann::json{{key(), "t"}}));
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder("veyra")))
      if (entry.path().filename().string().rfind("account.json.unreadable-", 0) == 0) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << original;
    // The copy is compared byte for byte, since its content could not be parsed and nothing may be
    // normalised on the way.
    EXPECT_EQ(readFileOrEmpty(kept[0]), original);
    // account.json.unreadable-YYYYMMDDTHHMMSSZ
    EXPECT_EQ(fs::path(kept[0]).filename().string().size(), std::string("account.json.unreadable-").size() + 16);
  }
}

TEST_F(TarnCreditsAccountManagerTests, AFolderAtTheMapsPathIsLeftAlone) {
  // A directory stands where the primary file should be, so that file can be neither read nor
  // replaced.
  fs::create_directories(primaryFile());
  auto accounts = manager();
  accounts->saveToken("t");
  EXPECT_TRUE(fs::is_directory(primaryFile()));
  // The folder may hold only that directory: it was not renamed aside like an unreadable file, and
  // the failed save left no temporary behind.
  for (const auto& entry : fs::directory_iterator(folder("veyra")))
    EXPECT_EQ(entry.path().filename().string(), "account.json");
  // The legacy map is still written, and serves the token.
  EXPECT_EQ(accounts->savedToken(), "t");
}

TEST_F(TarnCreditsAccountManagerTests, ClearingLeavesMapsWithoutTheKeyUntouched) {
  // The uneven spacing is deliberate. Parsing and saving this map again would change its bytes, so
  // an identical file shows that it was not rewritten. The unreadable legacy file also stays as it
  // is, because clearing, unlike saving, has nothing to put there.
  const std::string withoutKey = "{\"a\":\"b\",   \"c\":1}";
  home_.root().write("veyra/account.json", withoutKey);
  home_.root().write("kestrow/account.json", "garbage");
  manager()->clearLocalToken();
  EXPECT_EQ(readFileOrEmpty(primaryFile()), withoutKey);
  EXPECT_EQ(readFileOrEmpty(legacyFile()), "garbage");
  EXPECT_FALSE(fs::exists(folder("veyra/account.json.unreadable")));
}

// MARK: - Requests

TEST_F(TarnCreditsAccountManagerTests, TheProfileRequestCarriesTheTokenAndTheApplicationHeader) {
  server_.script("GET", "/v1/me", {200, R"({"email":"a@b.c","available_micros":5})", {}});
  auto accounts = manager();
  accounts->saveToken("saved");
  const auto profile = accounts->fetchProfile();
  EXPECT_EQ(profile.email, "a@b.c");
  // The answer names only available_micros, yet the balance is 5 as well, so a profile without a
  // balance field of its own still yields one.
  EXPECT_EQ(profile.balanceMicros, 5);
  // A token passed to the call replaces the saved one for that request only, as the second
  // recorded header shows.
  EXPECT_EQ(accounts->fetchProfile(std::string("override-token")).availableMicros, 5);
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/v1/me");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer saved");
  EXPECT_EQ(seen[0].header("X-Veyra-App"), TarnCreditsAccountManager::currentAppHeader());
  // A GET has no body, so it must not announce a content type either.
  EXPECT_FALSE(seen[0].header("Content-Type"));
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[1].header("Authorization"), "Bearer override-token");
}

// Fixes the order of the checks: the token comes first, then the arguments, then the network. The
// string built with an explicit length of 3 keeps its NUL byte, which a plain literal would cut
// off.
TEST_F(TarnCreditsAccountManagerTests, WithoutATokenNothingIsSent) {
  auto accounts = manager();
  EXPECT_EQ(creditsFailure([&] { accounts->fetchProfile(); }), Kind::notSignedIn);
  EXPECT_EQ(creditsFailure([&] { accounts->fetchAvailableAIProviders(); }), Kind::notSignedIn);
  // Signed out beats the blank application name.
  EXPECT_EQ(creditsFailure([&] { accounts->saveAppBudget("  ", 1.0, 1.0, std::nullopt); }), Kind::notSignedIn);
  EXPECT_EQ(creditsFailure([&] { accounts->deleteAppBudget(" "); }), Kind::notSignedIn);
  // A token that would split the header line counts as none.
  for (const std::string& token : {std::string("a\r\nX-Evil: 1"), std::string("a\nb"), std::string("a\0b", 3)})
    EXPECT_EQ(creditsFailure([&] { accounts->fetchProfile(token); }), Kind::notSignedIn);
  // Trimming removes whitespace at the ends only, so this inner carriage return has to be caught
  // separately. A saved token is held to the same rule as one passed in.
  accounts->saveToken("in\rside");
  EXPECT_EQ(creditsFailure([&] { accounts->fetchProfile(); }), Kind::notSignedIn);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(TarnCreditsAccountManagerTests, TokensGoOnlyToSecureOrLoopbackGateways) {
  // HTTPS is accepted in either case of letters, and plain HTTP only for localhost, the 127 block
  // and the IPv6 loopback. The host starting with 128 lies just outside the block, and the last
  // row begins with the word localhost without being it, so a prefix comparison would wrongly
  // accept it.
  const struct {
    const char* base;
    bool allowed;
  } rows[] = {
      {"https://api.example", true},     {"HTTPS://api.example", true},   {"http://127.0.0.1:8080", true},
      {"http://127.5.6.7", true},         {"http://localhost:1", true},    {"http://[::1]:80", true},
      {"http://api.example", false},      {"http://10.0.0.1", false},      {"http://128.0.0.1", false},
      {"ftp://api.example", false},       {"file:///tmp", false},          {"not a url", false},
      {"https://", false},                {"http://localhost.evil.example", false},
  };
  for (const auto& row : rows) {
    if (row.allowed) {
      EXPECT_NO_THROW(TarnCreditsAccountManager::secureEndpoint(row.base, "/v1/me")) << row.base;
    } else {
      EXPECT_EQ(creditsFailure([&] { TarnCreditsAccountManager::secureEndpoint(row.base, "/v1/me"); }),
                Kind::invalidGatewayURL)
          << row.base;
    }
  }
  // The rule holds in real requests too, not only in the helper. Saving a token for such a gateway
  // still works, and signing out swallows the refusal and removes the token, so a user is never
  // stuck with it.
  auto plain = manager("http://api.example");
  EXPECT_EQ(creditsFailure([&] { plain->fetchProfile(std::string("t")); }), Kind::invalidGatewayURL);
  plain->saveToken("t");
  plain->signOut();
  EXPECT_FALSE(plain->savedToken());
}

TEST_F(TarnCreditsAccountManagerTests, NoProxyEverSeesTheTokenOfALoopbackGateway) {
  FakeHttpServer proxy;  // a proxy sink: it records whatever reaches it and answers 404
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"})
    environment_.set(name, proxy.baseURL());
  // An inherited exemption list might already keep loopback hosts away from the proxy, and the
  // test would then pass without the manager doing anything.
  for (const char* name : {"no_proxy", "NO_PROXY"}) environment_.set(name, std::nullopt);
  const struct {
    const char* bindAddress;
    // The name put in the address can differ from the address the server binds to. This covers
    // localhost in two spellings as well as numeric hosts beyond the usual one.
    const char* host;
  } rows[] = {{"127.0.0.1", "127.0.0.1"},
              {"127.0.0.2", "127.0.0.2"},
              {"127.45.6.7", "127.45.6.7"},
              {"127.0.0.1", "localhost"},
              {"127.0.0.1", "LocalHost"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.host);
    FakeHttpServer gateway(row.bindAddress);
    gateway.script("GET", "/v1/me", {200, R"({"email":"a@b.c"})", {}});
    auto accounts = manager("http://" + std::string(row.host) + ":" + std::to_string(gateway.port()));
    accounts->saveToken("loopback-secret");
    // Catching here records the failure while the trace with the host name is still in scope, so
    // the report tells which row broke.
    try {
      EXPECT_EQ(accounts->fetchProfile().email, "a@b.c");
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    const auto seen = gateway.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer loopback-secret");
  }
  EXPECT_TRUE(proxy.requests().empty());

  // Other hosts still go through the proxy (here it refuses the tunnel, so nothing leaves the machine).
  auto remote = manager("https://gateway.invalid");
  // The invalid top-level domain is reserved and never resolves, so this request can get somewhere
  // only by way of the proxy.
  EXPECT_THROW(remote->fetchProfile(std::string("remote-secret")), std::exception);
  const auto proxied = proxy.requests();
  ASSERT_EQ(proxied.size(), 1u);
  // This also proves that the proxy settings were in force, without which the empty list above
  // would mean little. CONNECT asks only for a tunnel; the request with the token would follow
  // inside it, and the refusal stops that.
  EXPECT_EQ(proxied[0].method, "CONNECT");
}

TEST_F(TarnCreditsAccountManagerTests, BudgetBodies) {
  server_.script("PUT", "/v1/app-budgets", {200, R"({"app":"Strevio"})", {}});
  const double nan = std::nan("");
  // Positive amounts are sent as given. Zero, negative, NaN and missing limits become null. The
  // threshold differs in one way: when missing its key is left out, as in the first row, and when
  // it is 0 the key is sent as null. JSON numbers compare by value here, so 25.0 equals 25.
  const struct {
    std::optional<double> daily;
    std::optional<double> monthly;
    std::optional<double> threshold;
    nlohmann::json expected;
  } rows[] = {
      {25.0, 100.5, std::nullopt,
       {{"app", "Strevio"}, {"daily_limit_credits", 25}, {"monthly_limit_credits", 100.5}}},
      {0.0, -1.0, 0.0,
       {{"app", "Strevio"}, {"daily_limit_credits", nullptr}, {"monthly_limit_credits", nullptr},
        {"low_balance_threshold_credits", nullptr}}},
      {std::nullopt, nan, 50.0,
       {{"app", "Strevio"}, {"daily_limit_credits", nullptr}, {"monthly_limit_credits", nullptr},
        {"low_balance_threshold_credits", 50}}},
  };
  auto accounts = manager();
  accounts->saveToken("t");
  for (const auto& row : rows) {
    const auto budget = accounts->saveAppBudget("  Strevio \n", row.daily, row.monthly, row.threshold);
    ASSERT_TRUE(budget);
    EXPECT_EQ(budget->app, "Strevio");
    const auto seen = server_.requests().back();
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("Authorization"), "Bearer t");
    EXPECT_EQ(seen.header("X-Veyra-App"), TarnCreditsAccountManager::currentAppHeader());
    EXPECT_EQ(platform::JsonReader::parse(seen.body), row.expected) << seen.body;
  }
  // The count is taken before the two blank names, to show at the end that both were refused
  // without a request. A token is saved by now, so the name check is reached at all.
  const auto sent = server_.requests().size();
  EXPECT_EQ(creditsFailure([&] { accounts->saveAppBudget(" \n", 1.0, 1.0, std::nullopt); }), Kind::serverError);
  try {
    accounts->deleteAppBudget("\t");
    ADD_FAILURE();
  } catch (const TarnCreditsError& error) {
    // The refusal is made locally but has the form of a server error with status 400, so a caller
    // handles it like one from the gateway.
    EXPECT_EQ(error, TarnCreditsError::serverError(400, "Missing app identifier."));
  }
  EXPECT_EQ(server_.requests().size(), sent);
}

TEST_F(TarnCreditsAccountManagerTests, TheFourShapesOfABudgetAnswer) {
  // A budget is looked for in the answer itself, then under "budget", then under "app_budget". In
  // the fifth row the "budget" object has no app, and the search stops there instead of taking
  // "Other". Bodies that are no object, or no JSON at all, give an empty result and no exception,
  // since the status already reported success.
  const struct {
    const char* body;
    std::optional<std::string> app;
  } rows[] = {
      {R"({"app":"Direct","near_limit":true})", "Direct"},
      {R"({"budget":{"app":"Nested"},"app_budget":{"app":"Other"}})", "Nested"},
      {R"({"app_budget":{"app":"Legacy"}})", "Legacy"},
      {R"({"ok":true})", std::nullopt},
      {R"({"budget":{"daily_limit_credits":1},"app_budget":{"app":"Other"}})", std::nullopt},
      {R"({"budget":"Strevio"})", std::nullopt},
      {R"([{"app":"A"}])", std::nullopt},
      {"not json", std::nullopt},
      {"", std::nullopt},
  };
  auto accounts = manager();
  for (const auto& row : rows) {
    server_.script("PUT", "/v1/app-budgets", {200, row.body, {}});
    // The token is passed in because nothing was saved; without it each row would end as not
    // signed in.
    const auto budget = accounts->saveAppBudget("A", 1.0, std::nullopt, std::nullopt, std::string("t"));
    EXPECT_EQ(budget ? std::optional(budget->app) : std::nullopt, row.app) << row.body;
  }
}

TEST_F(TarnCreditsAccountManagerTests, DeletingEncodesTheNameAsOnePathSegment) {
  // The name is trimmed first and then escaped: the slash becomes %2F, so it cannot start a new
  // path segment, and the question mark and hash cannot begin a query or fragment. Colon and at
  // sign are legal within a segment and stay. The malformed body must be ignored, because a delete
  // is judged by its status.
  server_.script("DELETE", "/v1/app-budgets/a%2Fb%20c%3F%23%C3%A9:@", {204, "ignored {", {}});
  auto accounts = manager();
  accounts->deleteAppBudget("  a/b c?#é:@ ", std::string("t"));
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "DELETE");
  EXPECT_EQ(seen[0].target, "/v1/app-budgets/a%2Fb%20c%3F%23%C3%A9:@");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer t");
  EXPECT_EQ(seen[0].body, "");
}

TEST_F(TarnCreditsAccountManagerTests, TheModelsRequestDecodesStrictly) {
  server_.script("GET", "/v1/ai/models", {200, R"({"credit_unit_micros":1000,"providers":[],"aliases":["a"]})", {}});
  auto accounts = manager();
  EXPECT_EQ(accounts->fetchAvailableAIProviders(std::string("t")).aliases, std::vector<std::string>{"a"});
  EXPECT_EQ(server_.requests().back().target, "/v1/ai/models");
  // The same answer without its aliases must fail. Unlike a budget answer, a missing field here is
  // an error and not an empty value.
  server_.script("GET", "/v1/ai/models", {200, R"({"credit_unit_micros":1000,"providers":[]})", {}});
  EXPECT_THROW(accounts->fetchAvailableAIProviders(std::string("t")), platform::JsonDecodingError);
  // A number sent as a string is refused too, not converted.
  server_.script("GET", "/v1/me", {200, R"({"held_micros":"1"})", {}});
  EXPECT_THROW(accounts->fetchProfile(std::string("t")), platform::JsonDecodingError);
}

TEST_F(TarnCreditsAccountManagerTests, StatusesOutsideSuccessBecomeErrors) {
  // A 401 has its own error, which drops the body. Other statuses keep the body as the message,
  // except that bytes which are not valid UTF-8 give an empty one. The 302 has to surface as an
  // error: following its Location header would take the request to another host.
  const struct {
    int status;
    std::string body;
    TarnCreditsError expected;
  } rows[] = {
      {401, "expired", TarnCreditsError::unauthorized()},
      {500, "boom", TarnCreditsError::serverError(500, "boom")},
      {500, std::string("bad \xFF\xFE bytes"), TarnCreditsError::serverError(500, "")},
      {404, "", TarnCreditsError::serverError(404, "")},
      {302, "moved", TarnCreditsError::serverError(302, "moved")},
  };
  auto accounts = manager();
  accounts->saveToken("t");
  for (const auto& row : rows) {
    server_.script("GET", "/v1/me", {row.status, row.body, {{"Location", "https://elsewhere.example/"}}});
    try {
      accounts->fetchProfile();
      ADD_FAILURE() << row.status;
    } catch (const TarnCreditsError& error) {
      EXPECT_EQ(error, row.expected) << row.status;
    }
  }
  // A 401 never discards the token on its own.
  EXPECT_EQ(accounts->savedToken(), "t");
  // A transport failure keeps its own exception type even though the scripted status is 200, so
  // callers that handle only TarnCreditsError will not catch it.
  server_.script("GET", "/v1/me", {200, "", {}, std::chrono::milliseconds(0), true});
  EXPECT_THROW(accounts->fetchProfile(), platform::HttpTransportError);
}

TEST_F(TarnCreditsAccountManagerTests, SigningOutTellsTheGatewayAndClearsBothMaps) {
  // The gateway answers with a failure on purpose: sign-out has to clear the token whatever the
  // answer is. The request carries that token, so it has to be read before the maps are cleared.
  server_.script("POST", "/v1/logout", {500, "whatever", {}});
  auto accounts = manager();
  accounts->saveToken("t");
  accounts->signOut();
  EXPECT_FALSE(accounts->savedToken());
  EXPECT_FALSE(mapAt(primaryFile()).contains(key()));
  EXPECT_FALSE(mapAt(legacyFile()).contains(key()));
  const auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/v1/logout");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer t");
  EXPECT_EQ(seen[0].header("X-Veyra-App"), TarnCreditsAccountManager::currentAppHeader());
  EXPECT_EQ(seen[0].body, "");
  EXPECT_FALSE(seen[0].header("Content-Type"));
  // Without a token nothing is sent.
  accounts->signOut();
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(TarnCreditsAccountManagerTests, SigningOutWithTheGatewayUnreachableStillClearsTheToken) {
  // Nothing listens on this port, so the logout call fails to connect instead of receiving an
  // error status.
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort());
  auto accounts = manager(unreachable);
  accounts->saveToken("t");
  // Makes sure the token was there first; otherwise the checks after signing out would pass even
  // if the save had failed.
  ASSERT_EQ(accounts->savedToken(), "t");
  accounts->signOut();
  EXPECT_FALSE(accounts->savedToken());
  // The key is spelled out because key() names server_, and looking for that one here would find
  // nothing in any case.
  EXPECT_FALSE(mapAt(primaryFile()).contains("account-token " + unreachable));
  EXPECT_FALSE(mapAt(legacyFile()).contains("account-token " + unreachable));
}

}  // namespace
}  // namespace tarn
