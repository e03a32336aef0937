/*
 * Checks which addresses the URL openers accept and what they do with them. The desktop opener
 * passes an accepted address to a launcher function and returns that function's answer, while the
 * recording opener only notes it. Both are run over the same table, so they must agree on what
 * counts as a web address.
 */
#include "TarnKit/UI/TarnDesktopURLOpener.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TarnKit/UI/TarnRecordingURLOpener.h"

namespace tarn {
namespace {

TEST(TarnURLOpenerTests, OnlyWebAddressesWithAHostAreOpened) {
  const struct {
    const char* address;
    bool opens;
  } cases[] = {
      {"https://veyra.app/privacy", true},
      {"http://example.com/terms?lang=tr", true},
      {"HTTPS://VEYRA.APP/", true},
      {"http://127.0.0.1:8080/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"ftp://example.com/file", false},
      {"veyra://open", false},
      {"https://", false},
      {"https:///path-only", false},
      {"/relative/path", false},
      {"not an address", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::vector<std::string> launched;
    TarnDesktopURLOpener desktop([&](const std::string& address) {
      launched.push_back(address);
      // The launcher reports success, so a false from open() can only come from the address check.
      return true;
    });
    EXPECT_EQ(desktop.open(std::string_view(c.address)), c.opens);
    EXPECT_EQ(launched.size(), c.opens ? 1u : 0u);

    TarnRecordingURLOpener recording;
    EXPECT_EQ(recording.open(std::string_view(c.address)), c.opens);
    EXPECT_EQ(recording.opened().size(), c.opens ? 1u : 0u);
  }
}

TEST(TarnURLOpenerTests, TheDesktopOpenerHandsOnTheWholeAddressAndReportsItsLauncher) {
  std::vector<std::string> launched;
  TarnDesktopURLOpener failing([&](const std::string& address) {
    launched.push_back(address);
    // The address is valid but the launcher fails, so open() is false even though the launcher was
    // called.
    return false;
  });
  EXPECT_FALSE(failing.open(std::string_view("https://veyra.app/terms?x=1&y=2#top")));
  EXPECT_EQ(launched, std::vector<std::string>{"https://veyra.app/terms?x=1&y=2#top"});
}

TEST(TarnURLOpenerTests, TheRecordingOpenerKeepsRefusedAddressesApart) {
  TarnRecordingURLOpener opener;
  opener.open(std::string_view("https://veyra.app/a"));
  opener.open(std::string_view("file:///tmp/x"));
  EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://veyra.app/a"});
  EXPECT_EQ(opener.refused(), std::vector<std::string>{"file:///tmp/x"});
}

}  // namespace
}  // namespace tarn
