// The signs of a full disk that ffmpeg's HLS muxer leaves behind.
#include "StrevioCore/Services/BridgeDiskSpace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

// A file counts as a sign of a full disk when it exists, is empty and is either the playlist or
// named in it. The row with "\r\n" needs the carriage return removed from the name; otherwise
// "seg_1.ts" would look like a segment not written yet and the sign would be missed.
TEST(BridgeDiskSpace, EmptyListedFilesAndAnEmptyPlaylistAreSigns) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    bool full;
  };
  const Row rows[] = {
      {"no playlist yet", {}, false},
      {"a whole pass", {{"stream.m3u8", "#EXTINF:2,\nseg_0.ts\n"}, {"seg_0.ts", "bytes"}}, false},
      {"an empty playlist", {{"stream.m3u8", ""}}, true},
      {"a listed empty segment",
       {{"stream.m3u8", "#EXTINF:2,\nseg_0.ts\n#EXTINF:2,\r\nseg_1.ts\r\n"}, {"seg_0.ts", "b"}, {"seg_1.ts", ""}},
       true},
      {"a listed segment not written yet", {{"stream.m3u8", "#EXTINF:2,\nseg_0.ts\n"}}, false},
      {"an empty file that is not listed",
       {{"stream.m3u8", "#EXTINF:2,\nseg_0.ts\n"}, {"seg_0.ts", "b"}, {"x.tmp", ""}},
       false},
  };
  for (const Row& row : rows) {
    // A new folder for each row, so files of an earlier row cannot change the answer.
    test::TemporaryDirectory folder;
    for (const auto& [name, bytes] : row.files) folder.write(name, bytes);
    EXPECT_EQ(BridgeDiskSpace::passLeftEmptyFiles(platform::Url::fileURL(folder.path(), true)), row.full) << row.what;
  }
}

// One matching line among several is enough, in any case of letters. A folder that does not exist
// gives no value instead of 0, so "unknown" cannot be taken for "full".
TEST(BridgeDiskSpace, FFmpegsWordsAndTheFreeSpaceOfARealFolder) {
  EXPECT_TRUE(BridgeDiskSpace::reportsNoSpace({"a", "[hls @ 0x1] seg_3.ts: No space left on device"}));
  EXPECT_TRUE(BridgeDiskSpace::reportsNoSpace({"Error writing trailer: NO SPACE LEFT ON DEVICE"}));
  EXPECT_FALSE(BridgeDiskSpace::reportsNoSpace({"Invalid data found when processing input"}));
  test::TemporaryDirectory folder;
  EXPECT_TRUE(BridgeDiskSpace::availableBytes(folder.path()).has_value());
  EXPECT_FALSE(BridgeDiskSpace::availableBytes(folder.path() + "/missing").has_value());
}

}  // namespace
}  // namespace strevio
