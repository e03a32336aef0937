/*
 * Builds small MP4 files byte by byte and checks what the box scan reports about them. Helpers
 * assemble boxes whose declared size can differ from the bytes present, and the fixture writes
 * them to a temporary file and hands it to inspectMP4Structure. Expected results follow two
 * stages: a walk from box to box, then a search of the file's tail for an index the walk did not
 * reach. Other tests call walk with a hand-made reader to watch its reads, count file opens
 * through inotify, or take the result through JSON and back.
 */
#include "StrevioCore/Engine/MP4StructureProbe.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Files/ReadOnlyFile.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Url/Url.h"
#include "StrevioCore/Engine/PartialMediaPreflightEngine.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

using Boxes = std::vector<std::string>;

// Writes the most significant byte first, as MP4 size fields need: bigEndian(16, 4) gives 00 00 00
// 10. The shift has to be signed, because the loop ends when it drops to -8.
std::string bigEndian(uint64_t value, int bytes) {
  std::string out;
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
  return out;
}

// The declared size is written as given and never compared with bodyLength, so tests can build
// boxes that lie: box("mdat", 65536, 2048) claims 65536 bytes but occupies 2056.
std::string box(std::string_view type, uint32_t size, std::size_t bodyLength) {
  return bigEndian(size, 4) + std::string(type) + std::string(bodyLength, 'b');
}
// A box whose declared size matches its bytes.
std::string box(std::string_view type, std::size_t bodyLength = 8) {
  // A box size counts its own 8-byte header, so box("moov", 40) is 48 bytes long and box("free",
  // 0) is a complete 8-byte box.
  return box(type, static_cast<uint32_t>(8 + bodyLength), bodyLength);
}

class MP4StructureProbeTest : public ::testing::Test {
 protected:
  // Passes the real byte count as the logical size, so truncation shows only where a box claims
  // more than was written. Loops over rows reuse the same file name and rely on each write
  // replacing the previous content.
  MP4StructureProbe probe(const std::string& bytes) {
    const std::string path = dir.write("probe.mp4", bytes);
    return PartialMediaPreflightEngine::inspectMP4Structure(path, static_cast<int64_t>(bytes.size()));
  }
  test::TemporaryDirectory dir;
};

TEST_F(MP4StructureProbeTest, IndexBeforeMediaData) {
  const auto result = probe(box("ftyp") + box("moov", 40) + box("mdat", 100));
  // The flags are positional: hasFtyp, hasMoov, moovAtHead, hasMdat, hasTruncatedTopLevelBox, then
  // the box names in file order. The third is true only when the index comes before the media
  // data.
  EXPECT_EQ(result, (MP4StructureProbe{true, true, true, true, false, {"ftyp", "moov", "mdat"}}));
}

TEST_F(MP4StructureProbeTest, IndexAfterMediaData) {
  const auto result = probe(box("ftyp") + box("free", 0) + box("mdat", 100) + box("moov", 40));
  EXPECT_EQ(result, (MP4StructureProbe{true, true, false, true, false, {"ftyp", "free", "mdat", "moov"}}));
}

