#pragma once
// Why the library document that is there could not be read: the file itself, or its content. A missing
// document is no failure (it is a new library).
#include <cstdint>
#include <string>

namespace strevio {

struct PlaybackLibraryStoreReadFailure {
  enum class Kind {
    fileUnreadable,    // the file could not be read: a folder, a FIFO, a symbolic-link loop, no permission…
    empty,             // nothing but white space
    notUTF8,           // bytes that are no UTF-8 text
    notJSON,           // UTF-8, but no JSON value (cut short or damaged)
    notAnObject,       // a JSON value other than an object
    recordUnreadable,  // an object, but a member or record in it does not decode
    tooLarge,          // larger than any library document (sizeBytes), refused without reading it
    holdsNul,          // a NUL byte, as a crash can leave (zero-filled blocks); reading stopped there
  };

  Kind kind = Kind::fileUnreadable;
  int errorNumber = 0;  // the errno of fileUnreadable
  std::string detail;   // the decoder's message for recordUnreadable ("playlist: expected an array, …")
  int64_t sizeBytes = 0;  // the file's size for tooLarge

  // The largest document read: far above any real library, well below what would exhaust memory.
  static constexpr int64_t kLargestDocumentBytes = int64_t{256} << 20;

  // A fixed token for machine-read details ("not-utf8").
  std::string token() const;
  // The cause as a phrase for a sentence that has already named the file, in English and in Turkish
  // (callers build their sentences from both and resolve them with tarnText). Untrusted text from the
  // document appears with control characters replaced.
  std::string englishDescription() const;
  std::string turkishDescription() const;

  friend bool operator==(const PlaybackLibraryStoreReadFailure&, const PlaybackLibraryStoreReadFailure&) = default;
};

}  // namespace strevio
