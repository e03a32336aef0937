#pragma once
// Whole-file reads and atomic writes. Errors name the file and the cause:
//   The file 'talk.srt' couldn't be read: No such file or directory
#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class FileError : public std::runtime_error {
 public:
  FileError(std::string message, std::string path, int errorNumber)
      : std::runtime_error(std::move(message)), path_(std::move(path)), errorNumber_(errorNumber) {}
  const std::string& path() const { return path_; }
  int errorNumber() const { return errorNumber_; }

 private:
  std::string path_;
  int errorNumber_;
};

struct FileStatus {
  bool exists = false;
  bool isRegularFile = false;
  bool isDirectory = false;
  int64_t logicalSize = 0;
  int64_t allocatedBlocks512 = 0;  // st_blocks
  double modificationTime = 0;     // seconds since 1970
  int64_t modificationSeconds = 0;  // the whole seconds of the modification time (st_mtim.tv_sec), exact
  uint64_t device = 0;             // st_dev and st_ino: together they name the file, whatever the path
  uint64_t inode = 0;
  int errorNumber = 0;             // errno of a failed stat, 0 when the status was read
};

namespace FileIO {

// Reads a regular file whole. Throws FileError ("couldn't be read"); a folder gives "Is a directory", a
// FIFO, socket or device "Not a regular file" (errno EINVAL) at once, without waiting on it.
std::string readFile(const std::string& path);
// Reads at most maxBytes from offset; fewer at the end of the file. Throws FileError.
std::string readRange(const std::string& path, int64_t offset, std::size_t maxBytes);

// Writes to a temporary file in the same folder, fsyncs it, then renames it over the path, so readers
// see the old file or the new one, never a part. Throws FileError ("couldn't be written").
// - A symbolic link at the path is followed: the file it names is replaced and the link stays.
// - An existing output that is not a regular file (a folder: "Is a directory"; a device, FIFO or
//   socket: "Not a regular file") is refused and left untouched.
// - A new file gets the mode (less the umask); an existing one keeps its permission bits and, for
//   root, its owner.
// - Temporaries are named ".strevio-<16 hex>.tmp" and stay locked (flock) while written. Before
//   writing, removeAbandonedTemporaries runs on the folder.
void writeFileAtomically(const std::string& path, std::string_view data, mode_t mode = 0644);
// The same, with the data handed to `write` piece by piece by `produce`: a large output need not be
// held whole first. When `produce` throws, the temporary is removed and the exception passes on.
using PieceWriter = std::function<void(std::string_view)>;
void writeFileAtomicallyInPieces(const std::string& path, const std::function<void(const PieceWriter& write)>& produce,
                                 mode_t mode = 0644);

// Removes the temporaries of this naming in the folder that are the caller's own regular files and that
// no writer holds: what a kill mid-write left. Names of any other form are never touched. Stores whose
// temporaries hold secrets call it when they start, too. Never throws.
void removeAbandonedTemporaries(const std::string& folder);

// mkdir -p; each created folder gets the mode. Returns the folders it created, outermost first.
// Throws FileError ("couldn't be created"), after removing the folders it had created.
std::vector<std::string> createDirectories(const std::string& path, mode_t mode = 0755);
// Removes the (empty) folders that createDirectories reported, innermost first; never throws.
void removeCreatedDirectories(const std::vector<std::string>& created);
// A private file: 0600 inside a 0700 folder, both created with those modes (an existing folder is
// left as it is; the file is never readable by others at any moment). An existing file becomes 0600.
void writePrivateFileAtomically(const std::string& path, std::string_view data);

FileStatus status(const std::string& path);  // follows symbolic links; never throws
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool removeFile(const std::string& path);  // false when it did not exist or could not be removed
// True when both paths exist and name one file (through hard or symbolic links too).
bool isSameFile(const std::string& first, const std::string& second);

// The message for an errno, as used in the errors above ("No such file or directory").
std::string describeError(int errorNumber);

}  // namespace FileIO
}  // namespace platform
