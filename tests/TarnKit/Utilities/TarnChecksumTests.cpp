/*
 * Checks the full SHA-256 of a file and the cheaper partial fingerprint, which hashes the file
 * size with samples from the head and tail. Real files are written to a temporary folder, and the
 * expected fingerprint is rebuilt by hand from the same parts and hashed with sha256, so the two
 * functions check each other. Other tests cover chunk and sample sizes out of range, paths that
 * are not regular files, and a file that is swapped while it is being read.
 */
#include "TarnKit/Utilities/TarnChecksum.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileIO.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

constexpr const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The bytes repeat every 251 positions (7, 38, 69 and so on). As 251 is prime and shares no factor
// with the chunk sizes used here, a chunk that is skipped or read twice changes the digest. A
// different salt shifts every byte and so gives different content of the same length.
std::string patterned(std::size_t length, char salt = 0) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 251 + salt);
  return bytes;
}

// Builds the eight size bytes that open the fingerprint's input, lowest byte first: 1000 is 0x3E8
// and gives E8 03 followed by six zeros. Shifting the unsigned value keeps the result the same on
// any host byte order.
std::string littleEndian(int64_t value) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xff);
  return bytes;
}

TEST(TarnChecksumTests, Sha256DoesNotDependOnTheChunkSize) {
  strevio::test::TemporaryDirectory folder;
  const struct {
    std::string content;
    std::string digest;
  } files[] = {{"", kEmptyDigest}, {"abc", kAbcDigest}};
  for (const auto& file : files) {
    const std::string path = folder.write("f.bin", file.content);
    // Zero and negative chunk sizes must still read the whole file; taken literally they would
    // read nothing or ask for an impossible length.
    for (int64_t chunk : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{1} << 20, int64_t{0}, int64_t{-7}}) {
      EXPECT_EQ(TarnChecksum::sha256(path, chunk), file.digest) << "chunk " << chunk;
    }
  }

  const std::string large = folder.write("large.bin", patterned(200'003));
  const std::string whole = TarnChecksum::sha256(large);
  EXPECT_EQ(whole.size(), 64u);
  EXPECT_EQ(whole.find_first_not_of("0123456789abcdef"), std::string::npos);
  // 1000 leaves a last chunk of 3 bytes, 200,003 fits the file exactly, and 1 << 30 is far larger
  // than the file.
  for (int64_t chunk : {int64_t{1000}, int64_t{4096}, int64_t{65'536}, int64_t{200'003}, int64_t{1} << 30}) {
    EXPECT_EQ(TarnChecksum::sha256(large, chunk), whole) << "chunk " << chunk;
  }
}

TEST(TarnChecksumTests, MissingFilesThrowThePlatformError) {
  strevio::test::TemporaryDirectory folder;
  EXPECT_THROW(TarnChecksum::sha256(folder.file("missing.bin")), platform::FileError);
  EXPECT_THROW(TarnChecksum::partialFingerprint(folder.file("missing.bin")), platform::FileError);
  // A folder exists but cannot be hashed, and it must fail with the same error type as a missing
  // file.
  EXPECT_THROW(TarnChecksum::sha256(folder.path()), platform::FileError);
}

// The fingerprint is the digest of the size, the head sample and (for longer files) the tail sample.
TEST(TarnChecksumTests, FingerprintHashesSizeHeadAndTail) {
  strevio::test::TemporaryDirectory folder;
  const int64_t sample = 100;
  // The lengths sit around the sample size of 100: empty, shorter, equal, one more, overlapping
  // samples, samples that just meet, and a gap between them.
  for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{100}, std::size_t{101}, std::size_t{150},
                             std::size_t{200}, std::size_t{1000}}) {
    const std::string content = patterned(length);
    const std::string path = folder.write("f.bin", content);
    std::string expected = littleEndian(static_cast<int64_t>(length)) + content.substr(0, sample);
    // At exactly 100 bytes the head already covers the file, so no tail follows. At 150 bytes the
    // tail starts at 50, and bytes 50 to 99 are hashed twice; the overlap is part of the format,
    // and removing it would change existing fingerprints.
    if (static_cast<int64_t>(length) > sample) expected += content.substr(length - sample);
    const std::string reference = folder.write("reference.bin", expected);
    EXPECT_EQ(TarnChecksum::partialFingerprint(path, sample), TarnChecksum::sha256(reference)) << length;
  }
}

