/*
 * Pins down what Url accepts, how it resolves references, and what its accessors and editing
 * methods return. Most tests are tables of input and expected text run through one loop, with the
 * input as the failure message where a row needs naming. Parsing is strict and keeps the text as
 * given, so the tests compare absoluteString() for the encoded form and path(), host() and the
 * query items for decoded values. One test compares the parser with uriparser over generated
 * texts. The working folder test changes state of the whole process and has to put it back.
 */
#include "Platform/Url/Url.h"

#include <gtest/gtest.h>
#include <uriparser/Uri.h>

#include <cstdint>

#include <filesystem>

#include "Platform/Files/FilePaths.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

// Parses a text the test takes to be valid. A refusal is recorded as a failure but does not stop
// the test: the file root is returned instead, so the caller still has a Url to work with and
// later mismatches in the same test may only follow from that first failure.
Url url(std::string_view text) {
  auto parsed = Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Url::fileURL("/"));
}

TEST(UrlTest, ParseAcceptsUriReferencesAndKeepsTheText) {
  const char* accepted[] = {
      "http://example.com/a?b=c#d",
      "HTTPS://Example.COM:8443/p",
      "file:///a/b%20c.srt",
      "file://server/share/x",
      "mailto:someone@example.com",
      "urn:isbn:0451450523",
      "strevio:toggle",
      "strevio://open?url=%2Fa%2Fb.mkv&title=A",
      "http://[::1]:8080/x",
      "http://h/a;p=1/b?q=%7E#frag/../x",
      "a/b.srt",
      "/abs/path",
      "?q=1",
      "#f",
      "//host/p",
      ".",
      "../x",
      "http://h/%e9",
  };
  for (const char* text : accepted) {
    auto parsed = Url::parse(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->absoluteString(), text);
  }
}

TEST(UrlTest, ParseRejectsWhatMustBeEncoded) {
  // The parser does not repair anything: spaces, raw UTF-8 bytes, a second # and a percent sign
  // without two hex digits are refused, not encoded. "1a:b" fails because a scheme must begin with
  // a letter and a relative path may not have a colon in its first segment.
  const char* rejected[] = {
      "",
      " ",
      "http://h/a b.mkv",
      " http://h/",
      "http://h/\n",
      "http://a b/",
      "http://h/%zz",
      "http://h/%2",
      "http://h/100%",
      "http://h/\xc3\xa9",
      "http://h/<x>",
      "http://h/a\"b",
      "http://h/a\\b",
      "http://h/{x}",
      "http://[::1/",
      "http://h:port/",
      "1a:b",
      "a:b c",
      "http://h/#a#b",
  };
  for (const char* text : rejected) EXPECT_FALSE(Url::parse(text)) << text;
  EXPECT_FALSE(Url::parse(std::string_view("http://h/\0x", 11)));
}

// Url::parse checks common addresses itself and leaves the rest to uriparser: on every text both must
// agree. Short texts over the characters that matter to the grammar, alone and after the usual starts.
TEST(UrlTest, ParseAgreesWithUriparserEverywhere) {
  // The end pointer bounds the text, so it needs no terminator. The members are freed only after a
  // successful parse, as uriparser releases what it had built when it fails.
  const auto uriparserAccepts = [](std::string_view text) {
    UriUriA uri{};
    const char* errorPosition = nullptr;
    const bool valid =
        uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPosition) == URI_SUCCESS;
    if (valid) uriFreeUriMembersA(&uri);
    return valid;
  };
  // Both sides of the grammar are drawn from: "f" can complete an escape and "G" cannot, while the
  // space and the byte 0x80 are illegal anywhere. The starts steer the short random tails into the
  // scheme, user, host, path and query rules, which random characters alone would seldom reach.
  constexpr std::string_view kAlphabet = "aZ09-._~!$&'()*+,;=:@/?#[]%fG \x80";
  const std::string_view starts[] = {"", "http://", "HTTP://u:p@h", "file:///", "//", "a:", "x+y.z-:", "/", "?", "h:8"};
  // The seed is fixed, so each run tests the same texts and a failure can be repeated. The
  // arithmetic relies on unsigned overflow wrapping round.
  uint32_t state = 12345;
  std::size_t disagreements = 0;
  std::size_t accepted = 0;
  for (int n = 0; n < 200000; ++n) {
    state = state * 1103515245u + 12345u;
    std::string text(starts[(state >> 16) % std::size(starts)]);
    // Zero to eight characters follow the start, so a start can also be tested on its own.
    const std::size_t length = (state >> 8) % 9;
    for (std::size_t k = 0; k < length; ++k) {
      state = state * 1103515245u + 12345u;
      text += kAlphabet[(state >> 16) % kAlphabet.size()];
    }
    // The empty text is the one intended difference: the grammar allows it as a reference, but
    // Url::parse refuses it when there is no base.
    if (text.empty()) continue;
    const bool ours = Url::parse(text).has_value();
    accepted += ours;
    // The order of the conditions matters: the counter goes up only on a disagreement, and goes on
    // counting after the tenth, when the messages stop.
    if (ours != uriparserAccepts(text) && ++disagreements <= 10) ADD_FAILURE() << "disagree on '" << text << "'";
  }
  EXPECT_EQ(disagreements, 0u);
  EXPECT_GT(accepted, 10000u);  // the comparison covered accepted texts, not only refused ones
}

