// The feedback service: the site address, the application slug and system text, the web page, the
// checks before sending, the multipart form byte for byte and read back by Python's email package,
// and submissions to a scripted feedback site on 127.0.0.1.
#include "TarnKit/Cloud/TarnFeedbackService.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Net/CurlHttpTransport.h"
#include "Platform/Net/HttpTransportError.h"
#include "TarnKit/Cloud/TarnFeedbackError.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "TarnKit/Utilities/TarnChecksum.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using strevio::test::FakeHttpAnswer;
using strevio::test::FakeHttpServer;
using Kind = TarnFeedbackError::Kind;
using Service = TarnFeedbackService;

// Sets or unsets environment variables for the life of the object.
class ScopedEnvironment {
 public:
  // Puts each touched variable back: one that had a value is set again, and one that was absent is
  // unset. Being a destructor, it also runs when a failed ASSERT leaves the test early.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  // Saves the old value only on the first call for a name. Later calls, such as one per table row,
  // must not replace it, or the destructor would restore a test value.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      // The text is copied at once, because the pointer from getenv may stop being valid after the
      // next setenv or unsetenv.
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

 private:
  // An empty optional means the variable did not exist, which differs from a variable set to an
  // empty text.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Records every request and answers each with the same response, or fails it.
class RecordingTransport final : public platform::HttpTransport {
 public:
  // The request is stored before a failure is thrown, so a test can count attempts whether or not
  // they succeeded.
  platform::HttpResponse send(const platform::HttpRequest& request) override {
    requests.push_back(request);
    if (failure) throw platform::HttpTransportError(platform::HttpTransportError::Kind::cannotConnect, *failure);
    return response;
  }
  std::vector<platform::HttpRequest> requests;
  // By default a success with an empty JSON object, so a submission yields the fallback receipt
  // unless a test changes this.
  platform::HttpResponse response{200, {}, "{}"};
  // While set, each send throws with this text; resetting it makes response count again.
  std::optional<std::string> failure;
};

// Built from uname at run time, since release and machine differ between computers. A row can then
// compare the whole system text without a fixed value.
std::string expectedOSDescription() {
  struct utsname names {};
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be used
  // in a function that returns one.
  EXPECT_EQ(::uname(&names), 0);
  return std::string("Linux ") + names.release + " (" + names.machine + ")";
}

// The identifier is left to the default constructor, as these tests check only the name, the type
// and the bytes.
TarnFeedbackScreenshot shot(std::string filename, std::string mimeType, std::string data) {
  return TarnFeedbackScreenshot(platform::Uuid(), std::move(filename), std::move(mimeType), std::move(data));
}

// Every byte value, twice, so that CR, LF, NUL and "-" all occur inside a picture.
std::string allBytes() {
  // The second round also puts byte 255 directly before byte 0. The result is 512 bytes long, the
  // size expected where the form is read back.
  std::string out;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) out.push_back(static_cast<char>(b));
  return out;
}

// The parser's complaints and a JSON array with one object per part. Besides names and headers, a
// part carries its size and SHA-256, so binary content can be compared without putting raw bytes
// into JSON.
struct ParsedForm {
  std::vector<std::string> defects;
  nlohmann::json parts;
};

// The body as Python's email package reads it.
ParsedForm parseWithPython(const std::string& body, const std::string& contentType) {
  // The body goes through a file because it may hold NUL and other bytes that can't be passed as a
  // command-line argument. The folder object has to live until the script has finished reading.
  strevio::test::TemporaryDirectory folder;
  const std::string path = folder.write("body.bin", body);
  const auto python = strevio::test::findProgram("python3");
  if (!python) {
    // The empty form returned here has no parts, so the callers' ASSERT on the number of parts
    // stops them before they index into it.
    ADD_FAILURE() << "python3 is needed to read the form back";
    return {};
  }
  const auto result = strevio::test::runProgram(
      *python, {strevio::test::sourceDirectory() + "/tests/TarnKit/Cloud/multipart_form_parts.py", path, contentType});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // With exceptions switched off, unreadable output gives a discarded value instead of a throw.
  // The is_object checks below then report the raw output and return an empty form.
  const auto json = nlohmann::json::parse(result.out, nullptr, false);
  EXPECT_TRUE(json.is_object()) << result.out;
  ParsedForm form;
  if (!json.is_object()) return form;
  for (const auto& defect : json["defects"]) form.defects.push_back(defect.get<std::string>());
  form.parts = json["parts"];
  return form;
}

// Writes the bytes to a temporary file first, because the checksum function is given a path and
// not a buffer.
std::string sha256Of(const std::string& bytes) {
  strevio::test::TemporaryDirectory folder;
  return TarnChecksum::sha256(folder.write("bytes.bin", bytes));
}

// Combines the localized-text setup with a controlled environment, so that the address and the
// language in a test come from the test itself.
class TarnFeedbackServiceTests : public strevio::test::LocalizedTextTest {
 protected:
  void SetUp() override {
    LocalizedTextTest::SetUp();
    // Unsets the variable so that a value in the developer's shell can't decide which site a test
    // resolves. It runs after the base SetUp, and environment_ restores the old value later.
    environment_.set("VEYRA_FEEDBACK_BASE_URL", std::nullopt);
  }