TEST(TarnChecksumTests, FingerprintIgnoresTheMiddleButNotTheSize) {
  strevio::test::TemporaryDirectory folder;
  const std::string head(64, 'h');
  const std::string tail(64, 't');
  const std::string a = folder.write("a.bin", head + std::string(500, 'x') + tail);
  const std::string b = folder.write("b.bin", head + std::string(500, 'y') + tail);
  // The extra "t" leaves the last 64 bytes all "t", so both samples equal those of a.bin. Only the
  // size, 629 against 628, can tell the two apart.
  const std::string c = folder.write("c.bin", head + std::string(500, 'x') + tail + "t");
  EXPECT_EQ(TarnChecksum::partialFingerprint(a, 64), TarnChecksum::partialFingerprint(b, 64));
  EXPECT_NE(TarnChecksum::partialFingerprint(a, 64), TarnChecksum::partialFingerprint(c, 64));
  EXPECT_NE(TarnChecksum::partialFingerprint(a, 64), TarnChecksum::sha256(a));
}

// A file replaced by a rename after the first chunk: the digest is the one of the file that was
// opened, never a mixture of the two.
TEST(TarnChecksumTests, AFileReplacedWhileItIsHashedGivesTheDigestOfTheOpenedOne) {
  strevio::test::TemporaryDirectory folder;
  const std::string original = patterned(1 << 20);
  const std::string replacement = patterned((1 << 20) + 4096, 1);
  const std::string expectedWhole = TarnChecksum::sha256(folder.write("copy.bin", original));
  const std::string expectedFingerprint = TarnChecksum::partialFingerprint(folder.file("copy.bin"), 4096);
  // If both contents had the same digest, the checks below could not show which file was read.
  ASSERT_NE(expectedWhole, TarnChecksum::sha256(folder.write("other.bin", replacement)));

  const std::string path = folder.file("media.bin");
  const std::string incoming = folder.file("incoming.bin");
  // Makes a progress callback that swaps the file on its first call and does nothing later. The
  // flag is held by reference, so it must outlive the callback. The rename gives the path a new
  // file, while a handle that is already open keeps reading the old one.
  auto replaceOnce = [&](bool& replaced) {
    return [&](int64_t) {
      if (replaced) return;
      replaced = true;
      folder.write("incoming.bin", replacement);
      ASSERT_EQ(std::rename(incoming.c_str(), path.c_str()), 0);
    };
  };

  folder.write("media.bin", original);
  bool replaced = false;
  std::vector<int64_t> progress;
  const std::string whole = TarnChecksum::sha256(path, 4096, [&](int64_t bytes) {
    progress.push_back(bytes);
    replaceOnce(replaced)(bytes);
  });
  EXPECT_TRUE(replaced);
  EXPECT_EQ(whole, expectedWhole);
  ASSERT_FALSE(progress.empty());
  // Progress reports a running total, so the last value is the size of the original, not that of
  // the replacement, which is 4096 bytes longer.
  EXPECT_EQ(progress.back(), int64_t{1} << 20);

  // The first run left the replacement under this path, so the original is written again and the
  // flag reset before the fingerprint is tried.
  folder.write("media.bin", original);
  replaced = false;
  EXPECT_EQ(TarnChecksum::partialFingerprint(path, 4096, replaceOnce(replaced)), expectedFingerprint);
  EXPECT_TRUE(replaced);
}

// /dev/null can be opened and reads as empty, so without a check of the file type it would give
// the digest of an empty file. Both functions must report the system error number and the path as
// it was passed in.
TEST(TarnChecksumTests, FoldersAndOtherNonRegularFilesAreRefused) {
  strevio::test::TemporaryDirectory folder;
  const struct {
    std::string path;
    int errorNumber;
  } rows[] = {{folder.path(), EISDIR}, {"/dev/null", EINVAL}, {folder.file("missing"), ENOENT}};
  for (const auto& row : rows) {
    for (int kind = 0; kind < 2; ++kind) {
      try {
        kind == 0 ? TarnChecksum::sha256(row.path) : TarnChecksum::partialFingerprint(row.path);
        // Reached only if nothing was thrown; it records the failure and lets the remaining rows
        // run.
        ADD_FAILURE() << row.path << " was hashed";
      } catch (const platform::FileError& error) {
        EXPECT_EQ(error.errorNumber(), row.errorNumber) << row.path;
        EXPECT_EQ(error.path(), row.path);
      }
    }
  }
}

// A sample size of zero taken literally would leave just the file size in the fingerprint, so
// files of equal length would look the same.
TEST(TarnChecksumTests, SampleSizesBelowOneTakeTheDefault) {
  strevio::test::TemporaryDirectory folder;
  const std::string path = folder.write("f.bin", patterned(5000));
  const std::string expected = TarnChecksum::partialFingerprint(path, TarnChecksum::defaultSampleBytes);
  EXPECT_EQ(TarnChecksum::partialFingerprint(path), expected);
  EXPECT_EQ(TarnChecksum::partialFingerprint(path, 0), expected);
  EXPECT_EQ(TarnChecksum::partialFingerprint(path, -1), expected);
}

}  // namespace
}  // namespace tarn