TEST(UrlTest, ResolvesTheRfc3986Examples) {
  const Url base = url("http://a/b/c/d;p?q");
  struct Case {
    const char* reference;
    const char* expected;
  };
  const Case cases[] = {
      // Normal examples
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const Case& c : cases) {
    auto resolved = Url::parse(c.reference, base);
    ASSERT_TRUE(resolved) << c.reference;
    EXPECT_EQ(resolved->absoluteString(), c.expected) << c.reference;
  }
}

TEST(UrlTest, ResolvesAgainstFileAndHostOnlyBases) {
  const Url file = Url::fileURL("/music/lists/radio.m3u");
  struct Case {
    // This is a reference, not a copy, so the two bases have to outlive the table.
    const Url& base;
    const char* reference;
    std::optional<std::string> expected;
  };
  const Url hostOnly = url("https://cdn.example.com");
  const Case cases[] = {
      {file, "a%20b.mp3", "file:///music/lists/a%20b.mp3"},
      {file, "../x.mp3", "file:///music/x.mp3"},
      {file, "../../../x.mp3", "file:///x.mp3"},
      {file, "https://h/x", "https://h/x"},
      {file, "a b.mp3", std::nullopt},
      {hostOnly, "live.m3u8", "https://cdn.example.com/live.m3u8"},
      {hostOnly, "?a=1", "https://cdn.example.com?a=1"},
  };
  for (const Case& c : cases) {
    auto resolved = Url::parse(c.reference, c.base);
    ASSERT_EQ(resolved.has_value(), c.expected.has_value()) << c.reference;
    if (resolved) {
      EXPECT_EQ(resolved->absoluteString(), *c.expected) << c.reference;
    }
  }
  // A relative base cannot anchor anything.
  EXPECT_FALSE(Url::parse("g", url("a/b")));
}

