/*
 * Exercises reading, atomic writing, folder creation and status queries against real files in a
 * temporary folder per test. A write goes to a hidden temporary with a fixed naming, which takes
 * the place of the target when it is complete, so the tests check both the contents of the target
 * and the list of names left in the folder. Writing also clears out abandoned temporaries: age and
 * a lock decide which ones, and for that the tests set file times back and fork writers that are
 * paused or killed halfway.
 */
#include "Platform/Files/FileIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>

#include "tests/Support/TestSupport.h"

namespace platform::FileIO {
namespace {

using strevio::test::TemporaryDirectory;

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. As stat
// follows links, a link gives the mode of the file it names.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Names in the folder other than the expected ones: leftovers of a failed atomic write.
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // The iterator promises no order, so the names are sorted to let tests compare whole lists.
  // Folders and links are listed too, and a name that starts with a dot sorts before one that
  // starts with a letter.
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
  // ADD_FAILURE records the failure but does not leave the function, so a blank error is returned
  // to let the caller go on. An exception of another type is not caught here.
  ADD_FAILURE() << "no FileError";
  return FileError("", "", 0);
}

TEST(FileIOTest, ReadsWholeFilesAndRanges) {
  TemporaryDirectory dir;
  // The length is given because a NUL sits inside: 9 bytes up to the newline, 1 NUL, 6 letters and
  // 1 last byte make 17. Without it the string would stop after 9.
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
  // Offsets run from 0 to 16, so 17 is the end and gives an empty result, as does 1000, while 9
  // with a limit of 100 gives the 8 bytes left. With offset 16 and SIZE_MAX the sum of the two
  // would overflow, so the limit must not be added to the offset unchecked.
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
  // No talk.srt is made in this folder, so talk.srt/x fails with ENOENT and not ENOTDIR. The
  // message holds just the last component, while path() gives back the whole path.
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
    // The range read must fail with the same words as the whole read, even for a folder or a FIFO.
    EXPECT_EQ(errorOf([&] { readRange(c.path, 0, 10); }).what(), c.message);
  }
}

TEST(FileIOTest, WritesAtomicallyWithTheMode) {
  TemporaryDirectory dir;
  const std::string path = dir.file("out.srt");
  writeFileAtomically(path, "first", 0640);
  EXPECT_EQ(readFile(path), "first");
  // The umask may take bits away from a new file, so the exact mode is not known here: 077 would
  // turn 0640 into 0600. What must not happen is a bit outside 0640.
  EXPECT_EQ(modeOf(path) & ~0640, 0u);
  // The mode is for a new file; a file that exists keeps the bits its owner chose.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  writeFileAtomically(path, "second", 0600);
  EXPECT_EQ(readFile(path), "second");
  EXPECT_EQ(modeOf(path), 0640u);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.srt"});
}

TEST(FileIOTest, AnExistingFileKeepsItsModeWhateverTheUmask) {
  TemporaryDirectory dir;
  // With a umask of 022 a newly created file could not get 0666 from its creation mode alone, so
  // the old bits have to be set explicitly. 0400 has no write bit for the owner, yet the write
  // succeeds because the old file is replaced and not opened for writing.
  for (mode_t mode : {mode_t{0600}, mode_t{0666}, mode_t{0604}, mode_t{0400}}) {
    const std::string path = dir.write("out.srt", "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    writeFileAtomically(path, "new");
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
  }
  // A private write makes even an existing, readable file private.
  const std::string secret = dir.write("library.json", "{}");
  ASSERT_EQ(::chmod(secret.c_str(), 0644), 0);
  writePrivateFileAtomically(secret, "{\"a\":1}");
  EXPECT_EQ(modeOf(secret), 0600u);
}

TEST(FileIOTest, WritesThroughSymbolicLinksToTheFileTheyName) {
  TemporaryDirectory dir;
  const std::string target = dir.write("store/real.srt", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("links"));
  // A relative link, and a link to that link.
  std::filesystem::create_symlink("../store/real.srt", dir.file("links/first.srt"));
  std::filesystem::create_symlink(dir.file("links/first.srt"), dir.file("second.srt"));
  // Each relative link must be resolved from the folder that holds it. From links,
  // ../store/real.srt leads to store in the test folder; taken from the folder of second.srt it
  // would lead outside the test folder.
  writeFileAtomically(dir.file("second.srt"), "new");
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(modeOf(target), 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("second.srt")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("links/first.srt")));
  // The temporary must be gone from the target's folder as well as from the folder of the links.
  EXPECT_EQ(entriesOf(dir.file("store")), std::vector<std::string>{"real.srt"});
  EXPECT_EQ(entriesOf(dir.file("links")), std::vector<std::string>{"first.srt"});

  // A link to a file not there yet creates that file.
  std::filesystem::create_symlink("store/later.srt", dir.file("dangling.srt"));
  writeFileAtomically(dir.file("dangling.srt"), "created");
  EXPECT_EQ(readFile(dir.file("store/later.srt")), "created");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.srt")));

  // A link may be made before its target exists, so the two can name each other. Following them
  // never reaches a file, and the write has to give up with ELOOP.
  std::filesystem::create_symlink("loop-b", dir.file("loop-a"));
  std::filesystem::create_symlink("loop-a", dir.file("loop-b"));
  EXPECT_EQ(errorOf([&] { writeFileAtomically(dir.file("loop-a"), "x"); }).errorNumber(), ELOOP);
}

