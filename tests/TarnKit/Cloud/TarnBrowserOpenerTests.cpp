/*
 * Checks which addresses may be handed to a browser and how a failed hand-over is reported. The
 * opener filters a parsed address and passes it to a replaceable function, so these tests record
 * or refuse addresses without starting a browser. The desktop function is tested directly, with a
 * changed environment that is restored afterwards.
 */
#include "TarnKit/Cloud/TarnBrowserOpener.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

// Any host is accepted over https, whatever the case of the scheme. Plain http needs a loopback
// host: localhost, 127.x.x.x or ::1.
TEST(TarnBrowserOpenerTests, OnlySecureOrLoopbackWebAddressesAreOpened) {
  std::vector<std::string> opened;
  const TarnBrowserOpener opener([&](const std::string& address) {
    opened.push_back(address);
    return true;
  });
  const struct {
    const char* address;
    bool opens;
  } rows[] = {
      {"https://portal.example/baglan?x=1", true},
      {"HTTPS://portal.example", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.1.2.3/", true},
      {"http://localhost/x", true},
      {"http://127.0.0.1%00.evil.test/", false},  // only the whole host counts
      {"http://[::1]:9/", true},
      {"http://portal.example/", false},
      {"http://128.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://portal.example/", false},
      {"https:///nohost", false},
  };
  for (const auto& row : rows) {
    const auto url = platform::Url::parse(row.address);
    // Each row must parse, so that a refusal is known to come from the opener and not from the
    // parser.
    ASSERT_TRUE(url) << row.address;
    EXPECT_EQ(opener.open(*url), row.opens) << row.address;
  }
  // Six rows expect to open, so a refused address that still reached the function would raise this
  // count.
  EXPECT_EQ(opened.size(), 6u);
}

TEST(TarnBrowserOpenerTests, AFailingOpenerIsReported) {
  const TarnBrowserOpener refusing([](const std::string&) { return false; });
  EXPECT_FALSE(refusing.open(*platform::Url::parse("https://p.example")));
}

TEST(TarnBrowserOpenerTests, TheDesktopOpenerReportsFailureWithoutAnOpener) {
  // A graphical session but no xdg-open on the search path: nothing can start, and nothing does.
  strevio::test::TemporaryDirectory empty;
  // Copies the value, because the pointer from getenv may become invalid once setenv changes the
  // variable.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto path = saved("PATH");
  const auto display = saved("DISPLAY");
  ::setenv("PATH", empty.path().c_str(), 1);
  ::setenv("DISPLAY", ":99", 1);
  // The result is kept and checked after the variables are put back, so the check itself runs in
  // the restored environment.
  const bool opened = TarnBrowserOpener::openWithDesktop("https://portal.example/");
  if (path) ::setenv("PATH", path->c_str(), 1);
  if (display)
    ::setenv("DISPLAY", display->c_str(), 1);
  else
    ::unsetenv("DISPLAY");
  EXPECT_FALSE(opened);
  // A target that the opener would read as an option is refused whatever is installed.
  EXPECT_FALSE(TarnBrowserOpener::openWithDesktop("--help"));
}

}  // namespace
}  // namespace tarn