TEST(UrlTest, FileUrlsAreEncodedAsTheSystemWritesThem) {
  struct Case {
    std::string path;
    bool isDirectory;
    std::string expected;
    std::string decodedPath;
  };
  const Case cases[] = {
      {"/a/b c.srt", false, "file:///a/b%20c.srt", "/a/b c.srt"},
      {"/a/100% Pure.mp4", false, "file:///a/100%25%20Pure.mp4", "/a/100% Pure.mp4"},
      {"/a/#1?.srt", false, "file:///a/%231%3F.srt", "/a/#1?.srt"},
      {"/a/caf\xc3\xa9.srt", false, "file:///a/caf%C3%A9.srt", "/a/caf\xc3\xa9.srt"},
      {"/a/!$&'()*+,;=:@-._~", false, "file:///a/!$&'()*+,;=:@-._~", "/a/!$&'()*+,;=:@-._~"},
      {"/a/[x]{y}\"<>\\^`|", false, "file:///a/%5Bx%5D%7By%7D%22%3C%3E%5C%5E%60%7C", "/a/[x]{y}\"<>\\^`|"},
      {"/a/tab\there", false, "file:///a/tab%09here", "/a/tab\there"},
      {"/a//b", false, "file:///a/b", "/a/b"},
      {"/a/b", true, "file:///a/b/", "/a/b"},
      {"/a/b/", false, "file:///a/b/", "/a/b"},
      {"/a/../b", false, "file:///a/../b", "/a/../b"},
      {"/", false, "file:///", "/"},
      {"/", true, "file:///", "/"},
  };
  for (const Case& c : cases) {
    Url u = Url::fileURL(c.path, c.isDirectory);
    EXPECT_EQ(u.absoluteString(), c.expected) << c.path;
    EXPECT_TRUE(u.isFileURL());
    EXPECT_EQ(u.path(), c.decodedPath) << c.path;
    // What fileURL writes must pass the strict parser and compare equal to the original, which
    // proves that nothing was left unencoded that the parser refuses.
    EXPECT_EQ(Url::parse(u.absoluteString()), u) << c.path;
  }
}

TEST(UrlTest, FileUrlOfARelativePathUsesTheWorkingFolder) {
  strevio::test::TemporaryDirectory dir;
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The folder is read back after the change instead of taken from dir.path(), since the system
  // may spell the same folder differently, for example when a link leads to it.
  const std::string here = FilePaths::currentDirectory();
  Url u = Url::fileURL("sub/a b.srt");
  // The old folder is restored before the checks and before dir goes out of scope, so the process
  // is not left standing in a temporary folder. The URL must already hold the absolute path by
  // now.
  std::filesystem::current_path(saved);
  EXPECT_EQ(u.path(), here + "/sub/a b.srt");
  // The folder is put in unencoded, so this expects a path in which no character needs an escape.
  EXPECT_EQ(u.absoluteString(), "file://" + here + "/sub/a%20b.srt");
}