TEST(FileIOTest, RefusesAnOutputThatIsNotARegularFile) {
  TemporaryDirectory dir;
  const std::string fifo = dir.file("pipe.srt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("pipe.srt", dir.file("to-pipe.srt"));
  const std::string socketPath = dir.file("sock");
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path array of a socket address has a fixed size. Being strictly shorter leaves at least
  // one zero byte from the initializer to end the path.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  // Binding creates the socket's name in the folder, and closing the descriptor afterwards does
  // not remove it.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(listener);

  for (const std::string name : {"pipe.srt", "to-pipe.srt", "sock"}) {
    FileError error = errorOf([&] { writeFileAtomically(dir.file(name), "x"); });
    EXPECT_EQ(std::string(error.what()), "The file '" + name + "' couldn't be written: Not a regular file");
    EXPECT_EQ(error.errorNumber(), EINVAL);
  }
  struct stat info {};
  // lstat looks at the name itself. Had the refused write renamed a temporary over it, a regular
  // file would be found here.
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(::lstat(socketPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("to-pipe.srt")));
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"pipe.srt", "sock", "to-pipe.srt"}));
}

// Sets access and modification time back by the given seconds. lutimes changes a link itself,
// which matters below for a link whose target does not exist yet. The function returns void
// because ASSERT macros need that.
void age(const std::string& path, time_t seconds) {
  const timeval then{::time(nullptr) - seconds, 0};
  const timeval times[2] = {then, then};
  ASSERT_EQ(::lutimes(path.c_str(), times), 0) << path;
}

TEST(FileIOTest, RemovesOnlyItsOwnUnheldTemporaries) {
  TemporaryDirectory dir;
  const std::vector<std::string> removed = {".strevio-0123456789abcdef.tmp", ".strevio-fedcba9876543210.tmp"};
  const std::vector<std::string> kept = {
      ".Big.Movie.2024.mkv.00000000deadbeef.tmp",  // another program's naming
      ".library.json.0123456789abcdef.tmp",
      ".notes.tmp",
      ".strevio-0123456789ABCDEF.tmp",  // upper-case digits are not ours
      ".strevio-0123456789abcde.tmp",   // fifteen digits
      "strevio-0123456789abcdef.tmp",   // not hidden
      ".strevio-0123456789abcdef.tmp.mp4",
  };
  // Seconds are enough: a writer that is alive holds its temporary locked.
  age(dir.write(removed[0], "partial"), 3);
  age(dir.write(removed[1], "partial"), 2 * 24 * 60 * 60);
  // These are as old as the oldest removed file, so only their names can be what saves them.
  for (const auto& name : kept) age(dir.write(name, "other"), 2 * 24 * 60 * 60);
  // Just created: its writer may not have locked it yet.
  const std::string justCreated = ".strevio-00000000000000aa.tmp";
  dir.write(justCreated, "live");
  // A folder and a link of the naming are never touched.
  std::filesystem::create_directory(dir.file(".strevio-aaaaaaaaaaaaaaaa.tmp"));
  age(dir.file(".strevio-aaaaaaaaaaaaaaaa.tmp"), 2 * 60 * 60);
  std::filesystem::create_symlink("out.srt", dir.file(".strevio-bbbbbbbbbbbbbbbb.tmp"));
  age(dir.file(".strevio-bbbbbbbbbbbbbbbb.tmp"), 2 * 60 * 60);

  // There is no separate cleanup call: writing a file into the folder is what removes the
  // abandoned temporaries beside it.
  writeFileAtomically(dir.file("out.srt"), "result");
  std::vector<std::string> expected = kept;
  expected.push_back(justCreated);
  expected.push_back(".strevio-aaaaaaaaaaaaaaaa.tmp");
  expected.push_back(".strevio-bbbbbbbbbbbbbbbb.tmp");
  expected.push_back("out.srt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entriesOf(dir.path()), expected);
}

// The one temporary in the folder, or "" when there is none.
std::string temporaryIn(const std::string& folder) {
  // With several matches the first in sorted order would be returned, so the callers make sure
  // that just one temporary is there at a time.
  for (const auto& name : entriesOf(folder))
    if (name.starts_with(".strevio-")) return name;
  return {};
}

// A child writes the file in two pieces and waits on the pipe between them.
pid_t startSlowWriter(const std::string& path, int (&release)[2]) {
  // EXPECT is used because an ASSERT cannot return from a function that has a result.
  EXPECT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(release[1]);
    // The child blocks in the read with its temporary open, until the parent sends a byte or
    // closes its end of the pipe. It then leaves through _exit, so it does not run exit handlers
    // inherited from the test process, nor the destructors that belong to the parent's test.
    writeFileAtomicallyInPieces(path, [&](const PieceWriter& write) {
      write("first half, ");
      char byte = 0;
      (void)::read(release[0], &byte, 1);
      write("second half");
    });
    ::_exit(0);
  }
  ::close(release[0]);
  // The parent keeps the write end open and the caller has to close it. The child must also be
  // waited for, or it stays behind as a zombie.
  return child;
}

