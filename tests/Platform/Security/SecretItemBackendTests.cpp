// The same behaviour from both keychain backends: the desktop's keyring (a private Secret Service) and the
// private file.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Security/FileSecretItemBackend.h"
#include "Platform/Security/SecretServiceBackend.h"
#include "tests/Support/PrivateSecretService.h"
#include "tests/Support/TestSupport.h"

extern char** environ;

namespace platform {
namespace {

using strevio::test::ScopedHome;

enum class Kind { keyring, file };

std::string kindName(Kind kind) { return kind == Kind::keyring ? "keyring" : "file"; }

std::shared_ptr<SecretItemBackend> makeBackend(Kind kind) {
  if (kind == Kind::file) return std::make_shared<FileSecretItemBackend>();
  // The result is null when no service answers in time, which SetUp() turns into a failure.
  return SecretServiceBackend::connect(std::chrono::seconds(5), SecretServiceBackend::Deadlines{});
}

class SecretItemBackendBehaviour : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::keyring) {
      STREVIO_REQUIRE_SECRET_SERVICE();
    }
    backend_ = makeBackend(GetParam());
    ASSERT_TRUE(backend_) << "the private Secret Service did not answer";
    // Every test gets names of its own: the keyring outlives a test.
    prefix_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-";
  }
  // The test name includes the backend's suffix, as in
  // "SavesReadsReplacesAndRemoves/keyring-gateway", so the two runs of one test do not share items
  // either.
  std::string service(const std::string& name) const { return prefix_ + name; }

  // Built before SetUp() makes a backend and, being declared first, destroyed after backend_.
  ScopedHome home_;
  std::shared_ptr<SecretItemBackend> backend_;
  std::string prefix_;
};

TEST_P(SecretItemBackendBehaviour, SavesReadsReplacesAndRemoves) {
  const std::string svc = service("gateway");
  EXPECT_EQ(backend_->find(svc, "ada"), std::nullopt);
  EXPECT_FALSE(backend_->contains(svc, "ada"));
  backend_->store(svc, "ada", "first");
  // Same service and account, so this replaces "first" instead of adding an item; the text beyond
  // ASCII must come back byte for byte.
  backend_->store(svc, "ada", "sëcond ✓");
  backend_->store(svc, "bob", "other");
  EXPECT_EQ(backend_->find(svc, "ada"), "sëcond ✓");
  EXPECT_EQ(backend_->find(svc, "bob"), "other");
  EXPECT_TRUE(backend_->contains(svc, "ada"));
  EXPECT_FALSE(backend_->contains(service("elsewhere"), "ada"));
  EXPECT_FALSE(backend_->contains(svc, "carol"));

  backend_->remove(svc, "ada");
  // Removing what is already gone, or was never there, must pass without an error.
  backend_->remove(svc, "ada");
  backend_->remove(service("nothing"), "here");
  EXPECT_EQ(backend_->find(svc, "ada"), std::nullopt);
  EXPECT_FALSE(backend_->contains(svc, "ada"));
  EXPECT_EQ(backend_->find(svc, "bob"), "other");
  // Removed by hand because the keyring keeps its items after the test.
  backend_->remove(svc, "bob");
}

TEST_P(SecretItemBackendBehaviour, TextThatIsNotUTF8IsRefusedAndTheEarlierSecretKept) {
  const std::string svc = service("gateway");
  backend_->store(svc, "ada", "kept-secret");
  // The first pair has a bad secret, the second a bad account. The byte 0xff occurs nowhere in
  // UTF-8, and 0xc3 opens a two-byte character that never ends.
  for (const auto& [account, secret] : std::vector<std::pair<std::string, std::string>>{
           {"ada", std::string("bad-\xff-secret")}, {std::string("\xc3"), "fine"}}) {
    try {
      backend_->store(svc, account, secret);
      ADD_FAILURE() << "stored text that is not UTF-8";
    } catch (const SecretItemError& error) {
      EXPECT_EQ(error.status(), SecretItemError::invalidParameter);
      EXPECT_EQ(std::string(error.what()).find("secret-"), std::string::npos) << error.what();
    }
  }
  // A refused store must leave the old item as it was, neither removed nor half written.
  EXPECT_EQ(backend_->find(svc, "ada"), "kept-secret");
  backend_->remove(svc, "ada");
}

// A child run of this test binary that saves `count` items under its account, through one backend kind.
TEST(SecretItemBackendChild, SavesItsItems) {
  const char* spec = std::getenv("STREVIO_SECRET_CHILD");
  // In an ordinary run of the whole suite the variable is not set, so this test skips itself.
  if (spec == nullptr) GTEST_SKIP() << "runs only as the child of SecretItemBackendBehaviour.TwoProcessesSaveAtOnce";
  const std::string text = spec;  // "<kind> <service prefix> <account> <count>"
  std::istringstream in(text);
  std::string kind, prefix, account;
  int count = 0;
  in >> kind >> prefix >> account >> count;
  // The child opens a backend of its own, so the two writers share nothing but the stored data.
  auto backend = makeBackend(kind == "keyring" ? Kind::keyring : Kind::file);
  ASSERT_TRUE(backend);
  for (int i = 0; i < count; ++i) {
    backend->store(prefix + std::to_string(i), account, "secret-" + std::to_string(i));
  }
}

TEST_P(SecretItemBackendBehaviour, TwoProcessesSavingAtOnceKeepEveryItem) {
  // Both children write the same 40 service names under different accounts, 80 items in all. If
  // one wrote back an old copy of the store over the other's item, that item would be missing at
  // the end.
  constexpr int perProcess = 40;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::vector<pid_t> children;
  for (const std::string account : {"first", "second"}) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    // The child splits this at white space, so no part may contain any; test names, which make up
    // the prefix, cannot.
    environment.push_back(fmt::format("STREVIO_SECRET_CHILD={} {} {} {}", kindName(GetParam()), service("svc-"),
                                      account, perProcess));
    // The pointers are taken only once environment is complete: a later push_back could move the
    // strings and leave them dangling.
    std::vector<char*> env;
    for (auto& e : environment) env.push_back(e.data());
    env.push_back(nullptr);
    std::string filter = "--gtest_filter=SecretItemBackendChild.SavesItsItems";
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    pid_t pid = -1;
    // Both children are started before either is waited for, so that their saves can overlap.
    // posix_spawn returns the error number itself, 0 for success.
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), env.data()), 0);
    children.push_back(pid);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A skipped test also exits with 0, so it is the reads below that prove the items were saved.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child failed to save";
  }
  for (int i = 0; i < perProcess; ++i) {
    const std::string svc = service("svc-") + std::to_string(i);
    // Read through the parent's backend, which was made before the children wrote, so it must see
    // what other processes have saved since.
    EXPECT_EQ(backend_->find(svc, "first"), "secret-" + std::to_string(i));
    EXPECT_EQ(backend_->find(svc, "second"), "secret-" + std::to_string(i));
    backend_->remove(svc, "first");
    backend_->remove(svc, "second");
  }
}

// Runs every TEST_P above once for each kind, with the kind's name as the last part of the test
// name.
INSTANTIATE_TEST_SUITE_P(Backends, SecretItemBackendBehaviour, ::testing::Values(Kind::keyring, Kind::file),
                         [](const auto& info) { return kindName(info.param); });

}  // namespace
}  // namespace platform