  // A valid report with the given screenshots, to the given base.
  TarnFeedbackReceipt submitValid(const std::vector<TarnFeedbackScreenshot>& screenshots,
                                  const std::optional<std::string>& base,
                                  const std::shared_ptr<platform::HttpTransport>& session,
                                  TarnLanguage language = TarnLanguage::en) {
    // The e-mail address and the message pass every check, so an error from here comes from the
    // given base, screenshots or transport. All text fields are filled in, which makes eleven text
    // parts in the form.
    return Service::submit("Strevio", {"2.1.0", "210"}, TarnFeedbackKind::bug, "ada@example.org", "Ada",
                           "Crash on open", "It crashes when I open a file.", screenshots, language, base, session);
  }

  // Belongs to the fixture, which GoogleTest creates anew for each test, so changes to the
  // environment don't carry over to the next one.
  ScopedEnvironment environment_;
};

TEST_F(TarnFeedbackServiceTests, ConstantsOfTheService) {
  EXPECT_EQ(Service::baseURLDefaultsKey, "com.veyra.feedbackBaseURL");
  EXPECT_EQ(Service::maxScreenshots, 5u);
  // 5 × 1024 × 1024 bytes, the figure behind the "5 MB" in the error text.
  EXPECT_EQ(Service::maxScreenshotBytes, 5'242'880u);
  const auto site = platform::Url::parse(Service::defaultBaseURL());
  ASSERT_TRUE(site.has_value());
  EXPECT_EQ(site->scheme(), "https");
  // The base must have no path and no final slash, because paths such as "/api/v1/feedback" are
  // appended to it and begin with their own slash.
  EXPECT_TRUE(site->path().empty());
  EXPECT_NE(Service::defaultBaseURL().back(), '/');
}

