/*
 * Checks which file URLs count as lying in a protected folder, and whether the folder around a
 * file may be scanned without asking. The second answer builds on the first: a protected location
 * stops the scan unless the caller allows it.
 */
#include "StrevioCore/Engine/ProtectedFolderPolicy.h"

#include <gtest/gtest.h>

#include <string>

namespace strevio {
namespace {

// The text must parse, since the result is dereferenced without a check.
platform::Url url(const std::string& text) { return *platform::Url::parse(text); }

TEST(ProtectedFolderPolicy, FoldersUnderTheHomeAndMountedVolumes) {
  struct Row {
    const char* url;
    bool isProtected;
  };
  // Folders match by whole path component, so DocumentsOld is not Documents, and %20 is decoded
  // before comparing. Documents itself counts as protected, while /Volumes needs something below
  // it.
  const Row rows[] = {
      {"file:///Users/u/Documents", true},
      {"file:///Users/u/Documents/", true},
      {"file:///Users/u/Documents/film.mp4", true},
      {"file:///Users/u/DocumentsOld/film.mp4", false},
      {"file:///Users/u/Downloads/a/b/film.mkv", true},
      {"file:///Users/u/Desktop/film.mp4", true},
      {"file:///Users/u/Library/Mobile%20Documents/com~apple~CloudDocs/film.mp4", true},
      {"file:///Users/u/Library/CloudStorage/x/film.mp4", true},
      {"file:///Users/u/Library/Caches/film.mp4", false},
      {"file:///Users/u/documents/film.mp4", false},  // letter case counts
      {"file:///Users/u/Movies/../Documents/film.mp4", true},  // standardised first
      {"file:///Users/u/Movies/film.mp4", false},
      {"file:///Users/other/Documents/film.mp4", false},
      {"file:///Volumes/Disk/film.mp4", true},
      {"file:///Volumes/", false},
      {"file:///Volumes", false},
      {"file:///VolumesX/film.mp4", false},
      {"https://example.com/Users/u/Documents/film.mp4", false},
  };
  for (const Row& row : rows) {
    // The home folder must give the same answer with and without its trailing slash.
    for (const char* home : {"/Users/u/", "/Users/u"}) {
      EXPECT_EQ(ProtectedFolderPolicy::isInTCCProtectedDirectory(url(row.url), home), row.isProtected)
          << row.url << " home " << home;
    }
  }
  // Only one trailing slash goes, and the home path is not standardised.
  EXPECT_FALSE(ProtectedFolderPolicy::isInTCCProtectedDirectory(url("file:///Users/u/Documents/a"), "/Users/u//"));
  // Standardised, this home would become /Users/u and the URL would match.
  EXPECT_FALSE(ProtectedFolderPolicy::isInTCCProtectedDirectory(url("file:///Users/u/Documents/a"), "/Users/x/../u"));
}

TEST(ProtectedFolderPolicy, AutoScanOfTheFilesFolder) {
  struct Row {
    const char* url;
    bool allow;
    bool scan;
  };
  // A file URL is scanned when the flag allows it or the place is unprotected. The flag cannot
  // make a web URL scannable.
  const Row rows[] = {
      {"file:///Users/u/Documents/film.mp4", false, false},
      {"file:///Users/u/Documents/film.mp4", true, true},
      {"file:///Users/u/Movies/film.mp4", false, true},
      {"file:///Volumes/Disk/film.mp4", false, false},
      {"https://example.com/film.mp4", true, false},
      {"https://example.com/film.mp4", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ProtectedFolderPolicy::shouldAutoScanParentDirectory(url(row.url), row.allow, "/Users/u/"), row.scan)
        << row.url << " allow " << row.allow;
  }
}

}  // namespace
}  // namespace strevio
