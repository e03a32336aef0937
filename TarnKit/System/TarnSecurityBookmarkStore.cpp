/*
 * Keeps file bookmarks in one user-defaults dictionary and remembers in a map in memory which
 * accesses are open. Saving makes a bookmark and merges it into the dictionary. Starting access
 * looks the path up, resolves the data, makes a new bookmark if the old one is stale, then starts
 * access and records the URL; stopping takes the URL out of the map first. The mutex is not
 * recursive, so code that holds it must not call a method that takes it.
 */
#include "TarnKit/System/TarnSecurityBookmarkStore.h"

#include <algorithm>

#include "Platform/Files/FileBookmark.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Files/SecurityScopedAccess.h"

namespace tarn {

TarnSecurityBookmarkStore::TarnSecurityBookmarkStore(std::string storageKey,
                                                     std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)), storageKey_(std::move(storageKey)) {}

std::string TarnSecurityBookmarkStore::normalizedPath(const std::string& path) {
  return platform::Url::fileURL(platform::FilePaths::expandTilde(path)).standardized().path();
}

bool TarnSecurityBookmarkStore::startAccess(const platform::Url& url) {
  return platform::SecurityScopedAccess::start(url.path());
}

void TarnSecurityBookmarkStore::stopAccess(const platform::Url& url) {
  platform::SecurityScopedAccess::stop(url.path());
}

TarnSecurityBookmarkStore::Bookmarks TarnSecurityBookmarkStore::readBookmarks() const {
  Bookmarks bookmarks;
  auto stored = defaults_->dictionary(storageKey_);
  if (!stored) return bookmarks;
  for (const auto& [path, value] : *stored) {
    const auto* data = value.get<platform::PlistData>();
    // One value that is not data makes the whole result empty, including the entries already
    // copied.
    if (!data) return {};
    bookmarks.emplace(path, *data);
  }
  return bookmarks;
}

void TarnSecurityBookmarkStore::writeBookmarks(const Bookmarks& bookmarks) {
  platform::PlistDictionary stored;
  for (const auto& [path, data] : bookmarks) stored.emplace(path, platform::PlistData(data));
  defaults_->set(storageKey_, std::move(stored));
}

void TarnSecurityBookmarkStore::storeNewBookmark(const platform::Url& url, bool throwOnFailure) {
  const platform::Url standardized = url.standardized();
  const std::string path = standardized.path();
  std::vector<uint8_t> data;
  try {
    // The scoped bookmark is tried first; if only the plain one can be made, that is stored
    // instead, and only a failure of both can reach the caller.
    data = platform::FileBookmark::make(path, true);
  } catch (const platform::FileError&) {
    try {
      data = platform::FileBookmark::make(path, false);
    } catch (const platform::FileError&) {
      if (throwOnFailure) throw;
      return;
    }
  }
  // Reading, changing and writing back stay under one lock, or two saves at once could each write
  // a dictionary lacking the other's entry.
  std::lock_guard lock(lock_);
  Bookmarks bookmarks = readBookmarks();
  bookmarks[path] = std::move(data);
  writeBookmarks(bookmarks);
}

void TarnSecurityBookmarkStore::saveBookmark(const platform::Url& url) { storeNewBookmark(url, true); }

bool TarnSecurityBookmarkStore::hasBookmark(const std::string& path) const {
  std::lock_guard lock(lock_);
  return readBookmarks().count(normalizedPath(path)) > 0;
}

std::vector<std::string> TarnSecurityBookmarkStore::savedPaths() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> paths;
  for (const auto& [path, data] : readBookmarks()) paths.push_back(path);
  return paths;  // the map's order is byte order
}

// Must be called without the lock, since a stale bookmark leads to storeNewBookmark, which takes
// it. The new data is stored under the path just resolved; if it cannot be made, the old entry
// stays and the URL is still returned.
std::optional<platform::Url> TarnSecurityBookmarkStore::resolveAndRefresh(const std::vector<uint8_t>& data) {
  auto resolved = platform::FileBookmark::resolve(data, true);
  if (!resolved) resolved = platform::FileBookmark::resolve(data, false);
  if (!resolved) return std::nullopt;
  platform::Url url = platform::Url::fileURL(resolved->path, platform::FileIO::isDirectory(resolved->path));
  if (resolved->isStale) storeNewBookmark(url, false);
  return url;
}

