#pragma once
// Folders and files the user once chose, remembered as bookmark data in the user defaults under a key
// the application chooses, so that a later launch can reopen them; resolving refreshes stale
// bookmarks, and the store keeps track of the accesses it started. Any thread may call it: one lock
// guards the stored dictionary and the active accesses, and resolving runs outside it.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Url/Url.h"

namespace tarn {

class TarnSecurityBookmarkStore {
 public:
  TarnSecurityBookmarkStore(std::string storageKey, std::shared_ptr<platform::UserDefaults> defaults);

  // Throws platform::FileError when no bookmark can be made (the file does not exist, ...).
  void saveBookmark(const platform::Url& url);
  bool hasBookmark(const std::string& path) const;
  // Sorted by byte comparison: upper case before lower case.
  std::vector<std::string> savedPaths() const;
  std::optional<platform::Url> resolveBookmark(const std::string& path);
  // Every bookmark that resolves, sorted by path; those that do not stay stored.
  std::vector<platform::Url> resolveAllBookmarks();
  std::optional<platform::Url> startAccessing(const std::string& path);
  std::vector<platform::Url> startAccessingAllSavedBookmarks();
  void stopAccessing(const std::string& path);
  void stopAccessingAll();
  void removeBookmark(const std::string& path);

  // Access is stopped again whether the body returns or throws.
  template <typename Body>
  auto withScopedAccess(const platform::Url& url, Body body) -> decltype(body()) {
    const bool started = startAccess(url);
    struct Stop {
      const platform::Url& url;
      bool started;
      ~Stop() {
        if (started) stopAccess(url);
      }
    } stop{url, started};
    return body();
  }

  // The key of both dictionaries: the tilde expanded, made absolute, "." and ".." removed, no trailing "/".
  static std::string normalizedPath(const std::string& path);

 private:
  using Bookmarks = std::map<std::string, std::vector<uint8_t>>;

  static bool startAccess(const platform::Url& url);
  static void stopAccess(const platform::Url& url);
  // The stored dictionary; anything but a dictionary of data reads as empty. Called under the lock.
  Bookmarks readBookmarks() const;
  void writeBookmarks(const Bookmarks& bookmarks);
  // Makes a bookmark of the URL's standardised form, scoped if possible, and stores it.
  void storeNewBookmark(const platform::Url& url, bool throwOnFailure);
  std::optional<platform::Url> resolveAndRefresh(const std::vector<uint8_t>& data);

  std::shared_ptr<platform::UserDefaults> defaults_;
  std::string storageKey_;
  mutable std::mutex lock_;
  std::map<std::string, platform::Url> activeScopedURLs_;
};

}  // namespace tarn
