// The installed tool, as `cmake --install <build> --prefix <prefix>` lays it out: the executable in
// <prefix>/bin, Info.plist and the resources in <prefix>/share/strevio, the manual page in
// <prefix>/share/man/man1, and the tool finding them from its own executable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/Bundle/PropertyList.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio {
namespace {

namespace fs = std::filesystem;
using test::ProcessOutput;
using test::RunOptions;
using test::TemporaryDirectory;

// Closes the version line, including its line break, in both tests that compare it.
constexpr const char* kVersionSuffix = " (Veyra Headless Media & Subtitle CLI)\n";

// Installs the build into a temporary prefix anew for each test, so a test may overwrite installed
// files without affecting the next one. The helpers derive every path from that one temporary
// folder.
class InstallationTest : public ::testing::Test {
 protected:
  // Runs the real install step of the build folder. The assertion keeps the test body from running
  // on a half-made prefix.
  void SetUp() override {
    const ProcessOutput installed =
        test::runProgram(test::cmakeCommand(), {"--install", test::buildDirectory(), "--prefix", prefix()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }

  std::string prefix() const { return root_.file("prefix"); }
  std::string tool() const { return prefix() + "/bin/strevio"; }
  std::string share() const { return prefix() + "/share/strevio"; }

  // Runs the installed tool with HOME and the XDG folders in a folder of its own.
  ProcessOutput run(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {},
                    const std::string& program = "") const {
    const std::string home = root_.file("home");
    // Both folders are made before the tool starts, and the calls do nothing if an earlier run in
    // the same test made them.
    fs::create_directories(home + "/data");
    fs::create_directories(home + "/config");
    RunOptions options;
    // Defaults that fix the language and keep the tool away from the user's own data and settings.
    options.environment = {{"HOME", home}, {"XDG_DATA_HOME", home + "/data"}, {"XDG_CONFIG_HOME", home + "/config"},
                           {"LANGUAGE", "en"}, {"LC_ALL", "C"}};
    // Applied after the defaults, so a caller's value wins. The German run below relies on this to
    // replace LANGUAGE and LC_ALL.
    for (auto& [name, value] : environment) options.environment[name] = value;
    return test::runProgram(program.empty() ? tool() : program, arguments, options);
  }

  TemporaryDirectory root_;
};

TEST_F(InstallationTest, LaysOutTheToolInfoPlistResourcesAndManualPage) {
  struct stat info {};
  ASSERT_EQ(::stat(tool().c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode) && (info.st_mode & S_IXOTH)) << "the tool is executable by everyone";
  EXPECT_TRUE(fs::is_directory(share() + "/Localizations"));
  EXPECT_TRUE(fs::is_directory(share() + "/TarnKit_TarnKit.bundle"));
  EXPECT_TRUE(fs::is_regular_file(prefix() + "/share/man/man1/strevio.1"));
  // The list belongs in share/strevio. One directly in the prefix would land in a place such as
  // /usr/local, which other software shares.
  EXPECT_FALSE(fs::exists(prefix() + "/Info.plist"));

  const auto plist = platform::PropertyList::readFile(share() + "/Info.plist");
  ASSERT_TRUE(plist);
  const auto* dictionary = plist->get<platform::PlistDictionary>();
  ASSERT_TRUE(dictionary);
  // Returns a marker for an absent key or a value that is not a string, so the comparison fails
  // with a readable message.
  const auto text = [&](const char* key) -> std::string {
    auto found = dictionary->find(key);
    if (found == dictionary->end() || !found->second.get<std::string>()) return "<missing>";
    return *found->second.get<std::string>();
  };
  EXPECT_EQ(text("CFBundleIdentifier"), "com.veyra.strevio");
  EXPECT_EQ(text("CFBundleExecutable"), "strevio");
  // The tool reports what the installed list says.
  const ProcessOutput version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Built from the installed list: a short version of 1.2.3 and a bundle version of 45 would have
  // to be printed as "strevio v1.2.3 (45)" and the suffix.
  EXPECT_EQ(version.out,
            "strevio v" + text("CFBundleShortVersionString") + " (" + text("CFBundleVersion") + ")" + kVersionSuffix);
}

TEST_F(InstallationTest, PrintsTheVersionFromTheInstalledInfoPlist) {
  // Another version in the installed list shows that the tool reads it, not its built-in fallback,
  // also when started by name from PATH through a symbolic link.
  const platform::PlistDictionary info{{"CFBundleShortVersionString", "9.8.7"}, {"CFBundleVersion", "654"}};
  // Replaces the list that the install step wrote; the executable stays the same.
  root_.write("prefix/share/strevio/Info.plist", platform::PropertyList::serialize(platform::PlistValue(info)));
  // A file of that name in the prefix (/usr/local/Info.plist) belongs to no one in particular.
  const platform::PlistDictionary decoy{{"CFBundleShortVersionString", "5.5.5"}, {"CFBundleVersion", "1"}};
  root_.write("prefix/Info.plist", platform::PropertyList::serialize(platform::PlistValue(decoy)));
  fs::create_directories(root_.file("path"));
  // The link lies outside the prefix, and no share/strevio exists next to its folder. The tool
  // finds the list only if it follows the link to the real executable.
  fs::create_symlink(tool(), root_.file("path/strevio"));

  const std::string expected = std::string("strevio v9.8.7 (654)") + kVersionSuffix;
  EXPECT_EQ(run({"--version"}).out, expected);
  RunOptions byName;
  // Starts the tool under its bare name, as a shell does for a command found in PATH, so argv[0]
  // holds no folder to search from.
  byName.argv0 = "strevio";
  byName.environment = {{"PATH", root_.file("path") + ":/usr/bin:/bin"}};
  const ProcessOutput onPath = test::runProgram(root_.file("path/strevio"), {"--version"}, byName);
  EXPECT_EQ(onPath.exitCode, 0);
  EXPECT_EQ(onPath.out, expected);
  const ProcessOutput json = run({"--version", "--json"});
  EXPECT_NE(json.out.find(R"("build":"654")"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find(R"("version":"9.8.7")"), std::string::npos) << json.out;
}

TEST_F(InstallationTest, ProbesAFile) {
  STREVIO_SAMPLE_OR_SKIP(media, test::SampleMedia::videoWithAudioMP4);
  const ProcessOutput probed = run({"probe", media});
  EXPECT_EQ(probed.exitCode, 0) << probed.err;
  // Only the start of the output is compared, the file name and the picture size; what follows may
  // change freely.
  EXPECT_EQ(probed.out.rfind(test::sampleFileName(test::SampleMedia::videoWithAudioMP4) + ": 320\u00d7240", 0), 0u)
      << probed.out;
}

TEST_F(InstallationTest, FindsItsLanguagePacks) {
  // A download that has not written a byte yet: the doctor's finding is a translated text.
  const std::string media = root_.write("movie.mkv", "");
  const std::map<std::string, std::string> german = {{"LANGUAGE", "de"}, {"LC_ALL", "de_DE.UTF-8"}};
  const std::string english = "Download hasn't written media bytes yet (0 B)";
  const std::string translated = "Noch keine Mediendaten geschrieben (0 B)";

  // The German run still prints English here, because no translation for this sentence is in place
  // yet. This shows that the later change comes from the file written next.
  ProcessOutput doctor = run({"doctor", media}, german);
  EXPECT_NE(doctor.out.find(english), std::string::npos) << doctor.out;

  // The key is the English sentence itself. The file goes into the installed resources, and the
  // next start of the tool has to pick it up.
  root_.write("prefix/share/strevio/Localizations/de.json", "{\"" + english + "\": \"" + translated + "\"}");
  doctor = run({"doctor", media}, german);
  // An empty download is a warning, so the exit code stays 0.
  EXPECT_EQ(doctor.exitCode, 0) << doctor.err;
  EXPECT_NE(doctor.out.find("[WARNING] Target Media / Subtitle File: " + translated), std::string::npos)
      << doctor.out;
  // Other languages still fall back to English.
  EXPECT_NE(run({"doctor", media}).out.find(english), std::string::npos);
}

// Compares the installed page with the tool's own usage text, so a new command or option without
// an entry in the page fails here.
TEST_F(InstallationTest, TheManualPageRendersAndNamesEveryCommandAndOption) {
  if (!test::haveProgram("man")) GTEST_SKIP() << "man is not installed (scripts/install-deps.sh installs man-db)";
  RunOptions options;
  // Sends the page through cat instead of an interactive pager. The very wide lines keep words
  // from being split at a line end, and the empty MAN_KEEP_FORMATTING leaves the output as plain
  // text that can be searched.
  options.environment = {{"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MANWIDTH", "1000"}, {"MAN_KEEP_FORMATTING", ""}};
  const ProcessOutput page =
      test::runProgram(*test::findProgram("man"), {"-l", prefix() + "/share/man/man1/strevio.1"}, options);
  ASSERT_EQ(page.exitCode, 0) << page.err;
  EXPECT_EQ(page.err, "");
  for (const char* heading : {"STREVIO(1)", "SYNOPSIS", "COMMANDS", "OPTIONS", "OUTPUT", "EXIT STATUS", "FILES",
                              "ENVIRONMENT"}) {
    EXPECT_NE(page.out.find(heading), std::string::npos) << heading;
  }
  // Every command word and option of the usage text, and every alias.
  const std::string usage = run({"--help"}).out;
  // Words added by hand. The option with a single dash, for instance, would not be found by the
  // search for "--" below.
  std::vector<std::string> words = {"info", "sub-convert", "iptv", "diagnose", "preflight", "-o"};
  for (std::size_t at = usage.find("  strevio "); at != std::string::npos; at = usage.find("  strevio ", at + 1)) {
    const std::size_t start = at + 10;
    words.push_back(usage.substr(start, usage.find(' ', start) - start));
  }
  // An option ends at a blank, a closing bracket or a line end, so "[--json]" gives "--json". The
  // search goes on behind the two dashes just found.
  for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    words.push_back(usage.substr(at, usage.find_first_of(" ]\n", at) - at));
  }
  // Six words are there from the start, so at least nine must have come from the usage text.
  // Without this, a changed layout of that text could leave the loops with nothing to check.
  ASSERT_GE(words.size(), 15u) << usage;
  for (const std::string& word : words) EXPECT_NE(page.out.find(word), std::string::npos) << word;
  for (const char* file : {"library.json", "Localizations", "Info.plist", "Veyra/Strevio/logs",
                           "com.veyra.strevio.plist", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME", "PATH", "LANG"}) {
    EXPECT_NE(page.out.find(file), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace strevio
