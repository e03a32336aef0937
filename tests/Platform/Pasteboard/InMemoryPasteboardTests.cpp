// The in-memory pasteboard and the process's general pasteboard.
#include "Platform/Pasteboard/InMemoryPasteboard.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(InMemoryPasteboardTests, DataByTypeImageAndClearing) {
  InMemoryPasteboard board;
  EXPECT_FALSE(board.data(Pasteboard::pngType).has_value());
  EXPECT_FALSE(board.image().has_value());
  board.setData(Pasteboard::pngType, "png bytes");
  // Stores an empty value on purpose: the later read must give an empty string, not an empty
  // optional, so data() has to tell "stored but empty" from "never stored".
  board.setData(Pasteboard::tiffType, "");
  board.setData(Pasteboard::pngType, "newer png bytes");
  EXPECT_EQ(board.data("public.png"), "newer png bytes");
  EXPECT_EQ(board.data("public.tiff"), "");
  EXPECT_FALSE(board.data("public.jpeg").has_value());
  const auto image = GraphicsImage::make(1, 1, {1, 2, 3, 4});
  board.setImage(*image);
  EXPECT_EQ(board.image(), image);
  board.clearContents();
  EXPECT_FALSE(board.data(Pasteboard::pngType).has_value());
  EXPECT_FALSE(board.data(Pasteboard::tiffType).has_value());
  EXPECT_FALSE(board.image().has_value());
}

// The override sits on top of the process's own board. Installing the first one returns null
// because none was in place before, and passing null removes it, hands it back and uncovers the
// same process board. The test must end that way, or later tests in this process would get the
// replacement.
TEST(InMemoryPasteboardTests, GeneralPasteboardCanBeReplacedAndRestored) {
  const auto processBoard = Pasteboard::general();
  ASSERT_NE(processBoard, nullptr);
  EXPECT_EQ(Pasteboard::general(), processBoard);
  auto replacement = std::make_shared<InMemoryPasteboard>();
  EXPECT_EQ(Pasteboard::replaceGeneral(replacement), nullptr);
  EXPECT_EQ(Pasteboard::general(), replacement);
  EXPECT_EQ(Pasteboard::replaceGeneral(nullptr), replacement);
  EXPECT_EQ(Pasteboard::general(), processBoard);
}

TEST(InMemoryPasteboardTests, WritersAndReadersOnSeveralThreads) {
  InMemoryPasteboard board;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&board, t] {
      for (int i = 0; i < 500; ++i) {
        // Thread t writes t + 1 characters, so a whole value has 1 to 4. Nothing clears the board
        // meanwhile, so a read after the thread's own write must find some thread's value.
        board.setData(Pasteboard::pngType, std::string(static_cast<std::size_t>(t + 1), 'x'));
        const auto data = board.data(Pasteboard::pngType);
        EXPECT_TRUE(data.has_value() && !data->empty() && data->size() <= 4);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace
}  // namespace platform