TEST_F(MP4StructureProbeTest, CutInsideMediaDataWithoutIndexInTheTail) {
  const std::string whole = box("ftyp") + box("mdat", 300'000) + box("moov", 40);
  // The whole is 16 + 300008 + 48 bytes, so the cut at 200000 falls inside mdat. The last 128 KiB
  // then hold only filler, which leaves the tail search nothing to find, yet mdat still counts as
  // present.
  const auto result = probe(whole.substr(0, 200'000));
  EXPECT_EQ(result, (MP4StructureProbe{true, false, false, true, true, {"ftyp", "mdat"}}));
}

TEST_F(MP4StructureProbeTest, CutInsideTrailingIndex) {
  const std::string whole = box("ftyp") + box("mdat", 1000) + box("moov", 400);
  // The index starts at 1024 and claims to end at 1432, but the file stops at 1422. Its header is
  // intact, so the walk itself records it, under the plain name and not as "moov(tail)".
  const auto result = probe(whole.substr(0, whole.size() - 10));
  EXPECT_TRUE(result.hasMoov);
  EXPECT_FALSE(result.moovAtHead);
  EXPECT_TRUE(result.hasTruncatedTopLevelBox);
  EXPECT_EQ(result.discoveredBoxes, (Boxes{"ftyp", "mdat", "moov"}));
}

TEST_F(MP4StructureProbeTest, TailSearchFindsAnIndexTheWalkCannotReach) {
  // The media data claims more bytes than the file has, but the index arrived already (the last piece
  // of a torrent downloaded first).
  const std::string head = box("ftyp") + box("mdat", 500'000, 1000);
  // The mdat header claims to end at 500016 while the file has 6132 bytes. The walk stops there,
  // so the index at 6024 can only come from the tail search, which marks its name with "(tail)".
  const std::string bytes = head + std::string(5000, 'v') + box("moov", 100);
  const auto result = probe(bytes);
  EXPECT_TRUE(result.hasMoov);
  EXPECT_FALSE(result.moovAtHead);
  EXPECT_TRUE(result.hasTruncatedTopLevelBox);
  EXPECT_EQ(result.discoveredBoxes, (Boxes{"ftyp", "mdat", "moov(tail)"}));
}

TEST_F(MP4StructureProbeTest, TailSearchChecksTheFirstCandidatesSize) {
  struct Row {
    const char* what;
    std::string tail;
    bool found;
  };
  // Sizes 16 and 15 pin the lower limit of an acceptable candidate. Without a size field, the four
  // bytes before the name are filler "bbbb", which reads as 1650614882 and is far over the upper
  // limit.
  const Row rows[] = {
      {"size 16", bigEndian(16, 4) + "moov", true},
      {"size 15", bigEndian(15, 4) + "moov", false},
      {"no size before it", "moov", false},
      // Only the first occurrence counts.
      {"bad first candidate", bigEndian(3, 4) + "moov" + bigEndian(100, 4) + "moov", false},
  };
  for (const Row& row : rows) {
    // 64 KiB of media data declared, 2 KiB present: the walk ends in truncation.
    const std::string bytes = box("ftyp") + box("mdat", 65536, 2048) + row.tail + std::string(16, 't');
    const auto result = probe(bytes);
    EXPECT_EQ(result.hasMoov, row.found) << row.what;
    // When nothing is found the last name stays "mdat", so back() has an element to read in either
    // case.
    EXPECT_EQ(result.discoveredBoxes.back() == "moov(tail)", row.found) << row.what;
  }
  // The candidate size may be at most 16 × the tail window, which for a small file is the file size.
  const std::string small = box("ftyp") + box("mdat", 65536, 32) + bigEndian(2000, 4) + "moov" + std::string(8, 't');
  // The file has 16 + 40 + 16 = 72 bytes, which puts the limit at 16 × 72 = 1152. A size of 2000
  // is refused, while 500 in the next case passes.
  EXPECT_FALSE(probe(small).hasMoov) << small.size();
  const std::string fits = box("ftyp") + box("mdat", 65536, 32) + bigEndian(500, 4) + "moov" + std::string(8, 't');
  EXPECT_TRUE(probe(fits).hasMoov);
}

TEST_F(MP4StructureProbeTest, TailSearchLooksOnlyAtTheLast128KiB) {
  // The filler after the name is exactly 131072 bytes, so the search window begins just behind
  // "moov". The size of 100 would be acceptable, which leaves the position as the only reason for
  // the miss.
  const std::string bytes =
      box("ftyp") + box("mdat", 1'000'000, 64) + bigEndian(100, 4) + "moov" + std::string(131'072, 'v');
  EXPECT_FALSE(probe(bytes).hasMoov);
}

TEST_F(MP4StructureProbeTest, BoxSizes) {
  struct Row {
    const char* what;
    std::string bytes;
    MP4StructureProbe expected;
  };
  // Three outcomes need telling apart. A size past the end sets the box's flag and reports
  // truncation. An impossible size (2 to 7, or a 64-bit one below 16 or incomplete) keeps the name
  // but sets neither, as in "size 7", where "moov" is listed and hasMoov stays false. An
  // unprintable type is not even listed. A 64-bit size counts its 16-byte header, hence 16 + 40,
  // and fewer than 8 leftover bytes are ignored.
  const Row rows[] = {
      {"last box runs to the end",
       box("ftyp") + box("mdat", 0, 500),
       {true, false, false, true, false, {"ftyp", "mdat"}}},
      {"64-bit size",
       box("ftyp") + bigEndian(1, 4) + "mdat" + bigEndian(16 + 40, 8) + std::string(40, 'm') + box("moov"),
       {true, true, false, true, false, {"ftyp", "mdat", "moov"}}},
      {"64-bit size below 16",
       box("ftyp") + bigEndian(1, 4) + "mdat" + bigEndian(15, 8) + box("free"),
       {true, false, false, false, false, {"ftyp", "mdat"}}},
      {"64-bit size without its field",
       box("ftyp") + bigEndian(1, 4) + "mdat" + "abc",
       {true, false, false, false, false, {"ftyp", "mdat"}}},
      {"64-bit size past every offset",
       box("ftyp") + bigEndian(1, 4) + "mdat" + bigEndian(~0ull, 8) + box("free"),
       {true, false, false, true, true, {"ftyp", "mdat"}}},
      {"size 7",
       box("ftyp") + bigEndian(7, 4) + "moov" + std::string(8, 'x'),
       {true, false, false, false, false, {"ftyp", "moov"}}},
      {"size 2", bigEndian(2, 4) + "ftyp" + std::string(8, 'x'), {false, false, false, false, false, {"ftyp"}}},
      {"unprintable type",
       box("ftyp") + bigEndian(16, 4) + std::string("mo\x01v", 4) + std::string(8, 'x'),
       {true, false, false, false, false, {"ftyp"}}},
      {"type with a high byte",
       box("ftyp") + bigEndian(16, 4) + "moo\x80" + std::string(8, 'x'),
       {true, false, false, false, false, {"ftyp"}}},
      {"case matters",
       box("FTYP") + box("Moov") + box("mdat"),
       {false, false, false, true, false, {"FTYP", "Moov", "mdat"}}},
      {"exactly one 8-byte box", box("free", 0), {false, false, false, false, false, {"free"}}},
      {"seven bytes",
       std::string("\0\0\0\x07"
                   "fre",
                   7),
       {false, false, false, false, false, {}}},
      {"trailing bytes shorter than a header",
       box("ftyp") + box("moov") + "abcd",
       {true, true, true, false, false, {"ftyp", "moov"}}},
  };
  for (const Row& row : rows) EXPECT_EQ(probe(row.bytes), row.expected) << row.what;
}

TEST_F(MP4StructureProbeTest, StopsAfter64BoxesWithoutTruncation) {
  std::string bytes = box("ftyp");
  for (int i = 0; i < 70; ++i) bytes += box("free", 0);
  bytes += box("moov");
  const auto result = probe(bytes);
  // The walk takes ftyp and 63 of the 70 free boxes, 64 in all, and the tail search adds one name.
  // ASSERT is needed because the fixed indexes below would otherwise read past the end.
  ASSERT_EQ(result.discoveredBoxes.size(), 65u);
  EXPECT_EQ(result.discoveredBoxes[63], "free");
  EXPECT_FALSE(result.hasTruncatedTopLevelBox);
  // The index beyond the 64th box is still found by the tail search.
  EXPECT_EQ(result.discoveredBoxes[64], "moov(tail)");
  EXPECT_TRUE(result.hasMoov);
  EXPECT_FALSE(result.moovAtHead);
}

TEST_F(MP4StructureProbeTest, UnreadableFilesGiveTheEmptyProbe) {
  const MP4StructureProbe empty;
  EXPECT_EQ(PartialMediaPreflightEngine::inspectMP4Structure(dir.file("missing.mp4"), 1000), empty);
  // A directory with a plausible logical size shows that the failed read, not the size check,
  // gives the empty result.
  EXPECT_EQ(PartialMediaPreflightEngine::inspectMP4Structure(dir.path(), 4096), empty);
  // A logical size below 8 is not walked, whatever the file holds.
  const std::string path = dir.write("short.mp4", box("ftyp"));
  EXPECT_EQ(PartialMediaPreflightEngine::inspectMP4Structure(path, 7), empty);
}

// Counts the opens of one file while it lives, through inotify; nullopt when the system offers none.
class OpenCounter {
 public:
  // Non-blocking mode lets opens() drain the queue and return; a blocking descriptor would hang
  // once no events were left.
  explicit OpenCounter(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) {
      ::close(fd_);
      // A failed watch ends in the same state as a failed inotify_init1, so -1 is the one sign of
      // "not available" for opens() and the destructor.
      fd_ = -1;
    }
  }
  ~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns its descriptor; a copy would close the same number a second time.
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  // The opens since the last call; the events are queued before the open returns.
  std::optional<int> opens() {
    if (fd_ < 0) return std::nullopt;
    int count = 0;
    // Events are read in place through a cast, so the buffer needs their alignment. It must also
    // hold at least one whole event, or read fails.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t got = ::read(fd_, buffer, sizeof buffer);
      // An empty queue gives -1 with EAGAIN, which is the normal way out of the loop.
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++count;
        // Events vary in length: len counts the name bytes that follow the fixed part, and the
        // next event starts after them.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return count;
  }

 private:
  int fd_;
};

// The head sniff and the box walk read one descriptor: one open per inspection, and one file even if the
// name is replaced meanwhile.
TEST_F(MP4StructureProbeTest, OneInspectionOpensTheFileOnce) {
  std::string bytes = box("ftyp");
  for (int i = 0; i < 70; ++i) bytes += box("free");
  bytes += box("mdat", 1000);
  const std::string path = dir.write("many-boxes.mp4", bytes);
  // Created after the file is written, so the writer's own open is not counted.
  OpenCounter counter(path);
  // This tests for nullopt, not for zero: an optional holding 0 is true, so the test goes on when
  // counting works.
  if (!counter.opens()) GTEST_SKIP() << "inotify is not available here, so opens cannot be counted";

  const auto walked = PartialMediaPreflightEngine::inspectMP4Structure(path, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(walked.discoveredBoxes.size(), 64u);  // 64 headers, then a tail search that finds no index
  EXPECT_EQ(counter.opens(), 1);

  const auto report = PartialMediaPreflightEngine::inspectLocalFile(platform::Url::fileURL(path), true);
  EXPECT_EQ(report.detectedContainer, DetectedMediaContainer::mp4);
  ASSERT_TRUE(report.mp4Structure.has_value());
  EXPECT_EQ(report.mp4Structure->discoveredBoxes, walked.discoveredBoxes);
  // The earlier check emptied the queue, so this single open belongs to inspectLocalFile alone,
  // which both detects the container and walks the boxes.
  EXPECT_EQ(counter.opens(), 1);
}

TEST_F(MP4StructureProbeTest, ReadsTheFileItOpenedWhenTheNameIsReplaced) {
  const std::string first = box("ftyp") + box("moov", 40) + box("mdat", 100);
  const std::string path = dir.write("swapped.mp4", first);
  // The open must come before the rename. The descriptor stays with the old file when the name
  // moves to another one, and the replacement has a different box order, so reading it would show
  // in the result.
  const platform::ReadOnlyFile file = platform::ReadOnlyFile::open(path);
  const std::string replacement = dir.write("other.mp4", box("ftyp") + box("mdat", 100) + box("free", 0));
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
  const auto result = PartialMediaPreflightEngine::inspectMP4Structure(file, static_cast<int64_t>(first.size()));
  EXPECT_EQ(result, (MP4StructureProbe{true, true, true, true, false, {"ftyp", "moov", "mdat"}}));
}

TEST(MP4StructureProbe, FailedReadKeepsWhatWasFound) {
  const std::string bytes = box("ftyp") + box("moov") + box("mdat");
  int reads = 0;
  const MP4StructureProbe::ByteRangeReader failSecond = [&](int64_t offset,
                                                            std::size_t maxBytes) -> std::optional<std::string> {
    // The first read yields the ftyp header and every later one fails. A tail search could not
    // supply the index either, so moov stays unreported although the bytes contain it.
    if (++reads >= 2) return std::nullopt;
    return bytes.substr(static_cast<std::size_t>(offset), maxBytes);
  };
  const auto result = MP4StructureProbe::walk(failSecond, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(result, (MP4StructureProbe{true, false, false, false, false, {"ftyp"}}));
}

TEST(MP4StructureProbe, ReadsAreBounded) {
  std::string bytes = box("ftyp") + box("mdat", 10'000'000, 1'000'000);
  std::size_t largest = 0;
  int reads = 0;
  const MP4StructureProbe::ByteRangeReader read = [&](int64_t offset, std::size_t maxBytes) {
    largest = std::max(largest, maxBytes);
    ++reads;
    return std::optional<std::string>(bytes.substr(static_cast<std::size_t>(offset), maxBytes));
  };
  MP4StructureProbe::walk(read, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(largest, 131'072u);
  // One read for each of the two box headers and one for the tail window, which is also the
  // largest request. The million bytes of media data are never read as a whole.
  EXPECT_EQ(reads, 3);
}

TEST(MP4StructureProbe, JsonCarriesAllSixFields) {
  const MP4StructureProbe probe{true, true, false, true, true, {"ftyp", "mdat", "moov(tail)"}};
  const nlohmann::json json = probe.toJson();
  // nlohmann::json keeps object keys sorted, so the text can be compared exactly even though the
  // struct declares its fields in another order.
  EXPECT_EQ(json.dump(),
            R"j({"discoveredBoxes":["ftyp","mdat","moov(tail)"],"hasFtyp":true,"hasMdat":true,"hasMoov":true,)j"
            R"j("hasTruncatedTopLevelBox":true,"moovAtHead":false})j");
  EXPECT_EQ(MP4StructureProbe::fromJson(json), probe);
  nlohmann::json missing = json;
  missing.erase("moovAtHead");
  EXPECT_THROW(MP4StructureProbe::fromJson(missing), platform::JsonDecodingError);
  nlohmann::json wrongType = json;
  // The value is still an array, so the element type must be checked too for this to throw.
  wrongType["discoveredBoxes"] = nlohmann::json::array({1});
  EXPECT_THROW(MP4StructureProbe::fromJson(wrongType), platform::JsonDecodingError);
}

TEST(MP4StructureProbe, GeneratedFiles) {
  STREVIO_SAMPLE_OR_SKIP(whole, test::SampleMedia::videoWithAudioMP4);
  STREVIO_SAMPLE_OR_SKIP(truncated, test::SampleMedia::truncatedMP4);
  const std::string wholeBytes = test::readFileOrEmpty(whole);
  const auto full = PartialMediaPreflightEngine::inspectMP4Structure(whole, static_cast<int64_t>(wholeBytes.size()));
  EXPECT_TRUE(full.hasFtyp);
  EXPECT_TRUE(full.hasMdat);
  EXPECT_TRUE(full.hasMoov);
  EXPECT_FALSE(full.moovAtHead);
  EXPECT_FALSE(full.hasTruncatedTopLevelBox);

  // The size passed is that of the cut file, so the truncation has to be recognised from the
  // length the media box declares.
  const auto cut = PartialMediaPreflightEngine::inspectMP4Structure(
      truncated, static_cast<int64_t>(test::readFileOrEmpty(truncated).size()));
  EXPECT_TRUE(cut.hasFtyp);
  EXPECT_TRUE(cut.hasMdat);
  EXPECT_FALSE(cut.hasMoov);
  EXPECT_TRUE(cut.hasTruncatedTopLevelBox);
}

}  // namespace
}  // namespace strevio
