/*
 * Checks LZFSEDecoder::decode, which turns a whole compressed stream into bytes or into an error
 * with a reason and the offset of a block, under a limit for the output. Stored fixtures cover
 * whole streams and damaged ones; small LZVN and FSE blocks are built or edited in memory where a
 * single byte or field matters. The program's operator new is replaced here as well and records
 * the largest allocation while a flag is set, so that one test can see how much memory a stream
 * makes the decoder request.
 */
#include "Platform/Compression/LZFSEDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "tests/Support/TestSupport.h"

// The largest single allocation while a test watches, to see what a stream makes the decoder take.
namespace {
std::atomic<bool> watchingAllocations{false};
std::atomic<std::size_t> largestAllocation{0};
}  // namespace

// Replaces the global operator new for the whole program, so nothing in it may allocate through
// new, which would call it again. The default array form comes through here too.
void* operator new(std::size_t size) {
  if (watchingAllocations.load(std::memory_order_relaxed)) {
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    // A failed exchange loads the current maximum into seen, so the loop ends once this size is
    // stored or another thread has stored one at least as large.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
  }
  // malloc may return null for zero bytes, which would look like a failure, while new has to give
  // a valid pointer.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The replacements pair malloc with free; g++ sees only the free where new was inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace platform {
namespace {

using Reason = LZFSEDecodingError::Reason;

// 64 MiB lies well above the largest fixture and above the 47 MB that two crafted headers claim
// together, so in the tests that pass it the limit is not what fails.
constexpr std::size_t kPackLimit = 64 * 1024 * 1024;

std::string fixture(const std::string& name) {
  const std::string path = strevio::test::sourceDirectory() + "/tests/Platform/Compression/fixtures/" + name;
  std::string bytes = strevio::test::readFileOrEmpty(path);
  // rfind with start 0 tests for a prefix, so the exemption also covers the compressed and damaged
  // files made from these two names.
  EXPECT_TRUE(!bytes.empty() || name.rfind("empty.bin", 0) == 0 || name.rfind("eos-only.bin", 0) == 0)
      << "missing fixture " << name;
  return bytes;
}

// Every stream of the reference encoder, and streams re-packaged from its blocks (bvx1 headers,
// several kinds of blocks in one stream), with the bytes they stand for.
const char* const kValidPairs[] = {
    "aaaa-64k.txt",
    "de-10k-v1.json",
    "de-10k.json",
    "de-4095.json",
    "de-4096.json",
    "empty.bin",
    "eos-only.bin",
    "es-flat.json",
    "example-fse-a4096-v1.txt",
    "example-fse-a4096.txt",
    "example-lzvn.txt",
    "fr-small.json",
    "ja-2m.json",
    "ja-small.json",
    "mixed-blocks.bin",
    "random-3000.bin",
    "random-64k.bin",
    "repeat-100k.txt",
    "repeat-3k.txt",
    "seven.txt",
    "tiny.txt",
    "tr-100k.json",
    "tr-small.json",
};

class LZFSEValidPairTests : public testing::TestWithParam<const char*> {};

TEST_P(LZFSEValidPairTests, DecodesToTheOriginalBytes) {
  const std::string name = GetParam();
  const std::string original = fixture(name);
  const LZFSEDecoder::Result result = LZFSEDecoder::decode(fixture(name + ".lzfse"), kPackLimit);
  ASSERT_TRUE(result) << result.error->what();
  EXPECT_EQ(result.bytes.size(), original.size());
  // Compared inside EXPECT_TRUE so that a failure does not print up to 2 MB of bytes.
  EXPECT_TRUE(result.bytes == original) << "decoded bytes differ from " << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LZFSEValidPairTests, testing::ValuesIn(kValidPairs));

struct DamagedCase {
  const char* file;
  Reason reason;
};

// The same kind of damage can end in different reasons, depending on the stream it hits: a flipped
// header gives invalidHeader in de-10k, invalidPayload in fr-small and truncated in tiny.
const DamagedCase kDamaged[] = {
    // The header grows by 64 bytes, so the block it declares runs past the end of the data.
    {"de-10k.json.damaged-flip-header-size.lzfse", Reason::truncated},
    {"de-10k.json.damaged-flip-header.lzfse", Reason::invalidHeader},
    {"de-10k.json.damaged-flip-magic.lzfse", Reason::unknownBlock},
    {"de-10k.json.damaged-flip-payload.lzfse", Reason::invalidDistance},
    {"de-10k.json.damaged-huge-literal-count.lzfse", Reason::invalidHeader},
    {"de-10k.json.damaged-huge-payload-size.lzfse", Reason::truncated},
    // Decoders that ignore the declared size accept this one; the payload cannot produce 4 GiB.
    {"de-10k.json.damaged-huge-raw-size.lzfse", Reason::sizeMismatch},
    {"de-10k.json.damaged-no-eos.lzfse", Reason::truncated},
    {"de-10k.json.damaged-truncated-half.lzfse", Reason::truncated},
    {"empty.bin.damaged-zero-length-file.lzfse", Reason::truncated},
    {"example-lzvn.txt.damaged-bad-distance.lzfse", Reason::invalidDistance},
    {"fr-small.json.damaged-bad-opcode.lzfse", Reason::invalidPayload},
    {"fr-small.json.damaged-flip-header.lzfse", Reason::invalidPayload},
    {"fr-small.json.damaged-huge-length.lzfse", Reason::sizeMismatch},
    {"fr-small.json.damaged-no-eos.lzfse", Reason::truncated},
    {"fr-small.json.damaged-truncated-half.lzfse", Reason::truncated},
    {"ja-2m.json.damaged-cut-after-first-block.lzfse", Reason::truncated},
    {"random-3000.bin.damaged-no-eos.lzfse", Reason::truncated},
    {"random-3000.bin.damaged-truncated-half.lzfse", Reason::truncated},
    {"tiny.txt.damaged-flip-header.lzfse", Reason::truncated},
    {"tiny.txt.damaged-huge-length.lzfse", Reason::truncated},
    {"tiny.txt.damaged-no-eos.lzfse", Reason::truncated},
};

void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.file; }

class LZFSEDamagedTests : public testing::TestWithParam<DamagedCase> {};

TEST_P(LZFSEDamagedTests, FailsWithTheReason) {
  const DamagedCase& c = GetParam();
  const LZFSEDecoder::Result result = LZFSEDecoder::decode(fixture(c.file), kPackLimit);
  ASSERT_FALSE(result) << c.file << " decoded to " << result.bytes.size() << " bytes";
  EXPECT_EQ(result.error->reason(), c.reason) << c.file << ": " << result.error->what();
  // A failed decode hands out no partial output.
  EXPECT_TRUE(result.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LZFSEDamagedTests, testing::ValuesIn(kDamaged));

TEST(LZFSEDecoderTests, ErrorsNameTheCauseAndTheBlock) {
  const auto result = LZFSEDecoder::decode(fixture("de-10k.json.damaged-flip-magic.lzfse"), kPackLimit);
  ASSERT_FALSE(result);
  EXPECT_STREQ(result.error->what(), "the block kind 'bvx3' is unknown (block at byte 0)");
  EXPECT_EQ(result.error->blockOffset(), 0u);

  const auto cut = LZFSEDecoder::decode(fixture("ja-2m.json.damaged-cut-after-first-block.lzfse"), kPackLimit);
  ASSERT_FALSE(cut);
  // The first block is whole and takes bytes 0 to 26978, so the error names the place where the
  // next one should begin.
  EXPECT_EQ(cut.error->blockOffset(), 26979u);
  EXPECT_STREQ(cut.error->what(), "the data ends before the end of the stream (block at byte 26979)");
}

TEST(LZFSEDecoderTests, OutputBeyondTheLimitFails) {
  struct Row {
    const char* name;
    std::size_t size;
  };
  // One bvx2 block of 65,536 bytes from 184 bytes; 19 blocks of 2 MB; several kinds of blocks.
  for (const Row& row : {Row{"aaaa-64k.txt", 65536}, Row{"ja-2m.json", 2120457}, Row{"mixed-blocks.bin", 74109}}) {
    const std::string compressed = fixture(std::string(row.name) + ".lzfse");
    // The limit is inclusive: 65536 bytes pass with a limit of 65536 and fail with 65535.
    const auto atLimit = LZFSEDecoder::decode(compressed, row.size);
    EXPECT_TRUE(atLimit) << row.name;
    EXPECT_EQ(atLimit.bytes.size(), row.size) << row.name;
    const auto overLimit = LZFSEDecoder::decode(compressed, row.size - 1);
    ASSERT_FALSE(overLimit) << row.name;
    EXPECT_EQ(overLimit.error->reason(), Reason::outputLimitExceeded) << row.name;
  }
  const auto empty = LZFSEDecoder::decode(fixture("empty.bin.lzfse"), 0);
  EXPECT_TRUE(empty);
}

// memcpy keeps the host's byte order, so the helpers of this kind give little-endian fields on a
// little-endian host: 3 becomes 03 00 00 00.
std::string le32(uint32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Puts a header of 12 bytes before the payload. rawBytes is what the block claims to produce and
// is not compared with the payload, so tests can declare too much or too little.
std::string lzvnBlock(uint32_t rawBytes, const std::string& payload) {
  return "bvxn" + le32(rawBytes) + le32(static_cast<uint32_t>(payload.size())) + payload;
}

// The end-of-stream instruction takes 8 bytes, 06 and seven zeros; the length is given because the
// string would otherwise end at the first zero.
const std::string kLZVNEnd("\x06\0\0\0\0\0\0\0", 8);

std::string le64(uint64_t value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return bytes;
}

// A bvx2 block of 40 bytes whose header claims 10,000 matches of the longest kind (23.59 MB) and whose
// empty frequency tables make its first match fail.
std::string claimingFSEBlock() {
  constexpr uint64_t matches = 10000;
  // The match count starts at bit 40. The bit counts that start at bit 60 are stored with 7 added,
  // so 7 stands for 0.
  const uint64_t a = (matches << 40) | (uint64_t{7} << 60);      // no literals; literal bits 0
  const uint64_t b = (uint64_t{8} << 40) | (uint64_t{7} << 60);  // 8 bytes of matches; bits 0
  const uint64_t c = 32;                                         // the fixed header alone: every frequency is 0
  // Magic, raw size, three words and 8 bytes of match payload make 4 + 4 + 24 + 8 = 40 bytes. The
  // claimed size is 10000 * 2359 = 23590000.
  return "bvx2" + le32(static_cast<uint32_t>(matches * 2359)) + le64(a) + le64(b) + le64(c) + std::string(8, '\0');
}

struct CraftedCase {
  const char* what;
  std::string stream;
  bool valid;
  Reason reason;              // when not valid
  std::string expected = {};  // when valid
};

TEST(LZFSEDecoderTests, HandMadeLZVNStreams) {
  // Opcodes e1 to ef carry a count of literals that follow, and f1 to ff a count of bytes to copy
  // at the last distance. So e2 x y f5 makes 2 + 5 = 7 bytes where 3 are declared. The pair 00 00
  // copies 3 bytes at distance 0. In the last case 18 03 copies 6 bytes at distance 3: the source
  // abc lies in the block before, and the copy then reads the bytes it has just written, which
  // gives abcabcabc.
  const std::vector<CraftedCase> cases = {
      {"nop instructions are skipped", lzvnBlock(3, "\x0e\xe3xyz\x16" + kLZVNEnd) + "bvx$", true, {}, "xyz"},
      {"a match before any distance", lzvnBlock(2, "\xe1x\xf1" + kLZVNEnd) + "bvx$", false, Reason::invalidDistance},
      {"a distance of zero", lzvnBlock(5, std::string("\xe2xy\x00\x00", 5) + kLZVNEnd) + "bvx$", false,
       Reason::invalidDistance},
      {"a match running past the declared size", lzvnBlock(3, "\xe2xy\xf5" + kLZVNEnd) + "bvx$", false,
       Reason::sizeMismatch},
      {"fewer bytes than declared", lzvnBlock(4, "\xe2xy" + kLZVNEnd) + "bvx$", false, Reason::sizeMismatch},
      {"literals running past the payload", lzvnBlock(4, "\xe4xy") + "bvx$", false, Reason::invalidPayload},
      {"an end-of-stream instruction cut short", lzvnBlock(2, std::string("\xe2xy\x06\0\0", 6)) + "bvx$", false,
       Reason::invalidPayload},
      {"instructions after the end-of-stream instruction", lzvnBlock(2, "\xe2xy" + kLZVNEnd + "\xe1z") + "bvx$", false,
       Reason::invalidPayload},
      {"an undefined opcode", lzvnBlock(1, "\xe1x\x1e" + kLZVNEnd) + "bvx$", false, Reason::invalidPayload},
      // A match may reach into the blocks before its own.
      {"a match into the previous block",
       "bvx-" + le32(3) + "abc" + lzvnBlock(6, std::string("\x18\x03", 2) + kLZVNEnd) + "bvx$",
       true,
       {},
       "abcabcabc"},
  };
  for (const CraftedCase& c : cases) {
    const auto result = LZFSEDecoder::decode(c.stream, kPackLimit);
    if (c.valid) {
      EXPECT_TRUE(result) << c.what << ": " << (result.error ? result.error->what() : "");
      EXPECT_EQ(result.bytes, c.expected) << c.what;
    } else {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error->reason(), c.reason) << c.what << ": " << result.error->what();
    }
  }
}

TEST(LZFSEDecoderTests, EveryUndefinedLZVNOpcodeFails) {
  std::vector<int> undefined = {0x1E, 0x26, 0x2E, 0x36, 0x3E};
  for (int op = 0x70; op <= 0x7F; ++op) undefined.push_back(op);
  for (int op = 0xD0; op <= 0xDF; ++op) undefined.push_back(op);
  ASSERT_EQ(undefined.size(), 37u);
  for (const int op : undefined) {
    // The literal x already fills the declared size of 1, so without the opcode under test this
    // stream would decode, and a decoder that merely skipped the opcode would be caught.
    const std::string stream = lzvnBlock(1, "\xe1x" + std::string(1, static_cast<char>(op)) + kLZVNEnd) + "bvx$";
    const auto result = LZFSEDecoder::decode(stream, kPackLimit);
    ASSERT_FALSE(result) << op;
    EXPECT_EQ(result.error->reason(), Reason::invalidPayload) << op;
  }
}

// Damage to the FSE headers of real streams, one field at a time.
struct HeaderEdit {
  const char* what;
  const char* file;
  std::function<void(std::string&)> edit;
  Reason reason;
};

// at + 2 must lie within the string, since memcpy does not make it grow; the same holds for the
// wider variants with 4 and 8 bytes.
void put16(std::string& bytes, std::size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); }
void put32(std::string& bytes, std::size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
uint64_t get64(const std::string& bytes, std::size_t at) {
  uint64_t value;
  std::memcpy(&value, bytes.data() + at, 8);
  return value;
}
void put64(std::string& bytes, std::size_t at, uint64_t value) { std::memcpy(bytes.data() + at, &value, 8); }

// Several edits take the smallest step past a rule: 40004 is a multiple of 4 and fails only for
// its size, 1024 and 64 are the first states past their tables, and one more on an L frequency
// lifts the sum past 64. In a bvx2 header the packed words lie at bytes 8, 16 and 24; the low 32
// bits of the last hold the header size, for which 32 is the least.
TEST(LZFSEDecoderTests, DamagedFSEHeadersFail) {
  // bvx1 offsets: 12 literal count, 16 match count, 28 literal bits, 32 literal states, 44 L state,
  // 50 L frequencies, 258 literal frequencies.
  const std::vector<HeaderEdit> edits = {
      {"a literal count that is no multiple of 4", "de-10k-v1.json.lzfse", [](std::string& b) { put32(b, 12, 4002); },
       Reason::invalidHeader},
      {"more than 40000 literals", "de-10k-v1.json.lzfse", [](std::string& b) { put32(b, 12, 40004); },
       Reason::invalidHeader},
      {"a literal state past 1023", "de-10k-v1.json.lzfse", [](std::string& b) { put16(b, 34, 1024); },
       Reason::invalidHeader},
      {"an L state past 63", "de-10k-v1.json.lzfse", [](std::string& b) { put16(b, 44, 64); }, Reason::invalidHeader},
      {"a bits field below -7", "de-10k-v1.json.lzfse", [](std::string& b) { put32(b, 28, static_cast<uint32_t>(-8)); },
       Reason::invalidHeader},
      {"a bits field above 0", "de-10k-v1.json.lzfse", [](std::string& b) { put32(b, 28, 1); }, Reason::invalidHeader},
      {"an L table summing past 64", "de-10k-v1.json.lzfse",
       [](std::string& b) { put16(b, 50, static_cast<uint16_t>(b[50] + 1)); }, Reason::invalidHeader},
      // The only literal "a" owns states 0..511 of 1024; the literal decoders start in state 600,
      // which no symbol owns.
      {"a literal table short of its state count", "example-fse-a4096-v1.txt.lzfse",
       [](std::string& b) {
         // 258 + 2 * 97 = 452 is the place of the frequency of the letter a. A sum below 1024
         // passes the header check, so the failure comes only when a decoder is in a state without
         // a symbol.
         put16(b, 258 + 2 * 'a', 512);
         for (std::size_t i = 0; i < 4; ++i) put16(b, 32 + 2 * i, 600);
       },
       Reason::invalidPayload},
      // bvx2 word B bits 60..62: lmd_bits + 7; 4 stands for -3 where -2 is right, so a non-zero bit
      // becomes padding.
      {"non-zero padding bits", "example-fse-a4096.txt.lzfse",
       [](std::string& b) { put64(b, 16, (get64(b, 16) & ~(uint64_t{7} << 60)) | (uint64_t{4} << 60)); },
       Reason::invalidPayload},
      {"a bvx2 header smaller than its fixed part", "de-10k.json.lzfse",
       [](std::string& b) { put64(b, 24, (get64(b, 24) & ~uint64_t{0xFFFFFFFF}) | 31); }, Reason::invalidHeader},
      {"a frequency section running past the header", "de-10k.json.lzfse",
       [](std::string& b) { put64(b, 24, get64(b, 24) - 8); }, Reason::invalidHeader},
  };
  for (const HeaderEdit& e : edits) {
    // A fresh copy for each edit, so that changes do not add up.
    std::string stream = fixture(e.file);
    e.edit(stream);
    const auto result = LZFSEDecoder::decode(stream, kPackLimit);
    ASSERT_FALSE(result) << e.what;
    EXPECT_EQ(result.error->reason(), e.reason) << e.what << ": " << result.error->what();
  }
}

TEST(LZFSEDecoderTests, EveryTruncationOfAStreamFails) {
  for (const char* name : {"de-4095.json.lzfse", "de-4096.json.lzfse", "mixed-blocks.bin.lzfse"}) {
    const std::string stream = fixture(name);
    // Cuts at each length from 0 to 2000, then at steps of 97; the full length is excluded, as it
    // would decode.
    for (std::size_t size = 0; size < stream.size(); size += (size < 2000 ? 1 : 97)) {
      const auto result = LZFSEDecoder::decode(std::string_view(stream).substr(0, size), kPackLimit);
      ASSERT_FALSE(result) << name << " cut to " << size;
    }
  }
}

// Other decoders ignore what follows the end of the stream; so does this one.
TEST(LZFSEDecoderTests, BytesAfterTheEndOfTheStreamAreIgnored) {
  // The second row appends another end marker, so reading must stop at the first one. In the last
  // row the stream is over after 4 bytes and 100 bytes of 0xFF follow.
  const struct {
    std::string stream;
    std::string expected;
  } rows[] = {
      {fixture("de-10k.json.damaged-trailing-garbage.lzfse"), fixture("de-10k.json")},
      {fixture("tiny.txt.lzfse") + "bvx$garbage", fixture("tiny.txt")},
      {"bvx$" + std::string(100, '\xff'), ""},
  };
  for (const auto& row : rows) {
    const auto result = LZFSEDecoder::decode(row.stream, kPackLimit);
    ASSERT_TRUE(result) << result.error->what();
    EXPECT_TRUE(result.bytes == row.expected) << row.expected.size();
  }
}

// What a header only claims takes no memory: the output grows as the blocks produce it.
TEST(LZFSEDecoderTests, AShortStreamThatClaimsMegabytesFailsWithoutTakingThem) {
  const std::string stream = claimingFSEBlock() + claimingFSEBlock() + "bvx$";
  ASSERT_LT(stream.size(), 100u);
  // The stream is already built at this point, so its own allocations are not recorded.
  largestAllocation = 0;
  watchingAllocations = true;
  const auto result = LZFSEDecoder::decode(stream, kPackLimit);
  watchingAllocations = false;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error->reason(), Reason::invalidDistance) << result.error->what();
  // 1 MiB is far below the 23.59 MB that each block claims, so a buffer sized from the header
  // would be noticed.
  EXPECT_LT(largestAllocation.load(), std::size_t{1} << 20);
  // A stream that really produces its output still decodes whole.
  largestAllocation = 0;
  watchingAllocations = true;
  const auto whole = LZFSEDecoder::decode(fixture("ja-2m.json.lzfse"), kPackLimit);
  watchingAllocations = false;
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole.bytes == fixture("ja-2m.json"));
  // This also proves the measurement: the output of 2120457 bytes needs one allocation of at least
  // that size, so a recorder that saw nothing would fail here.
  EXPECT_GE(largestAllocation.load(), whole.bytes.size());
}

}  // namespace
}  // namespace platform