// The first source that is not blank wins, in the order override, environment, defaults, built-in.
// The first row fills three sources at once to show that the override beats the rest.
TEST_F(TarnFeedbackServiceTests, BaseAddressFromOverrideEnvironmentDefaultsOrBuiltIn) {
  const std::string builtIn = Service::defaultBaseURL();
  const struct {
    std::optional<std::string> override;
    std::optional<std::string> environment;
    std::optional<std::string> defaults;
    std::string expected;
  } rows[] = {
      {"  https://override.test//  \n", "https://env.test", "https://defaults.test", "https://override.test"},
      {"", "https://env.test/", "https://defaults.test", "https://env.test"},
      {" \t\n", "\thttps://env.test\n", std::nullopt, "https://env.test"},
      {std::nullopt, " ", " https://defaults.test/ ", "https://defaults.test"},
      {std::nullopt, std::nullopt, "https://defaults.test///", "https://defaults.test"},
      {" ", " ", " ", builtIn},
      {std::nullopt, std::nullopt, std::nullopt, builtIn},
      {"/", std::nullopt, std::nullopt, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    // Called for every row, also with an empty optional, so that a row never sees the variable
    // left by the row before.
    environment_.set("VEYRA_FEEDBACK_BASE_URL", row.environment);
    // The defaults outlive a row too, so a row without a value has to remove the key.
    if (row.defaults) defaults_->set(Service::baseURLDefaultsKey, *row.defaults);
    else defaults_->remove(Service::baseURLDefaultsKey);
    EXPECT_EQ(Service::resolvedBaseURL(row.override), row.expected);
  }
}

TEST_F(TarnFeedbackServiceTests, SlugKeepsLettersMarksAndNumbersLowerCased) {
  // Dropped characters leave no separator behind: "Re:Play — Pro!" becomes "replaypro", not a
  // hyphenated form. A name made of symbols alone gives an empty slug, which the web address and
  // the form then leave out.
  const struct {
    const char* name;
    const char* slug;
  } rows[] = {
      {"Strevio", "strevio"},
      {"Veyra Notes 2", "veyranotes2"},
      {"Çağrı Müzik", "çağrımüzik"},
      {"ISTANBUL", "istanbul"},  // root-locale lowering: no dotless i
      {"Re:Play — Pro!", "replaypro"},
      {"Cafe\u0301", "cafe\u0301"},  // a combining mark is kept
      {"\u0661\u0662 \u2167", "\u0661\u0662\u2177"},  // Arabic-Indic digits, a Roman numeral lowered
      {"★ ☆ + - _ .", ""},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(Service::normalizedAppSlug(row.name), row.slug) << row.name;
}

TEST_F(TarnFeedbackServiceTests, SystemDescription) {
  EXPECT_EQ(Service::osDescription("macOS", Service::dottedVersion(14, 5, 0), "Apple Silicon"),
            "macOS 14.5.0 (Apple Silicon)");
  // Zero components are still written, so the text has three numbers even for a version like 15.
  EXPECT_EQ(Service::dottedVersion(15, 0, 0), "15.0.0");
  EXPECT_EQ(Service::currentOSDescription(), expectedOSDescription());
}

TEST_F(TarnFeedbackServiceTests, WebPageForTurkishAndOtherLanguages) {
  // Encoded once here because the system text contains blanks, which can't stand unencoded in a
  // query.
  const std::string os = platform::Url::percentEncode(expectedOSDescription(), "!$'()*+,;:@/?");
  const std::string base = "https://feedback.test";
  // Only Turkish has a translated page path; the others use the language code followed by
  // "/feedback". An empty slug or version drops its whole item instead of sending an empty one. In
  // the last row the blank, "&", "=" and "#" of the version are encoded, since they would
  // otherwise split or end the query, while "+" stays.
  const struct {
    TarnLanguage language;
    TarnFeedbackKind kind;
    std::string app;
    std::string version;
    std::string expected;
  } rows[] = {
      {TarnLanguage::tr, TarnFeedbackKind::bug, "Strevio", "2.1.0",
       base + "/tr/geri-bildirim?type=bug&source=desktop_app&os=" + os + "&app=strevio&version=2.1.0"},
      {TarnLanguage::en, TarnFeedbackKind::newApp, "Strevio", "2.1.0",
       base + "/en/feedback?type=new_app&source=desktop_app&os=" + os + "&app=strevio&version=2.1.0"},
      {TarnLanguage::zhHans, TarnFeedbackKind::feature, "Veyra Notes", "1.0.0",
       base + "/zh-Hans/feedback?type=feature&source=desktop_app&os=" + os + "&app=veyranotes&version=1.0.0"},
      {TarnLanguage::ptBR, TarnFeedbackKind::general, "Çay", "",
       base + "/pt-BR/feedback?type=general&source=desktop_app&os=" + os + "&app=%C3%A7ay"},
      {TarnLanguage::de, TarnFeedbackKind::general, "★★", "3.0 beta&x=1+2#",
       base + "/de/feedback?type=general&source=desktop_app&os=" + os + "&version=3.0%20beta%26x%3D1+2%23"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    // The base gets a slash and a blank at its end, yet each expected address has a single slash
    // after the host, so the base is cleaned here as well. The build number "1" does not appear in
    // the address.
    const auto url = Service::webFeedbackURL(row.app, {row.version, "1"}, row.kind, row.language, base + "/ ");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->absoluteString(), row.expected);
  }
  // Read back, the items hold the original texts.
  const auto url = Service::webFeedbackURL("x", {"3.0 beta&x=1", "1"}, TarnFeedbackKind::bug, TarnLanguage::ja, base);
  ASSERT_TRUE(url.has_value());
  // The order is type, source, os, app, version, so indexes 2 and 4 pick the system text and the
  // version. The "&x=1" inside the version must come back as part of one value and not as a sixth
  // item.
  const auto items = url->queryItems();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[2].value, expectedOSDescription());
  EXPECT_EQ(items[4].value, "3.0 beta&x=1");
}

TEST_F(TarnFeedbackServiceTests, OpeningThePageGoesThroughTheOpener) {
  std::vector<std::string> opened;
  // Collects addresses in place of starting a browser, so the test can run without a desktop.
  const auto opener = [&](const platform::Url& url) { opened.push_back(url.absoluteString()); };
  Service::openInBrowser("Strevio", {"2.0.0", "1"}, TarnFeedbackKind::bug, TarnLanguage::tr, "https://f.test", opener);
  ASSERT_EQ(opened.size(), 1u);
  // Only the beginning is compared, because the system text that follows depends on the machine.
  EXPECT_EQ(opened[0].rfind("https://f.test/tr/geri-bildirim?type=bug&source=desktop_app&os=", 0), 0u) << opened[0];
  // An address that does not parse opens nothing.
  EXPECT_FALSE(Service::webFeedbackURL("S", {"1", "1"}, TarnFeedbackKind::bug, TarnLanguage::en, "https://a b.test"));
  // "%zz" is not a valid percent escape, since z is not a hexadecimal digit.
  EXPECT_FALSE(Service::webFeedbackURL("S", {"1", "1"}, TarnFeedbackKind::bug, TarnLanguage::en, "https://%zz"));
  Service::openInBrowser("S", {"1", "1"}, TarnFeedbackKind::bug, TarnLanguage::en, "https://a b.test", opener);
  // Still the one address from the first call, so the failed address never reached the opener.
  EXPECT_EQ(opened.size(), 1u);
}

// A refused report throws before anything is sent. The rows with two faults show the order: e-mail
// before message, number of screenshots before their size, and size before the address.
TEST_F(TarnFeedbackServiceTests, ChecksBeforeSendingInOrder) {
  // Exactly as large as is allowed. The rows add "!" to go one byte over, which tests both sides
  // of the limit.
  const std::string limit(Service::maxScreenshotBytes, 'p');
  const struct {
    const char* label;
    std::string email;
    // Counted after trimming and in user-perceived characters, with ten as the least. Nine thumbs
    // with a skin tone are eighteen code points but nine characters, so they are too short.
    std::string message;
    std::vector<TarnFeedbackScreenshot> screenshots;
    // An empty optional makes the loop use a valid test address; only the rows about the endpoint
    // give their own.
    std::optional<std::string> base;
    // An empty optional means the report must be accepted.
    std::optional<Kind> error;
  } rows[] = {
      {"four characters", "a@b.", "Long enough message.", {}, std::nullopt, Kind::invalidEmail},
      {"four characters among blanks", "  a@b.  \n", "Long enough message.", {}, std::nullopt, Kind::invalidEmail},
      {"five characters", " a@b.c ", "Long enough message.", {}, std::nullopt, std::nullopt},
      {"no at sign", "ada.example.org", "Long enough message.", {}, std::nullopt, Kind::invalidEmail},
      {"no dot", "ada@example", "Long enough message.", {}, std::nullopt, Kind::invalidEmail},
      // Five user-perceived characters, but only four in all once combined: "e" + U+0301 is one.
      {"combined characters", "e\u0301@b.", "Long enough message.", {}, std::nullopt, Kind::invalidEmail},
      {"nine characters", "ada@example.org", " \n123456789\n\t ", {}, std::nullopt, Kind::messageTooShort},
      {"ten characters", "ada@example.org", " \n1234567890\n ", {}, std::nullopt, std::nullopt},
      {"ten emoji", "ada@example.org", "👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽", {}, std::nullopt, Kind::messageTooShort},
      {"e-mail first", "a@b", "short", {}, std::nullopt, Kind::invalidEmail},
      {"six tiny screenshots", "ada@example.org", "Long enough message.",
       std::vector<TarnFeedbackScreenshot>(6, shot("a.png", "image/png", "x")), std::nullopt,
       Kind::tooManyScreenshots},
      {"five at the limit", "ada@example.org", "Long enough message.",
       std::vector<TarnFeedbackScreenshot>(5, shot("a.png", "image/png", limit)), std::nullopt, std::nullopt},
      {"one byte over", "ada@example.org", "Long enough message.",
       {shot("a.png", "image/png", limit), shot("b.png", "image/png", limit + "!")}, std::nullopt,
       Kind::screenshotTooLarge},
      {"count before size", "ada@example.org", "Long enough message.",
       std::vector<TarnFeedbackScreenshot>(6, shot("a.png", "image/png", limit + "!")), std::nullopt,
       Kind::tooManyScreenshots},
      {"endpoint that does not parse", "ada@example.org", "Long enough message.", {}, "https://bad host",
       Kind::invalidEndpoint},
      {"size before endpoint", "ada@example.org", "Long enough message.", {shot("a.png", "image/png", limit + "!")},
       "https://bad host", Kind::screenshotTooLarge},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // A new transport per row, so the number of recorded requests belongs to this row alone.
    const auto transport = std::make_shared<RecordingTransport>();
    try {
      const auto receipt = Service::submit("Strevio", {"1.0.0", "1"}, TarnFeedbackKind::bug, row.email, "",
                                           "Subject", row.message, row.screenshots, TarnLanguage::en,
                                           row.base ? row.base : std::optional<std::string>("https://f.test"),
                                           transport);
      // Reached only when submit returned normally, so a row that expects an error fails here.
      EXPECT_FALSE(row.error.has_value()) << "accepted";
      EXPECT_EQ(transport->requests.size(), 1u);
      // The transport answers "{}" without a count, so the receipt falls back to the number of
      // screenshots sent.
      EXPECT_EQ(receipt.attachmentsCount, static_cast<int64_t>(row.screenshots.size()));
    } catch (const TarnFeedbackError& error) {
      // Guards the dereference of row.error in the next expectation.
      ASSERT_TRUE(row.error.has_value()) << error.what();
      EXPECT_EQ(error.kind(), *row.error);
      EXPECT_TRUE(transport->requests.empty()) << "a refused report reached the network";
      if (error.kind() == Kind::tooManyScreenshots || error.kind() == Kind::screenshotTooLarge) {
        // Both errors carry 5, once as a number of pictures and once as megabytes, because
        // 5'242'880 / 1'048'576 is 5. The size error does not carry the byte count.
        EXPECT_EQ(error.limit(), 5);
      }
    }
  }
}

TEST_F(TarnFeedbackServiceTests, FormFieldsInOrderWithSubjectFallbackAndSlug) {
  const TarnAppVersion version{"2.1.0", "210"};
  // Given with blanks and line breaks around the e-mail, name, subject and message, to show that
  // the values are trimmed before they enter the form.
  auto fields = Service::formFields("Strevio Pro", version, TarnFeedbackKind::feature, "  ada@example.org ",
                                    "  Ada L. \n", "  Make it faster  ", "\n A longer message. \n", TarnLanguage::en);
  // Compared as a whole list, so the order of the fields counts as much as their values. The later
  // checks rely on it by taking fields 1, 5 and 9 by index.
  const std::vector<Service::FormField> expected = {
      {"type", "feature"},          {"program_slug", "streviopro"},
      {"program_name", "Strevio Pro"}, {"email", "ada@example.org"},
      {"sender_name", "Ada L."},    {"subject", "Make it faster"},
      {"message", "A longer message."}, {"app_version", "2.1.0"},
      {"os_info", expectedOSDescription()}, {"locale", "en"},
      {"source", "desktop_app"},
  };
  EXPECT_EQ(fields, expected);

  const struct {
    std::string subject;
    TarnFeedbackKind kind;
    TarnLanguage language;
    std::string sent;
  } subjects[] = {
      {" ab ", TarnFeedbackKind::bug, TarnLanguage::en, "Strevio Pro — Bug Report"},
      {"", TarnFeedbackKind::newApp, TarnLanguage::tr, "Strevio Pro — Yeni Program Fikri"},
      {"\u00e7\u00e7", TarnFeedbackKind::general, TarnLanguage::de, "Strevio Pro — General Feedback"},
      {" abc ", TarnFeedbackKind::bug, TarnLanguage::en, "abc"},
  };
  for (const auto& row : subjects) {
    fields = Service::formFields("Strevio Pro", version, row.kind, "a@b.cd", "", row.subject, "0123456789",
                                 row.language);
    // Index 5 is the subject in the order checked above.
    EXPECT_EQ(fields[5], (Service::FormField{"subject", row.sent}));
  }
  fields = Service::formFields("Strevio Pro", version, TarnFeedbackKind::newApp, "a@b.cd", "", "abc", "0123456789",
                               TarnLanguage::tr);
  // An idea for a new program belongs to no existing one, so the slug is "new_app" although the
  // name given is "Strevio Pro". The web address differs here: it keeps the program's own slug for
  // this kind.
  EXPECT_EQ(fields[1], (Service::FormField{"program_slug", "new_app"}));
  EXPECT_EQ(fields[9], (Service::FormField{"locale", "tr"}));
}

TEST_F(TarnFeedbackServiceTests, MultipartBodyByteForByteWithTwoScreenshots) {
  // The two fields with an empty value must be missing from the body entirely. The line break
  // inside the message is content and stays as it is.
  const std::vector<Service::FormField> fields = {
      {"type", "bug"}, {"program_slug", ""}, {"program_name", "Strevio"}, {"sender_name", ""},
      {"message", "Line one\r\nLine two"}, {"locale", "tr"}};
  // The byte strings are given with explicit lengths, because the second holds a NUL at which a
  // plain literal would end. The file names contain quotes and a line break, which would end the
  // quoted value or the header line, so both are removed.
  const std::vector<TarnFeedbackScreenshot> screenshots = {
      shot("first \"shot\".png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8)),
      shot("sec\r\nond.jpg", "image/jpeg", std::string("\xff\xd8\0\xff", 4)),
  };
  const std::string body = Service::buildMultipartBody("B0UND", fields, screenshots);
  // Each part is a delimiter line, its headers, an empty line, the content and a line break that
  // belongs to the next delimiter. The JPEG bytes are added as a counted string because of their
  // NUL; the last delimiter has two extra hyphens.
  const std::string expected = std::string(
      "--B0UND\r\n"
      "Content-Disposition: form-data; name=\"type\"\r\n\r\n"
      "bug\r\n"
      "--B0UND\r\n"
      "Content-Disposition: form-data; name=\"program_name\"\r\n\r\n"
      "Strevio\r\n"
      "--B0UND\r\n"
      "Content-Disposition: form-data; name=\"message\"\r\n\r\n"
      "Line one\r\nLine two\r\n"
      "--B0UND\r\n"
      "Content-Disposition: form-data; name=\"locale\"\r\n\r\n"
      "tr\r\n"
      "--B0UND\r\n"
      "Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"first shot.png\"\r\n"
      "Content-Type: image/png\r\n\r\n"
      "\x89PNG\r\n\x1a\n\r\n"
      "--B0UND\r\n"
      "Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"second.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n") +
      std::string("\xff\xd8\0\xff", 4) +
      "\r\n"
      "--B0UND--\r\n";
  EXPECT_EQ(body, expected);
  // Without parts only the closing delimiter remains.
  EXPECT_EQ(Service::buildMultipartBody("B", {}, {}), "--B--\r\n");
}

// Follows one report from the raw arguments of submit to the bytes handed to the transport, so
// trimming, field order and picture parts are checked together.
TEST_F(TarnFeedbackServiceTests, SubmissionWithTwoScreenshotsByteForByte) {
  const auto transport = std::make_shared<RecordingTransport>();
  // Sixteen bytes, counted because of the NULs in the middle.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  // Holds hyphens around a line break, which resembles the shape of a delimiter and must still go
  // through unchanged.
  const std::string jpeg("\xff\xd8\xff\xe0--\r\n--\xff\xd9", 12);
  Service::submit("Veyra Notes", {"3.2.1", "321"}, TarnFeedbackKind::feature, " ada@example.org\n", " Ada ",
                  " Dark mode ", "\tPlease add a dark mode.\n", {shot("a.png", "image/png", png),
                                                                   shot("b \"2\".jpg", "image/jpeg", jpeg)},
                  TarnLanguage::de, "https://f.test", transport);
  ASSERT_EQ(transport->requests.size(), 1u);
  const auto& request = transport->requests[0];
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_EQ(request.headers[0].second.rfind(prefix, 0), 0u);
  // The boundary is drawn anew for each submission, so the expected body has to be built with the
  // one announced in the header.
  const std::string b = request.headers[0].second.substr(prefix.size());
  // Writes one text part the way the body should contain it; the values passed below are already
  // trimmed.
  auto field = [&](const std::string& name, const std::string& value) {
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  const std::string expected =
      field("type", "feature") + field("program_slug", "veyranotes") + field("program_name", "Veyra Notes") +
      field("email", "ada@example.org") + field("sender_name", "Ada") + field("subject", "Dark mode") +
      field("message", "Please add a dark mode.") + field("app_version", "3.2.1") +
      field("os_info", expectedOSDescription()) + field("locale", "de") + field("source", "desktop_app") + "--" + b +
      "\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n" +
      png + "\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"b 2.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" +
      jpeg + "\r\n--" + b + "--\r\n";
  // Stops before the optional body is dereferenced.
  ASSERT_TRUE(request.body.has_value());
  EXPECT_EQ(*request.body, expected);
}

// Field names, file names and content types are written into header lines. Quotes and line breaks
// in them must go, or a value could close its quotes or start a header of its own.
TEST_F(TarnFeedbackServiceTests, PartHeaderValuesCannotGainHeaders) {
  const std::vector<Service::FormField> fields = {{"na\"me\r\nX-Field: 1", "value"}};
  // The content type carries a whole header and an empty line, which would otherwise end the
  // part's headers early and turn "fake" into content.
  const std::vector<TarnFeedbackScreenshot> screenshots = {
      shot("a.png\"\r\nX-Name: 2", "image/png\r\nX-Injected: yes\r\n\r\nfake", "DATA")};
  const std::string body = Service::buildMultipartBody("B", fields, screenshots);
  // Only the quote, CR and LF are removed. The rest stays, so "X-Field: 1" ends up as harmless
  // text inside the quoted name.
  EXPECT_EQ(body,
            "--B\r\nContent-Disposition: form-data; name=\"nameX-Field: 1\"\r\n\r\nvalue\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"a.pngX-Name: 2\"\r\n"
            "Content-Type: image/pngX-Injected: yesfake\r\n\r\nDATA\r\n--B--\r\n");
  // A second reader confirms the result: one header for the text part, two for the picture, and
  // content of exactly the four bytes "DATA".
  const auto form = parseWithPython(body, "multipart/form-data; boundary=B");
  ASSERT_EQ(form.parts.size(), 2u);
  EXPECT_EQ(form.parts[0]["headers"].size(), 1u);
  EXPECT_EQ(form.parts[1]["headers"].size(), 2u);
  EXPECT_EQ(form.parts[1]["size"], 4);
}

// A boundary that occurred in the content would make a reader end a part too early, so a candidate
// found in any field or picture has to be thrown away and drawn again.
TEST_F(TarnFeedbackServiceTests, BoundaryNeverOccursInTheContent) {
  const platform::Uuid first;
  const platform::Uuid second;
  int draws = 0;
  // Hands out the taken identifier on the first draw and the other one afterwards. Setting draws
  // back to 0 makes the same generator start over for the next check.
  const auto generator = [&] { return draws++ == 0 ? first : second; };
  const std::string taken = "TarnFeedback-" + first.uuidString();
  // The taken boundary stands after "xx" in the middle of the data, so the search has to cover the
  // whole content and not just the beginnings of lines.
  const auto inPicture = Service::chooseBoundary({{"type", "bug"}}, {shot("a.png", "image/png", "xx" + taken)},
                                                 generator);
  EXPECT_EQ(inPicture, "TarnFeedback-" + second.uuidString());
  // Two draws: one that collides and one that is accepted, with none after it.
  EXPECT_EQ(draws, 2);
  draws = 0;
  EXPECT_EQ(Service::chooseBoundary({{"message", "see " + taken + "!"}}, {}, generator),
            "TarnFeedback-" + second.uuidString());
  // A generator that repeats itself is given up on after a bounded number of draws.
  int repeated = 0;
  // The content holds the only boundary this generator can produce. Without a bound the search
  // would never end; the empty result lets the caller report a failure instead.
  EXPECT_FALSE(Service::chooseBoundary({{"message", taken}}, {}, [&] {
                 ++repeated;
                 return first;
               }).has_value());
  EXPECT_LE(repeated, 64);
  // The default draws a fresh upper-case UUID.
  const auto fresh = Service::chooseBoundary({}, {});
  ASSERT_TRUE(fresh.has_value());
  // "TarnFeedback-" has 13 characters and the text form of a UUID has 36.
  EXPECT_EQ(fresh->size(), 13u + 36u);
  EXPECT_TRUE(platform::Uuid::parse(fresh->substr(13)).has_value());
  // Parsing and printing the identifier again must give the same text, so the boundary uses the
  // printed form exactly.
  EXPECT_EQ(*fresh, "TarnFeedback-" + platform::Uuid::parse(fresh->substr(13))->uuidString());
}

TEST_F(TarnFeedbackServiceTests, RequestShapeAndFormReadBackByPython) {
  const auto transport = std::make_shared<RecordingTransport>();
  const std::vector<TarnFeedbackScreenshot> screenshots = {
      shot("one.png", "image/png", allBytes()), shot("two \"b\".png", "image/png\r\nX-Evil: 1", std::string(3000, '-'))};
  // Chosen to reach several fallbacks at once: the sender name is empty, the subject "ab" is too
  // short, the address needs cleaning, and the program name holds a line break.
  const auto receipt = Service::submit("Strevio\r\nX-Header: 1", {"2.1.0", "210"}, TarnFeedbackKind::bug,
                                       " ada@example.org ", "", "ab", "It crashes when I open a file.", screenshots,
                                       TarnLanguage::tr, " https://f.test/ ", transport);
  // The answer is "{}", so the code, the count of 2 and the Turkish thanks text are all fallbacks.
  EXPECT_EQ(receipt, (TarnFeedbackReceipt{"TARN-FB-OK", 2, "Teşekkürler! Geri bildiriminiz bize ulaştı."}));
  ASSERT_EQ(transport->requests.size(), 1u);
  const auto& request = transport->requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "https://f.test/api/v1/feedback");
  EXPECT_EQ(request.timeoutSeconds, 25);
  ASSERT_EQ(request.headers.size(), 3u);
  const std::string contentType = request.headers[0].second;
  EXPECT_EQ(request.headers[0].first, "Content-Type");
  ASSERT_EQ(contentType.rfind("multipart/form-data; boundary=TarnFeedback-", 0), 0u);
  const std::string boundary = contentType.substr(std::string("multipart/form-data; boundary=").size());
  EXPECT_EQ(request.headers[1], (std::pair<std::string, std::string>{"Accept", "application/json"}));
  // The application name loses its line break in the header; the form keeps it as the name is.
  EXPECT_EQ(request.headers[2], (std::pair<std::string, std::string>{"User-Agent", "Veyra/StrevioX-Header: 1 TarnKit"}));
  ASSERT_TRUE(request.body.has_value());
  const auto fields = Service::formFields("Strevio\r\nX-Header: 1", {"2.1.0", "210"}, TarnFeedbackKind::bug,
                                          "ada@example.org", "", "ab", "It crashes when I open a file.",
                                          TarnLanguage::tr);
  // Shows that submit adds nothing to what formFields and buildMultipartBody produce for the same
  // input and boundary.
  EXPECT_EQ(*request.body, Service::buildMultipartBody(boundary, fields, screenshots));

  // The comparison above uses the service's own functions on both sides, so it can't show that
  // another program understands the form. The Python reader does that.
  const auto form = parseWithPython(*request.body, contentType);
  // The streamed front() is evaluated only when the expectation fails, and then the list has at
  // least one entry.
  EXPECT_TRUE(form.defects.empty()) << form.defects.front();
  // Ten fields instead of eleven, since the empty sender name is left out. In the slug the line
  // break, hyphen, colon and blank of the name are dropped, giving "strevioxheader1".
  const std::vector<std::pair<std::string, std::string>> expectedFields = {
      {"type", "bug"},
      {"program_slug", "strevioxheader1"},
      {"program_name", "Strevio\r\nX-Header: 1"},
      {"email", "ada@example.org"},
      {"subject", "Strevio\r\nX-Header: 1 — Hata Bildirimi"},
      {"message", "It crashes when I open a file."},
      {"app_version", "2.1.0"},
      {"os_info", expectedOSDescription()},
      {"locale", "tr"},
      {"source", "desktop_app"},
  };
  // The two added parts are the pictures, which come after the text fields. The indexes below
  // depend on this count.
  ASSERT_EQ(form.parts.size(), expectedFields.size() + 2);
  for (std::size_t i = 0; i < expectedFields.size(); ++i) {
    const auto& part = form.parts[i];
    SCOPED_TRACE(expectedFields[i].first);
    EXPECT_EQ(part["name"], expectedFields[i].first);
    // A file name would make the site treat a text field as an upload.
    EXPECT_TRUE(part["filename"].is_null());
    EXPECT_EQ(part["headers"].size(), 1u);
    // The size is in bytes, so the Turkish letters and the dash count for more than one each.
    EXPECT_EQ(part["size"], expectedFields[i].second.size());
    EXPECT_EQ(part["sha256"], sha256Of(expectedFields[i].second));
  }
  const auto& first = form.parts[expectedFields.size()];
  EXPECT_EQ(first["name"], "screenshots[]");
  EXPECT_EQ(first["filename"], "one.png");
  EXPECT_EQ(first["content_type"], "image/png");
  // Two rounds of 256 byte values. A line ending converted or a NUL cut off on the way would
  // change this number or the hash.
  EXPECT_EQ(first["size"], 512);
  EXPECT_EQ(first["sha256"], sha256Of(allBytes()));
  const auto& second = form.parts[expectedFields.size() + 1];
  EXPECT_EQ(second["name"], "screenshots[]");
  EXPECT_EQ(second["filename"], "two b.png");
  EXPECT_EQ(second["content_type"], "image/pngX-Evil: 1");
  // Content-Disposition and Content-Type only; the line break in the given type did not become a
  // third header.
  EXPECT_EQ(second["headers"].size(), 2u);
  EXPECT_EQ(second["sha256"], sha256Of(std::string(3000, '-')));
}

TEST_F(TarnFeedbackServiceTests, TransportFailuresAreNetworkFailures) {
  const auto transport = std::make_shared<RecordingTransport>();
  // The transport throws with this text, and submit has to turn that into its own error type while
  // keeping the words.
  transport->failure = "Connection refused";
  try {
    submitValid({}, "https://f.test", transport);
    // Reached only when submit did not throw; without it the test would pass silently.
    ADD_FAILURE() << "no error";
  } catch (const TarnFeedbackError& error) {
    EXPECT_EQ(error, TarnFeedbackError::networkFailure("Connection refused"));
  }
  // Cleared so that the transport returns its response again instead of throwing.
  transport->failure.reset();
  // Status 0 is no HTTP status, so it is reported as a network failure with a fixed text and not
  // as a rejection reading "HTTP 0".
  transport->response = {0, {}, ""};
  try {
    submitValid({}, "https://f.test", transport);
    ADD_FAILURE() << "no error";
  } catch (const TarnFeedbackError& error) {
    EXPECT_EQ(error, TarnFeedbackError::networkFailure("Invalid HTTP response"));
  }
}

// Sends through the real curl transport to a local server, which covers what the recording
// transport can't: the request as it travels and the answer as it is parsed.
TEST_F(TarnFeedbackServiceTests, FakeSiteOnLoopbackAnswers) {
  FakeHttpServer site;
  const auto session = std::make_shared<platform::CurlHttpTransport>();
  const std::vector<TarnFeedbackScreenshot> screenshots = {shot("a.png", "image/png", allBytes()),
                                                           shot("b.png", "image/png", "tiny")};
  const std::string thanks = "Thank you! Your feedback has been received.";
  // Each row fills either the receipt or the rejection. The redirect row expects "HTTP 302", so
  // the Location is not followed and the report does not go on to another host.
  const struct {
    const char* label;
    FakeHttpAnswer answer;
    std::optional<TarnFeedbackReceipt> receipt;
    std::optional<std::string> rejection;
  } rows[] = {
      {"reference code",
       {200, R"({"reference_code":"FB-2026-0042","attachments_count":2,"message":"Thanks, Ada!"})", {}},
       TarnFeedbackReceipt{"FB-2026-0042", 2, "Thanks, Ada!"}, std::nullopt},
      {"no reference code", {201, "{}", {}}, TarnFeedbackReceipt{"TARN-FB-OK", 2, thanks}, std::nullopt},
      {"not JSON", {202, "OK", {}}, TarnFeedbackReceipt{"TARN-FB-OK", 2, thanks}, std::nullopt},
      {"count as text", {200, R"({"attachments_count":"2","reference_code":"R1"})", {}},
       TarnFeedbackReceipt{"R1", 2, thanks}, std::nullopt},
      {"422 with a message", {422, R"({"message":"The e-mail address is blocked."})", {}}, std::nullopt,
       "The e-mail address is blocked."},
      {"500 with an empty message", {500, R"({"message":""})", {}}, std::nullopt, "HTTP 500"},
      {"500 without JSON", {500, "Internal Server Error", {}}, std::nullopt, "HTTP 500"},
      {"redirect", {302, "", {{"Location", "https://elsewhere.test/api/v1/feedback"}}}, std::nullopt, "HTTP 302"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The answer has to be in place before the submission below asks for it.
    site.script("POST", "/api/v1/feedback", row.answer);
    try {
      // The slash added to the base must disappear again, since the target is later compared with
      // "/api/v1/feedback".
      const auto receipt = submitValid(screenshots, site.baseURL() + "/", session);
      ASSERT_TRUE(row.receipt.has_value()) << "accepted";
      EXPECT_EQ(receipt, *row.receipt);
    } catch (const TarnFeedbackError& error) {
      // Guards the dereference of row.rejection, and fails with the error's text when the row
      // expected a receipt.
      ASSERT_TRUE(row.rejection.has_value()) << error.what();
      EXPECT_EQ(error, TarnFeedbackError::serverRejected(*row.rejection));
      // The site's own words are shown as they are, in every language.
      EXPECT_EQ(error.errorDescription(), *row.rejection);
    }
  }
  const auto requests = site.requests();
  // One request per row, so no submission was repeated, not even after a status of 500. It also
  // makes the uses of front() and of indexes 0 and 1 below valid.
  ASSERT_EQ(requests.size(), std::size(rows));
  // What reached the site is a form Python reads back whole.
  const auto& received = requests.front();
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/api/v1/feedback");
  EXPECT_EQ(received.header("Accept"), "application/json");
  EXPECT_EQ(received.header("User-Agent"), "Veyra/Strevio TarnKit");
  const auto contentType = received.header("Content-Type");
  ASSERT_TRUE(contentType.has_value());
  const auto form = parseWithPython(received.body, *contentType);
  EXPECT_TRUE(form.defects.empty());
  // All eleven text fields are there because submitValid fills in the sender name, which puts the
  // pictures at 11 and 12.
  ASSERT_EQ(form.parts.size(), 11u + 2u);
  EXPECT_EQ(form.parts[11]["sha256"], sha256Of(allBytes()));
  EXPECT_EQ(form.parts[12]["sha256"], sha256Of("tiny"));
  // Every submission drew its own boundary.
  EXPECT_NE(requests[0].header("Content-Type"), requests[1].header("Content-Type"));
}

TEST_F(TarnFeedbackServiceTests, NothingListeningIsANetworkFailure) {
  const auto session = std::make_shared<platform::CurlHttpTransport>();
  // A port with no listener makes the connection fail on the local machine, without depending on
  // an outside network.
  const std::string base = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort());
  try {
    submitValid({}, base, session);
    ADD_FAILURE() << "no error";
  } catch (const TarnFeedbackError& error) {
    // Only the kind is compared, as the wording comes from the transport. That wording must still
    // be present and appear in brackets in the text shown to the user.
    EXPECT_EQ(error.kind(), Kind::networkFailure);
    EXPECT_FALSE(error.text().empty());
    EXPECT_NE(error.errorDescription().find(" (" + error.text() + ")."), std::string::npos);
  }
}

}  // namespace
}  // namespace tarn
