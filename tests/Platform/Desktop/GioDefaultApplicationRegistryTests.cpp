#include "Platform/Desktop/GioDefaultApplicationRegistry.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "tests/Support/TestSupport.h"

namespace platform {
namespace {

using strevio::test::ScopedHome;

void makeExecutable(const std::string& path) {
  FileIO::createDirectories(FilePaths::deletingLastComponent(path));
  FileIO::writeFileAtomically(path, "#!/bin/sh\n", 0755);
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// GLib reads the XDG folders once per process, so every test here shares one home made before the
// first GIO call.
class GioDefaultApplicationRegistryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { home_ = new ScopedHome(); }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  static std::string applicationsFolder() { return FilePaths::appending(FilePaths::dataHome(), "applications"); }

  static ScopedHome* home_;
};
ScopedHome* GioDefaultApplicationRegistryTest::home_ = nullptr;

TEST_F(GioDefaultApplicationRegistryTest, TypeIdentifiersMapToTheMIMETypesOfTheirExtensions) {
  EXPECT_TRUE(contains(GioDefaultApplicationRegistry::mimeTypes("org.matroska.mkv"), "video/x-matroska"));
  EXPECT_TRUE(contains(GioDefaultApplicationRegistry::mimeTypes("public.mpeg-4"), "video/mp4"));
  const auto mpeg = GioDefaultApplicationRegistry::mimeTypes("public.mpeg");
  EXPECT_EQ(std::count(mpeg.begin(), mpeg.end(), "video/mpeg"), 1) << "three extensions, one MIME type";
  EXPECT_TRUE(GioDefaultApplicationRegistry::mimeTypes(UTType::fromFilenameExtension("zzqq")->identifier()).empty());
  EXPECT_TRUE(GioDefaultApplicationRegistry::mimeTypes("public.movie").empty());
  // A dynamic type made for an extension that holds a slash names no file type.
  EXPECT_TRUE(GioDefaultApplicationRegistry::mimeTypes(UTType::fromFilenameExtension("x/mkv")->identifier()).empty());
}

// Extensions the database guesses two ways from a name alone, or not at all, have their file types.
TEST_F(GioDefaultApplicationRegistryTest, ThePlayersUncertainAndUnknownExtensionsHaveFixedTypes) {
  const struct {
    const char* extension;
    std::vector<std::string> mimeTypes;
  } rows[] = {
      {"ogg", {"audio/ogg"}},   {"oga", {"audio/ogg"}},   {"opus", {"audio/opus", "audio/x-opus+ogg"}},
      {"ts", {"video/mp2t"}},   {"m2v", {"video/mpeg"}},  {"alac", {"audio/mp4"}},
      {"caf", {"audio/x-caf"}}, {"eac3", {"audio/eac3"}},
  };
  for (const auto& row : rows) {
    const auto type = UTType::fromFilenameExtension(row.extension);
    ASSERT_TRUE(type && type->isDeclared()) << row.extension;
    const auto mimes = GioDefaultApplicationRegistry::mimeTypes(type->identifier());
    for (const auto& mime : row.mimeTypes) EXPECT_TRUE(contains(mimes, mime)) << row.extension << " " << mime;
    EXPECT_FALSE(contains(mimes, "text/vnd.trolltech.linguist")) << row.extension;
  }
}

TEST_F(GioDefaultApplicationRegistryTest, IdentifiersThatCanNameAnEntryFile) {
  for (const char* good : {"com.veyra.strevio", "vlc", "org.gnome.Totem", "a_b-c"}) {
    EXPECT_TRUE(DesktopEntry::isUsableIdentifier(good)) << good;
  }
  for (const char* bad : {"", ".hidden", "-x", "../evil", "a/b", "a b", "a\nb", "ü"}) {
    EXPECT_FALSE(DesktopEntry::isUsableIdentifier(bad)) << bad;
  }
}

// The entry's Exec line must give back the executable path as one argument whatever it holds: the
// desktop would otherwise run something else, or pass the path on in pieces.
TEST_F(GioDefaultApplicationRegistryTest, EntryExecRunsTheExactExecutablePath) {
  const std::string names[] = {
      "/Applications/Strevio.app/Contents/MacOS/Strevio",
      "/a user/My \"Apps\"/$HOME `id` \\x/Strevio.app/Contents/MacOS/Strevio",
      "/ünïcode/Strevio",
  };
  int index = 0;
  for (const std::string& name : names) {
    // The desktop refuses an entry whose program does not exist.
    const std::string path = home_->root().path() + name;
    makeExecutable(path);
    auto text = DesktopEntry::text("Strevio", path, true);
    ASSERT_TRUE(text) << path;
    const std::string file = FilePaths::appending(home_->root().path(), "entry" + std::to_string(index++) + ".desktop");
    FileIO::writeFileAtomically(file, *text);
    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(g_desktop_app_info_new_from_filename(file.c_str()),
                                                                     &g_object_unref);
    ASSERT_TRUE(info) << *text;
    gchar* exec = g_desktop_app_info_get_string(info.get(), "Exec");
    ASSERT_TRUE(exec);
    gint argc = 0;
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr)) << exec;
    ASSERT_EQ(argc, 2) << exec;
    EXPECT_EQ(std::string(argv[0]), path) << exec;
    EXPECT_STREQ(argv[1], "%F");
    g_strfreev(argv);
    g_free(exec);
  }
  EXPECT_FALSE(DesktopEntry::text("Strevio", "/tmp/a\nExec=/bin/evil", true));
  // A "%" would have to be written "%%", which the desktop does not undo before it looks for the program.
  EXPECT_FALSE(DesktopEntry::text("Strevio", "/tmp/100%/Strevio", true));
  EXPECT_FALSE(DesktopEntry::text("Strev\rio", "/tmp/a", true));
  EXPECT_FALSE(DesktopEntry::text("Strevio", std::string("/tmp/\xff"), true));
}

