#include "Platform/Files/FileIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/Support/TestSupport.h"

namespace platform::FileIO {
namespace {

using strevio::test::TemporaryDirectory;

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Names in the folder other than the expected ones: leftovers of a failed atomic write.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The error a call throws; fails the test when it throws none.
FileError errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FileError& error) {
    return error;
  }
  ADD_FAILURE() << "no FileError";
  return FileError("", "", 0);
}

TEST(FileIOTest, ReadsWholeFilesAndRanges) {
  TemporaryDirectory dir;
  const std::string bytes("line one\n\0binary\xff", 17);
  const std::string path = dir.write("talk.srt", bytes);
  EXPECT_EQ(readFile(path), bytes);
  EXPECT_EQ(readFile(dir.write("empty.srt", "")), "");

  struct Case {
    int64_t offset;
    std::size_t maxBytes;
    std::string expected;
  };
  const Case cases[] = {
      {0, 4, "line"}, {5, 3, "one"}, {9, 100, bytes.substr(9)}, {17, 10, ""},
      {1000, 10, ""}, {0, 0, ""},    {16, SIZE_MAX, "\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(readRange(path, c.offset, c.maxBytes), c.expected) << c.offset;
  EXPECT_THROW(readRange(path, -1, 4), FileError);
}

TEST(FileIOTest, ReadErrorsNameTheFileAndTheCause) {
  TemporaryDirectory dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe.srt").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.srt"));
  struct Case {
    std::string path;
    std::string message;
    int errorNumber;
  };
  const Case cases[] = {
      {dir.file("talk.srt"), "The file 'talk.srt' couldn't be read: No such file or directory", ENOENT},
      {dir.file("folder.srt"), "The file 'folder.srt' couldn't be read: Is a directory", EISDIR},
      // A FIFO without a writer must fail at once rather than wait.
      {dir.file("pipe.srt"), "The file 'pipe.srt' couldn't be read: Not a regular file", EINVAL},
      {dir.file("talk.srt/x"), "The file 'x' couldn't be read: No such file or directory", ENOENT},
  };
  for (const Case& c : cases) {
    FileError error = errorOf([&] { readFile(c.path); });
    EXPECT_EQ(error.what(), c.message);
    EXPECT_EQ(error.path(), c.path);
    EXPECT_EQ(error.errorNumber(), c.errorNumber);
    EXPECT_EQ(errorOf([&] { readRange(c.path, 0, 10); }).what(), c.message);
  }
}

TEST(FileIOTest, WritesAtomicallyWithTheMode) {
  TemporaryDirectory dir;
  const std::string path = dir.file("out.srt");
  writeFileAtomically(path, "first", 0640);
  EXPECT_EQ(readFile(path), "first");
  EXPECT_EQ(modeOf(path) & ~0640, 0u);
  writeFileAtomically(path, "second", 0600);
  EXPECT_EQ(readFile(path), "second");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.srt"});
}

TEST(FileIOTest, FailedWriteKeepsTheOldContentsAndLeavesNoTemporary) {
  TemporaryDirectory dir;
  // A folder in the way fails for every user, root included.
  std::filesystem::create_directory(dir.file("target.srt"));
  dir.write("target.srt/keep", "old");
  FileError error = errorOf([&] { writeFileAtomically(dir.file("target.srt"), "new"); });
  EXPECT_EQ(std::string(error.what()), "The file 'target.srt' couldn't be written: Is a directory");
  EXPECT_EQ(readFile(dir.file("target.srt/keep")), "old");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"target.srt"});

  EXPECT_EQ(std::string(errorOf([&] { writeFileAtomically(dir.file("missing/out.srt"), "x"); }).what()),
            "The file 'out.srt' couldn't be written: No such file or directory");
}

TEST(FileIOTest, FailedWriteInReadOnlyFolderKeepsTheOldFile) {
  STREVIO_RUN_AS_UNPRIVILEGED_USER();  // root writes into read-only folders
  TemporaryDirectory dir;
  const std::string folder = dir.file("ro");
  createDirectories(folder);
  const std::string path = folder + "/library.json";
  writeFileAtomically(path, "old");
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  FileError error = errorOf([&] { writeFileAtomically(path, "new"); });
  EXPECT_EQ(std::string(error.what()), "The file 'library.json' couldn't be written: Permission denied");
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"library.json"});
}

TEST(FileIOTest, CreatesDirectories) {
  TemporaryDirectory dir;
  const std::string deep = dir.file("a/b/c");
  createDirectories(deep, 0750);
  EXPECT_TRUE(isDirectory(deep));
  EXPECT_EQ(modeOf(dir.file("a/b")) & ~0750, 0u);
  createDirectories(deep);  // existing folders are fine
  createDirectories(deep + "/");

  dir.write("file", "x");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir.file("file"), "The folder 'file' couldn't be created: File exists"},
      {dir.file("file/sub"), "The folder 'sub' couldn't be created: Not a directory"},
  };
  for (const Case& c : cases) {
    FileError error = errorOf([&] { createDirectories(c.path); });
    EXPECT_EQ(error.what(), c.message);
    EXPECT_EQ(error.path(), c.path);
  }
}

TEST(FileIOTest, PrivateFilesAndFolders) {
  TemporaryDirectory dir;
  const std::string path = dir.file("secrets/deeper/token");
  writePrivateFileAtomically(path, "s3cret");
  EXPECT_EQ(readFile(path), "s3cret");
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(dir.file("secrets/deeper")), 0700u);
  EXPECT_EQ(modeOf(dir.file("secrets")), 0700u);
  writePrivateFileAtomically(path, "again");
  EXPECT_EQ(readFile(path), "again");
  EXPECT_EQ(modeOf(path), 0600u);
}

TEST(FileIOTest, Status) {
  TemporaryDirectory dir;
  const std::string path = dir.write("clip.mkv", std::string(5000, 'x'));
  FileStatus file = status(path);
  EXPECT_TRUE(file.exists);
  EXPECT_TRUE(file.isRegularFile);
  EXPECT_FALSE(file.isDirectory);
  EXPECT_EQ(file.logicalSize, 5000);
  EXPECT_GT(file.allocatedBlocks512, 0);
  EXPECT_NEAR(file.modificationTime, static_cast<double>(::time(nullptr)), 60);

  // A sparse file has more logical size than blocks.
  const std::string sparse = dir.file("sparse.bin");
  ASSERT_EQ(::truncate(dir.write("sparse.bin", "").c_str(), 64 << 20), 0);
  EXPECT_EQ(status(sparse).logicalSize, 64 << 20);
  EXPECT_LT(status(sparse).allocatedBlocks512 * 512, 64 << 20);

  FileStatus folder = status(dir.path());
  EXPECT_TRUE(folder.exists && folder.isDirectory && !folder.isRegularFile);
  EXPECT_FALSE(status(dir.file("missing")).exists);
  EXPECT_TRUE(exists(path));
  EXPECT_FALSE(exists(dir.file("missing")));
  EXPECT_TRUE(isDirectory(dir.path()));
  EXPECT_FALSE(isDirectory(path));

  EXPECT_TRUE(removeFile(path));
  EXPECT_FALSE(removeFile(path));
  EXPECT_FALSE(exists(path));
}

TEST(FileIOTest, DescribesErrors) {
  EXPECT_EQ(describeError(ENOENT), "No such file or directory");
  EXPECT_EQ(describeError(EACCES), "Permission denied");
}

}  // namespace
}  // namespace platform::FileIO