TEST(UrlTest, Components) {
  struct Case {
    const char* text;
    std::string scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
  };
  const Case cases[] = {
      {"https://h/a/b.mp4?x=1#t", "https", "h", std::nullopt, "/a/b.mp4", "x=1", "t"},
      {"HTTPS://User@Example.COM:8443/p/", "https", "Example.COM", 8443, "/p", std::nullopt, std::nullopt},
      {"http://[::1]:8080/x", "http", "::1", 8080, "/x", std::nullopt, std::nullopt},
      {"http://h:99999/", "http", "h", std::nullopt, "/", std::nullopt, std::nullopt},
      {"http://h:/", "http", "h", std::nullopt, "/", std::nullopt, std::nullopt},
      {"http://h", "http", "h", std::nullopt, "", std::nullopt, std::nullopt},
      {"http://h?", "http", "h", std::nullopt, "", "", std::nullopt},
      {"http://my%20host/", "http", "my host", std::nullopt, "/", std::nullopt, std::nullopt},
      {"http://h/a%2Fb%20c", "http", "h", std::nullopt, "/a/b c", std::nullopt, std::nullopt},
      {"file:///a/b%20c.srt", "file", std::nullopt, std::nullopt, "/a/b c.srt", std::nullopt, std::nullopt},
      {"file://server/share/x", "file", "server", std::nullopt, "/share/x", std::nullopt, std::nullopt},
      {"file:///", "file", std::nullopt, std::nullopt, "/", std::nullopt, std::nullopt},
      {"strevio:toggle", "strevio", std::nullopt, std::nullopt, "toggle", std::nullopt, std::nullopt},
      {"strevio:///toggle/", "strevio", std::nullopt, std::nullopt, "/toggle", std::nullopt, std::nullopt},
      {"a/b.c?q#f", "", std::nullopt, std::nullopt, "a/b.c", "q", "f"},
      {"#", "", std::nullopt, std::nullopt, "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    Url u = url(c.text);
    EXPECT_EQ(u.scheme(), c.scheme) << c.text;
    EXPECT_EQ(u.host(), c.host) << c.text;
    EXPECT_EQ(u.port(), c.port) << c.text;
    EXPECT_EQ(u.path(), c.path) << c.text;
    EXPECT_EQ(u.query(), c.query) << c.text;
    EXPECT_EQ(u.fragment(), c.fragment) << c.text;
  }
  // The encoded path keeps both the escapes and the final slash that path() gives up, so an
  // escaped slash can still be told from a separator.
  EXPECT_EQ(url("http://h/a%2Fb%20c/").encodedPath(), "/a%2Fb%20c/");
  EXPECT_TRUE(url("FILE:///x").isFileURL());
  EXPECT_FALSE(url("https://h/x").isFileURL());
}

TEST(UrlTest, LastComponentAndExtension) {
  struct Case {
    const char* text;
    std::string last;
    std::string encodedLast;
    std::string extension;
    bool directory;
  };
  const Case cases[] = {
      {"file:///a/b/", "b", "b", "", true},
      {"file:///a/b.srt", "b.srt", "b.srt", "srt", false},
      {"file:///a/Holiday%20Trip.MOV", "Holiday Trip.MOV", "Holiday%20Trip.MOV", "MOV", false},
      {"file:///a/b.tar.gz", "b.tar.gz", "b.tar.gz", "gz", false},
      {"file:///a/clip.mkv.part/", "clip.mkv.part", "clip.mkv.part", "part", true},
      {"file:///a/.hidden", ".hidden", ".hidden", "", false},
      {"file:///a/name.", "name.", "name.", "", false},
      {"file:///a.d/name", "name", "name", "", false},
      {"file:///a/x.%C3%A9", "x.\xc3\xa9", "x.%C3%A9", "\xc3\xa9", false},
      {"http://h/a%2Fb.c", "a/b.c", "a%2Fb.c", "c", false},
      {"https://h/v.mp4?name=x.srt#y.ass", "v.mp4", "v.mp4", "mp4", false},
      {"file:///", "/", "/", "", true},
      {"http://h/", "/", "/", "", true},
      {"http://h", "", "", "", false},
      {"strevio:toggle", "toggle", "toggle", "", false},
      {"a.b", "a.b", "a.b", "b", false},
  };
  for (const Case& c : cases) {
    Url u = url(c.text);
    EXPECT_EQ(u.lastPathComponent(), c.last) << c.text;
    EXPECT_EQ(u.encodedLastPathComponent(), c.encodedLast) << c.text;
    EXPECT_EQ(u.pathExtension(), c.extension) << c.text;
    EXPECT_EQ(u.hasDirectoryPath(), c.directory) << c.text;
  }
}

TEST(UrlTest, QueryItems) {
  using Items = std::vector<UrlQueryItem>;
  struct Case {
    const char* text;
    Items expected;
  };
  // Only the first = splits an item, so "d=x=y" has the value "x=y". "b=" has an empty value and
  // "c" has none. A plus sign stays a plus and is not read as a space, and decoding happens once:
  // "%252F" becomes "%2F". An empty part between two & signs is an item with an empty name, but an
  // empty query has no items.
  const Case cases[] = {
      {"http://h/?a=1&b=&c&d=x=y&e=%20%2B+", {{"a", "1"}, {"b", ""}, {"c", std::nullopt}, {"d", "x=y"}, {"e", " ++"}}},
      {"http://h/?a&&b", {{"a", std::nullopt}, {"", std::nullopt}, {"b", std::nullopt}}},
      {"https://www.example.com/watch?v=dQw4w9WgXcQ#t=1", {{"v", "dQw4w9WgXcQ"}}},
      {"strevio://open?URL=%252Fa%20b&Title=%E2%9C%93", {{"URL", "%2Fa b"}, {"Title", "\xe2\x9c\x93"}}},
      {"http://h/?", {}},
      {"http://h/", {}},
      {"http://h/#?a=1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(url(c.text).queryItems(), c.expected) << c.text;
}

TEST(UrlTest, DeletingAndAppending) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  const Url file = url("file:///a/b.srt");
  // The edits touch only the path, so a query or fragment stays in place behind it. Deleting from
  // "a" leaves "./" and not an empty text, and that prefix matters on the next append: "c:d" alone
  // would be read as scheme "c". An appended component is plain text, so its percent sign becomes
  // %25, but its slashes still separate. An extension that is empty or contains a slash, or one
  // added to the root, changes nothing.
  const Case cases[] = {
      {file.deletingLastPathComponent().absoluteString(), "file:///a/"},
      {url("file:///a/b/").deletingLastPathComponent().absoluteString(), "file:///a/"},
      {url("file:///a").deletingLastPathComponent().absoluteString(), "file:///"},
      {url("file:///").deletingLastPathComponent().absoluteString(), "file:///"},
      {url("http://h").deletingLastPathComponent().absoluteString(), "http://h"},
      {url("http://h/a/b?q=1#f").deletingLastPathComponent().absoluteString(), "http://h/a/?q=1#f"},
      {url("a").deletingLastPathComponent().absoluteString(), "./"},
      {url("a/b").deletingLastPathComponent().absoluteString(), "a/"},

      {file.deletingPathExtension().absoluteString(), "file:///a/b"},
      {url("file:///a/b.tar.gz").deletingPathExtension().absoluteString(), "file:///a/b.tar"},
      {url("file:///a/b.srt/").deletingPathExtension().absoluteString(), "file:///a/b/"},
      {url("file:///a/.hidden").deletingPathExtension().absoluteString(), "file:///a/.hidden"},
      {url("file:///a.d/b").deletingPathExtension().absoluteString(), "file:///a.d/b"},
      {url("http://h/x.mp4?y=1.2").deletingPathExtension().absoluteString(), "http://h/x?y=1.2"},
      {url("file:///").deletingPathExtension().absoluteString(), "file:///"},

      {url("file:///a").appendingPathComponent("b c.srt").absoluteString(), "file:///a/b%20c.srt"},
      {url("file:///a/").appendingPathComponent("b").absoluteString(), "file:///a/b"},
      {url("file:///a").appendingPathComponent("100%.mp4").absoluteString(), "file:///a/100%25.mp4"},
      {url("file:///a").appendingPathComponent("/b").absoluteString(), "file:///a/b"},
      {url("file:///a").appendingPathComponent("sub/").absoluteString(), "file:///a/sub/"},
      {url("file:///a").appendingPathComponent("#?").absoluteString(), "file:///a/%23%3F"},
      {url("file:///a").appendingPathComponent("").absoluteString(), "file:///a"},
      {url("file:///a").appendingPathComponent("/").absoluteString(), "file:///a"},
      {url("file:///").appendingPathComponent("x").absoluteString(), "file:///x"},
      {url("http://h").appendingPathComponent("x").absoluteString(), "http://h/x"},
      {url("http://h/a?q#f").appendingPathComponent("b").absoluteString(), "http://h/a/b?q#f"},
      {url("a").deletingLastPathComponent().appendingPathComponent("c:d").absoluteString(), "./c:d"},

      {url("file:///a/b").appendingPathExtension("srt").absoluteString(), "file:///a/b.srt"},
      {url("file:///a/b/").appendingPathExtension("srt").absoluteString(), "file:///a/b.srt/"},
      {url("file:///a/b").appendingPathExtension("a b").absoluteString(), "file:///a/b.a%20b"},
      {url("http://h/a?q").appendingPathExtension("mp4").absoluteString(), "http://h/a.mp4?q"},
      {url("file:///").appendingPathExtension("srt").absoluteString(), "file:///"},
      {url("file:///a/b").appendingPathExtension("").absoluteString(), "file:///a/b"},
      {url("file:///a/b").appendingPathExtension("x/y").absoluteString(), "file:///a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(UrlTest, PlaylistEntryUnderAFileBase) {
  // The entry is appended as written: its escapes stay escapes, its ".." steps are resolved.
  Url base = Url::fileURL("/media/lists/radio.m3u");
  Url entry = base.deletingLastPathComponent().appendingPathComponent("../music/x%20y.mp3").standardized();
  EXPECT_EQ(entry.absoluteString(), "file:///media/music/x%2520y.mp3");
  // Decoding undoes one level only: "%2520" becomes "%20", which is how the entry spelled it.
  EXPECT_EQ(entry.path(), "/media/music/x%20y.mp3");
}

TEST(UrlTest, Standardized) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Doubled slashes are merged for file URLs only, and before ".." is resolved: "/a//../b" becomes
  // "/a/../b" and then "/b", where an empty segment would otherwise have absorbed the step.
  // Escaped dots count as dots. Extra ".." steps vanish at the root of an absolute path but stay
  // in a relative one, so "a/../../b" gives "../b". The "./" in "./a:b" has to stay, or "a" would
  // become a scheme.
  const Case cases[] = {
      {"file:///a/b/../c.srt", "file:///a/c.srt"},
      {"file:///a/./b/", "file:///a/b/"},
      {"file:///a/b/..", "file:///a/"},
      {"file:///a/b/.", "file:///a/b/"},
      {"file:///../x", "file:///x"},
      {"file:///a//b", "file:///a/b"},
      {"file:///a//../b", "file:///b"},
      {"file:///a/%2E%2E/b", "file:///b"},
      {"file:///a/%2e/b", "file:///a/b"},
      {"file:///a/..b/c.", "file:///a/..b/c."},
      {"http://h/a/./b/../c?x=/../#/..", "http://h/a/c?x=/../#/.."},
      {"http://h//a", "http://h//a"},
      {"http://h/..", "http://h/"},
      {"http://h", "http://h"},
      {"mailto:x@y", "mailto:x@y"},
      {"../a/./b", "../a/b"},
      {"a/../../b", "../b"},
      {"./a:b", "./a:b"},
      {"a/..", "./"},
      {"/a/../..", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(url(c.text).standardized().absoluteString(), c.expected) << c.text;
  // The media key of a file: the standardized path, decoded.
  EXPECT_EQ(Url::fileURL("/media/show/../film 1.mkv").standardized().path(), "/media/film 1.mkv");
}

TEST(UrlTest, PercentEncoding) {
  EXPECT_EQ(Url::percentEncode("a b/c?d&e=\xc3\xa9%", Url::kQueryAllowedCharacters), "a%20b/c?d&e=%C3%A9%25");
  EXPECT_EQ(Url::percentEncode("a/b#", Url::kPathAllowedCharacters), "a/b%23");
  // With an empty set of allowed characters even a zero byte is encoded, and the explicit length
  // is what gets that byte into the call.
  EXPECT_EQ(Url::percentEncode(std::string_view("\0", 1), ""), "%00");
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  };
  // The result is raw bytes that need not be valid UTF-8, as "%e9%C3" shows. One malformed escape
  // anywhere refuses the whole text instead of passing the rest through.
  const Case cases[] = {
      {"a%20b", "a b"},    {"%e9%C3", "\xe9\xc3"}, {"%252F", "%2F"},      {"plain+", "plain+"},   {"", ""},
      {"%", std::nullopt}, {"%2", std::nullopt},   {"%zz", std::nullopt}, {"a%2g", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Url::percentDecode(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(UrlTest, LeadingSchemeAndWebAddresses) {
  struct Row {
    std::string_view text;
    std::size_t schemeLength;
    bool web;
  };
  // The length includes the colon, so "http:" counts 5, and 0 means that no scheme was found. The
  // text after the colon is not examined. A prefix match would be wrong for web addresses: "httpx"
  // starts with "http" but is another scheme.
  const Row rows[] = {
      {"http://h/a", 5, true}, {"HTTPS://h", 6, true},  {"file:///a", 5, false}, {"ftp://h", 4, false},
      {"httpx://h", 6, false}, {"h+t.t-p:x", 8, false}, {"1http://h", 0, false}, {"/a:b", 0, false},
      {"http", 0, false},      {"", 0, false},          {"ht tp://h", 0, false}, {":x", 0, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Url::leadingSchemeLength(row.text), row.schemeLength) << row.text;
    if (auto url = Url::parse(row.text)) {
      EXPECT_EQ(url->isWebURL(), row.web) << row.text;
    }
  }
}

}  // namespace
}  // namespace platform
