// The keyring backend against a private Secret Service: what a person sees in the keyring, a locked keyring,
// and a bus that does not answer.
#include "Platform/Security/SecretServiceBackend.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/PrivateSecretService.h"
#include "tests/Support/TestSupport.h"

extern char** environ;

namespace platform {
namespace {

using namespace std::chrono_literals;
using strevio::test::TemporaryDirectory;

constexpr const char* kChildMarker = "STREVIO_SECRET_SERVICE_CHILD";

// Runs the current test again in a fresh process with the extra environment (its own session bus
// connection: GLib keeps one per process). True in the parent when the child passed; in the child the
// caller goes on with the test.
bool inChild() { return std::getenv(kChildMarker) != nullptr; }

void runCurrentTestInChild(const std::vector<std::string>& extraEnvironment) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = fmt::format("--gtest_filter={}.{}", info->test_suite_name(), info->name());
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).starts_with("DBUS_SESSION_BUS_ADDRESS=")) continue;
    environment.emplace_back(*e);
  }
  environment.push_back(std::string(kChildMarker) + "=1");
  for (const auto& e : extraEnvironment) environment.push_back(e);
  std::vector<char*> env;
  for (auto& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), env.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test failed in its own process";
}

std::shared_ptr<SecretServiceBackend> connectToPrivateService(SecretServiceBackend::Deadlines deadlines = {}) {
  return SecretServiceBackend::connect(5s, deadlines);
}

TEST(SecretServiceBackend, AnItemIsTheKeyringsOwnUnderItsServiceAndAccount) {
  STREVIO_REQUIRE_SECRET_SERVICE();
  auto backend = connectToPrivateService();
  ASSERT_TRUE(backend);
  const auto secretTool = strevio::test::findProgram("secret-tool");
  if (!secretTool) GTEST_SKIP() << "secret-tool (libsecret-tools) is not installed";
  backend->store("com.veyra.strevio.ai", "openai", "sk-visible-in-the-keyring");
  const auto found =
      strevio::test::runProgram(*secretTool, {"lookup", "service", "com.veyra.strevio.ai", "account", "openai"});
  EXPECT_EQ(found.out, "sk-visible-in-the-keyring");
  const auto listed =
      strevio::test::runProgram(*secretTool, {"search", "--all", "service", "com.veyra.strevio.ai"});
  EXPECT_NE(listed.out.find("label = " + SecretServiceBackend::label("com.veyra.strevio.ai", "openai")),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(SecretServiceBackend::label("com.veyra.strevio.ai", "openai"), "Veyra: com.veyra.strevio.ai (openai)");
  backend->remove("com.veyra.strevio.ai", "openai");
}

// A locked keyring whose unlock is not given (no prompt can show here) is an error, never a missing or
// empty secret, and the item still counts as present without a prompt.
TEST(SecretServiceBackend, ALockedKeyringIsAClearErrorNotAnEmptySecret) {
  if (!inChild()) {
    STREVIO_REQUIRE_SECRET_SERVICE();
    runCurrentTestInChild({});
    return;
  }
  STREVIO_REQUIRE_SECRET_SERVICE();
  auto backend = connectToPrivateService({.mainThread = 2s, .prompt = 5s});
  ASSERT_TRUE(backend);
  backend->store("locked-service", "ada", "kept-secret");
  ASSERT_TRUE(strevio::test::PrivateSecretService::shared().lockLogin());

  const auto start = std::chrono::steady_clock::now();
  try {
    const auto found = backend->find("locked-service", "ada");
    ADD_FAILURE() << "a locked item was read as " << (found ? "a secret" : "missing");
  } catch (const SecretItemError& error) {
    EXPECT_TRUE(error.status() == SecretItemError::userCanceled || error.status() == SecretItemError::notAvailable)
        << error.status() << " " << error.what();
    EXPECT_EQ(std::string(error.what()).find("kept-secret"), std::string::npos);
  }
  EXPECT_TRUE(backend->contains("locked-service", "ada"));
  try {
    backend->store("locked-service", "ada", "new-secret");
    ADD_FAILURE() << "saved into a locked keyring";
  } catch (const SecretItemError& error) {
    EXPECT_TRUE(error.status() == SecretItemError::userCanceled || error.status() == SecretItemError::notAvailable)
        << error.status() << " " << error.what();
    EXPECT_EQ(std::string(error.what()).find("new-secret"), std::string::npos);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

// A keyring that hangs: a call on the main queue's thread gives up by the short deadline.
TEST(SecretServiceBackend, AHungKeyringHoldsTheMainThreadNoLongerThanTheDeadline) {
  if (!inChild()) {
    STREVIO_REQUIRE_SECRET_SERVICE();
    runCurrentTestInChild({});
    return;
  }
  STREVIO_REQUIRE_SECRET_SERVICE();
  auto backend = connectToPrivateService({.mainThread = 500ms, .prompt = 30s});
  ASSERT_TRUE(backend);
  backend->store("hung-service", "ada", "kept");
  const auto& service = strevio::test::PrivateSecretService::shared();
  service.pauseKeyring(true);
  std::chrono::steady_clock::duration took{};
  std::optional<int> status;
  MainQueue::runUntilComplete([&]() -> asio::awaitable<void> {
    const auto start = std::chrono::steady_clock::now();
    try {
      backend->store("hung-service", "ada", "new");
    } catch (const SecretItemError& error) {
      status = error.status();
    }
    took = std::chrono::steady_clock::now() - start;
    co_return;
  }());
  service.pauseKeyring(false);
  EXPECT_EQ(status, SecretItemError::notAvailable);
  EXPECT_LT(took, 1600ms);
  // A message already sent may still be served once the keyring resumes; either way nothing is lost.
  const auto after = backend->find("hung-service", "ada");
  EXPECT_TRUE(after == "kept" || after == "new");
}

// A bus that takes the connection and never answers: the probe gives up by its deadline.
TEST(SecretServiceBackend, ABusThatNeverAnswersIsGivenUpByTheDeadline) {
  TemporaryDirectory folder;
  const std::string socketPath = folder.path() + "/bus";
  if (!inChild()) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    runCurrentTestInChild({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + socketPath});
    ::close(listener);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  std::string why;
  EXPECT_FALSE(SecretServiceBackend::connect(300ms, {}, &why));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_NE(why.find("did not answer in time"), std::string::npos) << why;
}

TEST(SecretServiceBackend, ASessionWithoutABusIsNotAsked) {
  TemporaryDirectory runtime;
  const char* savedAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved = savedAddress ? savedAddress : "";
  const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeSaved = savedRuntime ? savedRuntime : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  std::string why;
  EXPECT_FALSE(SecretServiceBackend::connect(2s, {}, &why));
  EXPECT_EQ(why, "no session bus");
  if (savedAddress) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  if (savedRuntime) ::setenv("XDG_RUNTIME_DIR", runtimeSaved.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace platform