std::optional<platform::Url> TarnSecurityBookmarkStore::resolveBookmark(const std::string& path) {
  std::vector<uint8_t> data;
  {
    std::lock_guard lock(lock_);
    Bookmarks bookmarks = readBookmarks();
    auto it = bookmarks.find(normalizedPath(path));
    if (it == bookmarks.end()) return std::nullopt;
    data = std::move(it->second);
  }
  return resolveAndRefresh(data);
}

std::vector<platform::Url> TarnSecurityBookmarkStore::resolveAllBookmarks() {
  // A copy is walked because refreshing a stale bookmark rewrites the stored dictionary meanwhile.
  Bookmarks snapshot;
  {
    std::lock_guard lock(lock_);
    snapshot = readBookmarks();
  }
  std::vector<platform::Url> urls;
  for (const auto& [path, data] : snapshot) {
    if (auto url = resolveAndRefresh(data)) urls.push_back(std::move(*url));
  }
  // The keys were already in order, but a bookmark may resolve to a path other than its key.
  std::stable_sort(urls.begin(), urls.end(),
                   [](const platform::Url& a, const platform::Url& b) { return a.path() < b.path(); });
  return urls;
}

std::optional<platform::Url> TarnSecurityBookmarkStore::startAccessing(const std::string& path) {
  const std::string key = normalizedPath(path);
  {
    std::lock_guard lock(lock_);
    if (auto it = activeScopedURLs_.find(key); it != activeScopedURLs_.end()) return it->second;
  }
  auto url = resolveBookmark(key);
  if (!url) return std::nullopt;
  // If access does not start, the URL is still returned but not recorded, so stopAccessing will
  // not stop it. The record uses the path asked for, even when the bookmark resolved elsewhere.
  if (startAccess(*url)) {
    std::lock_guard lock(lock_);
    activeScopedURLs_.insert_or_assign(key, *url);
  }
  return url;
}

std::vector<platform::Url> TarnSecurityBookmarkStore::startAccessingAllSavedBookmarks() {
  std::vector<platform::Url> urls = resolveAllBookmarks();
  for (const platform::Url& url : urls) {
    const std::string key = normalizedPath(url.path());
    {
      std::lock_guard lock(lock_);
      if (activeScopedURLs_.count(key)) continue;
    }
    if (startAccess(url)) {
      std::lock_guard lock(lock_);
      activeScopedURLs_.insert_or_assign(key, url);
    }
  }
  return urls;
}

void TarnSecurityBookmarkStore::stopAccessing(const std::string& path) {
  std::optional<platform::Url> removed;
  {
    std::lock_guard lock(lock_);
    auto it = activeScopedURLs_.find(normalizedPath(path));
    if (it == activeScopedURLs_.end()) return;
    // Taken out of the map before stopping, so that two callers cannot both stop the same recorded
    // access.
    removed = std::move(it->second);
    activeScopedURLs_.erase(it);
  }
  stopAccess(*removed);
}

void TarnSecurityBookmarkStore::stopAccessingAll() {
  std::map<std::string, platform::Url> all;
  {
    std::lock_guard lock(lock_);
    all.swap(activeScopedURLs_);
  }
  for (const auto& [path, url] : all) stopAccess(url);
}

void TarnSecurityBookmarkStore::removeBookmark(const std::string& path) {
  const std::string key = normalizedPath(path);
  // Done before locking, as stopAccessing takes the same mutex and would deadlock.
  stopAccessing(key);
  std::lock_guard lock(lock_);
  Bookmarks bookmarks = readBookmarks();
  // Also drops an entry stored under the path exactly as given.
  bookmarks.erase(path);
  bookmarks.erase(key);
  writeBookmarks(bookmarks);
}

}  // namespace tarn