void waitForTemporary(const std::string& folder) {
  // Polls for at most 500 times 10 ms, about five seconds. It returns even if nothing appeared, so
  // callers check the name they find.
  for (int i = 0; i < 500 && temporaryIn(folder).empty(); ++i) ::usleep(10'000);
  // The lock follows the open within microseconds.
  ::usleep(50'000);
}

TEST(FileIOTest, ALiveWritersTemporaryIsKeptHoweverOldAndAKilledOnesIsRemovedAtTheNextWrite) {
  TemporaryDirectory dir;
  int release[2];
  const pid_t writer = startSlowWriter(dir.file("slow.srt"), release);
  waitForTemporary(dir.path());
  const std::string held = temporaryIn(dir.path());
  ASSERT_FALSE(held.empty());
  // At two days old only the writer's lock can protect the file from the next write in this
  // folder.
  age(dir.file(held), 2 * 24 * 60 * 60);

  writeFileAtomically(dir.file("other.srt"), "other");
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{held, "other.srt"}));
  // Any byte ends the child's wait. Its exit is awaited before slow.srt is read, since the file
  // gets its name only after the second piece.
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readFile(dir.file("slow.srt")), "first half, second half");
  ::close(release[1]);

  // Killed mid-write: its temporary holds the first half and nobody holds it any more.
  const pid_t killed = startSlowWriter(dir.file("killed.srt"), release);
  waitForTemporary(dir.path());
  const std::string left = temporaryIn(dir.path());
  ASSERT_FALSE(left.empty());
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  // Once the wait returns, the killed process has closed its descriptors, so no lock on the
  // temporary is left.
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ::close(release[1]);
  // The first piece is in the file although the writer never finished, which shows that it was
  // killed between the two pieces.
  EXPECT_EQ(readFile(dir.file(left)), "first half, ");
  // A fresh file might belong to a writer that has not locked it yet and would be kept; three
  // seconds puts it past that.
  age(dir.file(left), 3);

  writeFileAtomically(dir.file("other.srt"), "again");
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"other.srt", "slow.srt"}));
}

TEST(FileIOTest, WritesANameOfTheLongestLength) {
  TemporaryDirectory dir;
  for (std::size_t length : {std::size_t{234}, std::size_t{255}}) {
    // 255 bytes is the usual limit for one name. A temporary that wrapped the target's name as
    // .library.json.0123456789abcdef.tmp does would add 22 bytes, and 234 + 22 = 256 is one too
    // many. The fixed naming takes 29 bytes whatever the target is called.
    const std::string name = std::string(length - 4, 'n') + ".srt";
    writeFileAtomically(dir.file(name), "long");
    EXPECT_EQ(readFile(dir.file(name)), "long");
    // The first file is still there in the second turn, hence two entries.
    EXPECT_EQ(entriesOf(dir.path()).size(), length == 234 ? 1u : 2u);
  }
}

