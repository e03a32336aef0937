/*
 * Checks that text copied through the pasteboard clipboard lands on the platform pasteboard and
 * reads back, and that the recording clipboard lists what was copied. A clipboard built with a
 * pasteboard writes to that one, while one built without follows whichever pasteboard is general
 * at the moment of the call.
 */
#include "TarnKit/UI/TarnPasteboardClipboard.h"

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "TarnKit/UI/TarnRecordingClipboard.h"

namespace tarn {
namespace {

// A pasteboard that can only be read, as a desktop bridge might be.
class ReadOnlyPasteboard final : public platform::Pasteboard {
 public:
  std::optional<std::string> data(std::string_view) const override { return std::nullopt; }
  std::optional<platform::GraphicsImage> image() const override { return std::nullopt; }
  bool setString(std::string_view) override { return false; }
};

TEST(TarnClipboardTests, CopyingReplacesWhatThePasteboardHeld) {
  auto board = std::make_shared<platform::InMemoryPasteboard>();
  board->setData(platform::Pasteboard::pngType, "png-bytes");
  TarnPasteboardClipboard clipboard(board);
  EXPECT_EQ(clipboard.text(), std::nullopt);
  EXPECT_TRUE(clipboard.copyText("WXYZ-1234"));
  EXPECT_EQ(clipboard.text(), "WXYZ-1234");
  // The PNG entry is gone, so a copy clears other types instead of adding text beside them.
  EXPECT_EQ(board->data(platform::Pasteboard::pngType), std::nullopt);
  EXPECT_TRUE(clipboard.copyText("second"));
  EXPECT_EQ(board->data(TarnClipboard::plainTextType), "second");
}

TEST(TarnClipboardTests, TheGeneralPasteboardIsUsedAtEachCall) {
  auto board = std::make_shared<platform::InMemoryPasteboard>();
  auto previous = platform::Pasteboard::replaceGeneral(board);
  TarnPasteboardClipboard clipboard;
  EXPECT_TRUE(clipboard.copyText("code"));
  EXPECT_EQ(board->data(TarnClipboard::plainTextType), "code");

  // The same clipboard object is kept across the swap; had it held on to the first board, this
  // copy would still succeed.
  platform::Pasteboard::replaceGeneral(std::make_shared<ReadOnlyPasteboard>());
  EXPECT_FALSE(clipboard.copyText("lost"));
  EXPECT_EQ(clipboard.text(), std::nullopt);
  // The general board is shared by the whole process, so leaving the read-only one in place would
  // make later copies fail.
  platform::Pasteboard::replaceGeneral(previous);
}

TEST(TarnClipboardTests, TheRecordingClipboardKeepsEveryCopy) {
  TarnRecordingClipboard clipboard;
  EXPECT_EQ(clipboard.text(), std::nullopt);
  clipboard.copyText("a");
  clipboard.copyText("b");
  EXPECT_EQ(clipboard.copies(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(clipboard.text(), "b");
}

}  // namespace
}  // namespace tarn