TEST_F(GioDefaultApplicationRegistryTest, RegisteringWritesAnEntryThatBecomesTheDefault) {
  GioDefaultApplicationRegistry desktop;
  const std::string bundle = FilePaths::appending(home_->root().path(), "Applications/Strevio.app");
  makeExecutable(FilePaths::appending(bundle, "Contents/MacOS/Strevio"));
  const auto mkv = *UTType::fromIdentifier("org.matroska.mkv");
  EXPECT_FALSE(desktop.applicationForContentType(mkv));
  EXPECT_FALSE(desktop.defaultRoleHandler(mkv.identifier()));

  desktop.registerApplication(bundle, "com.veyra.strevio");
  const std::string entry = FilePaths::appending(applicationsFolder(), "com.veyra.strevio.desktop");
  const std::string text = FileIO::readFile(entry);
  // Unquoted, as it needs no quotes: the desktop's own tools find the program then.
  EXPECT_NE(text.find("Exec=" + bundle + "/Contents/MacOS/Strevio %F\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=Strevio\n"), std::string::npos) << text;
  EXPECT_EQ(desktop.bundleIdentifierOfApplication(bundle), "com.veyra.strevio");
  EXPECT_EQ(desktop.bundleIdentifierOfApplication(entry), "com.veyra.strevio");
  EXPECT_FALSE(desktop.bundleIdentifierOfApplication("/nowhere/x.desktop"));

  // An identifier that could leave the applications folder is not registered.
  desktop.registerApplication(bundle, "../evil");
  EXPECT_FALSE(desktop.fileExists(FilePaths::appending(FilePaths::dataHome(), "evil.desktop")));

  desktop.setDefaultRoleHandler(mkv.identifier(), "com.veyra.strevio");
  EXPECT_EQ(desktop.defaultRoleHandler(mkv.identifier()), "com.veyra.strevio");
  EXPECT_EQ(desktop.applicationForContentType(mkv), entry);

  const auto mp4 = *UTType::fromIdentifier("public.mpeg-4");
  std::optional<std::optional<std::string>> answer;
  desktop.setDefaultApplication(bundle, mp4, [&](std::optional<std::string> error) { answer = std::move(error); });
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
  EXPECT_EQ(desktop.applicationForContentType(mp4), entry);
  if (strevio::test::haveProgram("xdg-mime")) {
    const auto query = strevio::test::runProgram("/bin/sh", {"-c", "exec xdg-mime query default video/mp4"});
    EXPECT_EQ(query.out, "com.veyra.strevio.desktop\n") << query.err;
  }

  // An application that was never registered cannot be made a default.
  answer.reset();
  desktop.setDefaultApplication("/opt/Other.app", mp4, [&](std::optional<std::string> error) { answer = error; });
  ASSERT_TRUE(answer && *answer);
  EXPECT_NE((*answer)->find("/opt/Other.app"), std::string::npos);
}

}  // namespace
}  // namespace platform