TEST(FileIOTest, CreatedDirectoriesAreReportedAndCanBeRemoved) {
  TemporaryDirectory dir;
  std::filesystem::create_directory(dir.file("there"));
  const auto created = createDirectories(dir.file("there/a/b"));
  // The list runs from the outermost folder inwards and leaves out the one that existed, so
  // undoing the call cannot take away a folder that was there before.
  EXPECT_EQ(created, (std::vector<std::string>{dir.file("there/a"), dir.file("there/a/b")}));
  EXPECT_TRUE(createDirectories(dir.file("there/a/b")).empty());
  removeCreatedDirectories(created);
  EXPECT_FALSE(exists(dir.file("there/a")));
  EXPECT_TRUE(isDirectory(dir.file("there")));

  // A name too long for the file system fails after its parents were made; they are taken back.
  const std::string tooLong = dir.file("there/x/y/" + std::string(300, 'z'));
  // The 300-byte last name is over the limit, while x and y can be made first. The caller gets no
  // list when the call throws, so the call itself has to remove them.
  EXPECT_EQ(errorOf([&] { createDirectories(tooLong); }).errorNumber(), ENAMETOOLONG);
  EXPECT_FALSE(exists(dir.file("there/x")));
}

TEST(FileIOTest, SameFileThroughHardAndSymbolicLinks) {
  TemporaryDirectory dir;
  const std::string file = dir.write("in.srt", "x");
  const std::string other = dir.write("other.srt", "x");
  ASSERT_EQ(::link(file.c_str(), dir.file("hard.srt").c_str()), 0);
  std::filesystem::create_symlink("in.srt", dir.file("soft.srt"));
  // Identity is that of the file reached, not of path text or contents: other.srt holds the same
  // byte and is still different. A missing path is not even the same as itself.
  EXPECT_TRUE(isSameFile(file, file));
  EXPECT_TRUE(isSameFile(file, dir.file("hard.srt")));
  EXPECT_TRUE(isSameFile(dir.file("soft.srt"), file));
  EXPECT_TRUE(isSameFile(dir.file("./in.srt"), file));
  EXPECT_FALSE(isSameFile(file, other));
  EXPECT_FALSE(isSameFile(file, dir.file("missing.srt")));
  EXPECT_FALSE(isSameFile(dir.file("missing.srt"), dir.file("missing.srt")));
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

TEST(FileIOTest, WritesAtomicallyInPieces) {
  TemporaryDirectory dir;
  const std::string path = dir.write("out.srt", "old");
  writeFileAtomicallyInPieces(path, [](const PieceWriter& write) {
    write("one ");
    // An empty piece adds nothing and does not end the file: the result is 4 + 100000 bytes.
    write("");
    write(std::string(100000, 'x'));
  });
  EXPECT_EQ(readFile(path), "one " + std::string(100000, 'x'));

  // A producer that fails leaves the old file and no temporary behind.
  EXPECT_THROW(writeFileAtomicallyInPieces(path,
                                           [](const PieceWriter& write) {
                                             write("partial");
                                             // The producer's own exception has to reach the
                                             // caller after the cleanup.
                                             throw std::runtime_error("no more");
                                           }),
               std::runtime_error);
  EXPECT_EQ(readFile(path), "one " + std::string(100000, 'x'));
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"out.srt"});
}

TEST(FileIOTest, FailedWriteInReadOnlyFolderKeepsTheOldFile) {
  STREVIO_RUN_AS_UNPRIVILEGED_USER();  // root writes into read-only folders
  TemporaryDirectory dir;
  const std::string folder = dir.file("ro");
  createDirectories(folder);
  const std::string path = folder + "/library.json";
  // The old file must be written first, because no name can be added to the folder once it is
  // 0500.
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
  // The mode also applies to the folders made on the way, again less what the umask removes.
  EXPECT_EQ(modeOf(dir.file("a/b")) & ~0750, 0u);
  createDirectories(deep);  // existing folders are fine
  createDirectories(deep + "/");

  dir.write("file", "x");
  struct Case {
    std::string path;
    std::string message;
  };
  // A regular file in the way gives File exists as the last component and Not a directory as a
  // parent.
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
  // Neither folder existed, so the write made both, and each must be closed to other users and not
  // just the innermost.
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
  // Blocks are counted in units of 512 bytes whatever the file system uses: two blocks of 4096
  // bytes for these 5000 would count as 16.
  EXPECT_GT(file.allocatedBlocks512, 0);
  EXPECT_NEAR(file.modificationTime, static_cast<double>(::time(nullptr)), 60);

  // A sparse file has more logical size than blocks.
  const std::string sparse = dir.file("sparse.bin");
  // Growing an empty file to 64 MiB writes no data and leaves a hole, so the blocks times 512 stay
  // below the logical size.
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
  // Removing a missing file is reported by the result and does not throw.
  EXPECT_FALSE(removeFile(path));
  EXPECT_FALSE(exists(path));
}

TEST(FileIOTest, DescribesErrors) {
  // These texts are what follows the colon in the messages checked above.
  EXPECT_EQ(describeError(ENOENT), "No such file or directory");
  EXPECT_EQ(describeError(EACCES), "Permission denied");
}

}  // namespace
}  // namespace platform::FileIO
