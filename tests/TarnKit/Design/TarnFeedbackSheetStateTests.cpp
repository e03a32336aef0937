/*
 * Drives the state object behind the feedback sheet without a view: form fields, attachments,
 * sending, the receipt, opening the web form and closing. The fixture builds each state from fakes
 * for the file panel, file reader, pasteboard, clock, transport and browser, and keeps shared
 * pointers to them so that a test can set answers and inspect calls. Sending runs on a worker and
 * its answer comes back through the main queue, so tests that submit have to serve that queue
 * before they look at the result. The error row and the status hint are separate, and many tests
 * check which of them an action changes.
 */
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Defaults/PreferredLanguages.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Net/HttpTransport.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "TarnKit/Cloud/TarnFeedbackError.h"
#include "TarnKit/Design/TarnFeedbackSheetState.h"
#include "TarnKit/Localization/TarnLocalizationStore.h"
#include "tests/Support/LocalizedTextTest.h"
#include "tests/Support/MainQueueServing.h"
#include "tests/Support/TestSupport.h"

namespace tarn {
namespace {

using State = TarnFeedbackSheetState;
using Outcome = TarnFeedbackFileReader::Result::Outcome;
using strevio::test::serveMainQueueUntil;

// 5 × 1024 × 1024 bytes, the most a single attachment may hold; a file of exactly this size is
// still accepted.
constexpr std::size_t kLimit = 5'242'880;

// Answers with the paths it was given, or cancels; counts the panels shown.
class FakeFilePicker final : public TarnFeedbackFilePicker {
 public:
  bool isAvailable() const override { return true; }
  std::optional<std::vector<std::string>> chooseImages() override {
    ++shown;
    // The answer is not used up: each later panel returns the same paths until a test sets others.
    return answer;
  }
  // No value plays the part of Cancel, and it is also the state before a test sets anything.
  std::optional<std::vector<std::string>> answer;
  int shown = 0;
};

// Files by path, each of a given size (a byte count stands for the file, so that 5 MiB cost nothing
// until read); records which paths were read and with which limit.
class FakeFileReader final : public TarnFeedbackFileReader {
 public:
  Result read(const std::string& path, std::size_t maxBytes) override {
    // Recorded before the lookup, so missing and oversized files appear in reads as well; a path
    // that is absent there was never asked for.
    reads.push_back(path);
    limits.push_back(maxBytes);
    const auto found = sizes.find(path);
    if (found == sizes.end()) return {Outcome::unreadable, {}};
    // Only a size above the limit is refused, and this happens before the string below is built.
    if (found->second > maxBytes) return {Outcome::tooLarge, {}};
    return {Outcome::read, std::string(found->second, 'x')};
  }
  std::map<std::string, std::size_t> sizes;
  std::vector<std::string> reads;
  std::vector<std::size_t> limits;
};

// Records each request (on the worker that sends it) and gives one answer.
class RecordingTransport final : public platform::HttpTransport {
 public:
  platform::HttpResponse send(const platform::HttpRequest& request) override {
    // The worker appends while the test thread may be counting, so both sides take the mutex.
    std::lock_guard lock(mutex);
    // A request without a body is stored as an empty string, which keeps the number of entries
    // equal to the number of requests.
    bodies.push_back(request.body.value_or(""));
    return response;
  }
  std::size_t requestCount() {
    std::lock_guard lock(mutex);
    return bodies.size();
  }
  std::mutex mutex;
  std::vector<std::string> bodies;
  // Read by the worker during send, so a test that wants another answer must set it before it
  // submits.
  platform::HttpResponse response{
      200, {}, R"({"reference_code":"FB-2041","attachments_count":1,"message":"We read every note."})"};
};

class TarnFeedbackSheetStateTests : public strevio::test::LocalizedTextTest {
 protected:
  // The ports refer to the fixture's members, and several lambdas hold its this pointer, so a
  // state must not be used after the fixture is gone. The fixed clock makes the names of pasted
  // files predictable.
  std::shared_ptr<State> makeState(TarnLanguage language = TarnLanguage::en) {
    State::Inputs inputs{
        "Strevio", {"2.4.0", "240"}, language, std::string("https://feedback.test"), [this] { ++closes_; }};
    TarnFeedbackSheetPorts ports{
        picker_,     reader_,
        pasteboard_, [] { return int64_t{1700000000}; },
        transport_,  [this](const platform::Url& url) { opened_.push_back(url.absoluteString()); }};
    auto state = State::make(std::move(inputs), std::move(ports));
    // Installed after the state is made, so changes_ starts at 0 and counts only what the test
    // itself does.
    state->setChangeHandler([this] { ++changes_; });
    return state;
  }

  static TarnFeedbackScreenshot shot(std::size_t bytes = 10) {
    return TarnFeedbackScreenshot(platform::Uuid(), "a.png", "image/png", std::string(bytes, 'p'));
  }

  // Attaches n small files through the picker.
  void attach(State& state, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
      const std::string path = "/pics/pre-" + std::to_string(i) + ".png";
      // Adds to the fake's files. A test that later assigns a whole new map to sizes drops these
      // entries, which does no harm because they have already been attached.
      reader_->sizes[path] = 100;
      paths.push_back(path);
    }
    picker_->answer = paths;
    state.pickScreenshotsFromDisk();
    // Only the record of reads is emptied, so a test sees just the reads that follow. limits and
    // the picker's count of panels shown go on from here.
    reader_->reads.clear();
  }

  // The address and the length of the message satisfy the checks made before sending. The kind is
  // left alone, so it stays feature unless a test selects another.
  void fillValidForm(State& state) {
    state.setEmail("ada@example.org");
    state.setSenderName("Ada");
    state.setSubject("Crash on open");
    state.setMessage("It crashes when I open a long file.");
  }

  // The answer is handled on the main queue, so merely sleeping here would leave isSubmitting set;
  // the queue has to be served until the flag drops.
  bool waitForAnswer(const std::shared_ptr<State>& state) {
    return serveMainQueueUntil([&] { return !state->isSubmitting(); });
  }

  // These objects are shared with the state through its ports, so a change made after makeState
  // still takes effect.
  std::shared_ptr<FakeFilePicker> picker_ = std::make_shared<FakeFilePicker>();
  std::shared_ptr<FakeFileReader> reader_ = std::make_shared<FakeFileReader>();
  std::shared_ptr<platform::InMemoryPasteboard> pasteboard_ = std::make_shared<platform::InMemoryPasteboard>();
  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
  std::vector<std::string> opened_;
  int closes_ = 0;
  int changes_ = 0;
};

TEST_F(TarnFeedbackSheetStateTests, ANewSheetIsComposingAFeatureWithNothingFilledIn) {
  const auto state = makeState();
  EXPECT_EQ(state->kind(), TarnFeedbackKind::feature);
  EXPECT_EQ(state->email(), "");
  EXPECT_EQ(state->senderName(), "");
  EXPECT_EQ(state->subject(), "");
  EXPECT_EQ(state->message(), "");
  EXPECT_TRUE(state->screenshots().empty());
  EXPECT_FALSE(state->isSubmitting());
  EXPECT_FALSE(state->errorMessage().has_value());
  EXPECT_FALSE(state->statusHint().has_value());
  EXPECT_FALSE(state->receipt().has_value());
  EXPECT_FALSE(state->isShowingReceipt());
  EXPECT_TRUE(state->canClose());
}

TEST_F(TarnFeedbackSheetStateTests, FieldsAndKindChangeAndEachChangeIsAnnounced) {
  const auto state = makeState();
  state->selectKind(TarnFeedbackKind::newApp);
  state->setEmail("a@b.co");
  state->setSenderName("N");
  state->setSubject("T");
  state->setMessage("M");
  EXPECT_EQ(state->kind(), TarnFeedbackKind::newApp);
  EXPECT_EQ(state->email(), "a@b.co");
  EXPECT_EQ(state->senderName(), "N");
  EXPECT_EQ(state->subject(), "T");
  EXPECT_EQ(state->message(), "M");
  // One announcement for each of the five calls above: one for the kind and four for the text
  // fields.
  EXPECT_EQ(changes_, 5);
}

TEST_F(TarnFeedbackSheetStateTests, ContentTypeFollowsTheExtensionInLowerCase) {
  // The last extension decides, so archive.tar.gif is a GIF. Names with no extension, an empty one
  // or an unknown one such as tiff become PNG, and so does .jpg, where the leading dot starts a
  // hidden file's name and not an extension.
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"a.jpg", "image/jpeg"},          {"a.JPG", "image/jpeg"},  {"a.jpeg", "image/jpeg"},
      {"a.JpEg", "image/jpeg"},         {"a.webp", "image/webp"}, {"a.WEBP", "image/webp"},
      {"a.gif", "image/gif"},           {"a.png", "image/png"},   {"a.PNG", "image/png"},
      {"noextension", "image/png"},     {"a.tiff", "image/png"},  {"a.", "image/png"},
      {"archive.tar.gif", "image/gif"}, {".jpg", "image/png"},
  };
  for (const auto& c : cases) EXPECT_EQ(State::mimeType(c.name), c.type) << c.name;
}

TEST_F(TarnFeedbackSheetStateTests, AChosenFileIsNamedByItsLastPathComponentWithAFreshId) {
  const auto a = State::screenshotFromFile("/home/ada/Pictures/Shot 1.JPG", "bytes");
  const auto b = State::screenshotFromFile("/home/ada/Pictures/Shot 1.JPG", "bytes");
  EXPECT_EQ(a.filename, "Shot 1.JPG");
  EXPECT_EQ(a.mimeType, "image/jpeg");
  EXPECT_EQ(a.data, "bytes");
  // The same path and bytes give two different ids, so one of two equal attachments can be removed
  // without the other.
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(State::screenshotFromFile("plain", "x").filename, "plain");
  EXPECT_EQ(State::screenshotFromFile("plain", "x").mimeType, "image/png");
}

TEST_F(TarnFeedbackSheetStateTests, ChoosingAttachesFilesInThePanelsOrder) {
  const auto state = makeState();
  reader_->sizes = {{"/p/one.png", 10}, {"/p/two.jpeg", 20}, {"/p/three.webp", 30}};
  // Deliberately not in alphabetical order, which is the order the fake's map would give; the
  // attachments must follow the panel.
  picker_->answer = std::vector<std::string>{"/p/two.jpeg", "/p/one.png", "/p/three.webp"};
  state->pickScreenshotsFromDisk();
  ASSERT_EQ(state->screenshots().size(), 3u);
  EXPECT_EQ(state->screenshots()[0].filename, "two.jpeg");
  EXPECT_EQ(state->screenshots()[0].mimeType, "image/jpeg");
  EXPECT_EQ(state->screenshots()[0].data.size(), 20u);
  EXPECT_EQ(state->screenshots()[1].filename, "one.png");
  EXPECT_EQ(state->screenshots()[2].mimeType, "image/webp");
  EXPECT_FALSE(state->errorMessage().has_value());
  EXPECT_FALSE(state->statusHint().has_value());
}

TEST_F(TarnFeedbackSheetStateTests, WithFourAttachedThreeChosenAttachOneAndTheRestAreNotRead) {
  const auto state = makeState();
  attach(*state, 4);
  reader_->sizes = {{"/p/a.png", 10}, {"/p/b.png", 10}, {"/p/c.png", 10}};
  picker_->answer = std::vector<std::string>{"/p/a.png", "/p/b.png", "/p/c.png"};
  state->pickScreenshotsFromDisk();
  EXPECT_EQ(state->screenshots().size(), 5u);
  EXPECT_EQ(state->screenshots().back().filename, "a.png");
  // Four attached plus a.png makes five. At b.png the limit is already reached, so choosing stops
  // there and neither b.png nor c.png is read.
  EXPECT_EQ(reader_->reads, std::vector<std::string>{"/p/a.png"});
  EXPECT_EQ(state->errorMessage(), "You can attach up to 5 screenshots.");
}

TEST_F(TarnFeedbackSheetStateTests, TheSizeLimitIsCheckedByTheReaderBeforeReadingAndOneByteOverIsRefused) {
  const auto state = makeState();
  reader_->sizes = {{"/p/exact.png", kLimit}, {"/p/over.png", kLimit + 1}, {"/p/small.gif", 3}};
  // The oversized file stands in the middle: small.gif after it is still attached, so a refusal by
  // size skips one file, whereas reaching the count ends the loop. The error also survives the
  // later success.
  picker_->answer = std::vector<std::string>{"/p/exact.png", "/p/over.png", "/p/small.gif"};
  state->pickScreenshotsFromDisk();
  ASSERT_EQ(state->screenshots().size(), 2u);
  EXPECT_EQ(state->screenshots()[0].filename, "exact.png");
  EXPECT_EQ(state->screenshots()[0].data.size(), kLimit);
  EXPECT_EQ(state->screenshots()[1].filename, "small.gif");
  EXPECT_EQ(state->errorMessage(), "Each screenshot must be smaller than 5 MB.");
  // Every read is asked for with the limit, so the reader can refuse before reading the whole file.
  EXPECT_EQ(reader_->limits, (std::vector<std::size_t>{kLimit, kLimit, kLimit}));
}

TEST_F(TarnFeedbackSheetStateTests, UnreadableAndEmptyFilesAreSkippedSilently) {
  const auto state = makeState();
  // missing.png has no entry and comes back unreadable, while empty.png is read but has no bytes.
  // Neither is attached and neither leaves a message.
  reader_->sizes = {{"/p/empty.png", 0}, {"/p/ok.png", 5}};
  picker_->answer = std::vector<std::string>{"/p/missing.png", "/p/empty.png", "/p/ok.png"};
  state->pickScreenshotsFromDisk();
  ASSERT_EQ(state->screenshots().size(), 1u);
  EXPECT_EQ(state->screenshots()[0].filename, "ok.png");
  EXPECT_FALSE(state->errorMessage().has_value());
}

TEST_F(TarnFeedbackSheetStateTests, ALaterRefusalOverwritesAnEarlierOne) {
  const auto state = makeState();
  attach(*state, 3);
  reader_->sizes = {{"/p/big.png", kLimit + 1}, {"/p/a.png", 1}, {"/p/b.png", 1}, {"/p/c.png", 1}};
  // Starting from three, big.png sets the size error, a.png and b.png fill the places up to five,
  // and c.png then sets the count error. There is one error row, so the last message stays.
  picker_->answer = std::vector<std::string>{"/p/big.png", "/p/a.png", "/p/b.png", "/p/c.png"};
  state->pickScreenshotsFromDisk();
  EXPECT_EQ(state->screenshots().size(), 5u);
  EXPECT_EQ(state->errorMessage(), "You can attach up to 5 screenshots.");
}

TEST_F(TarnFeedbackSheetStateTests, ACancelledPanelOnlyClearsTheErrorRow) {
  const auto state = makeState();
  attach(*state, 5);
  state->pasteFromClipboard();  // refused: sets the error row
  ASSERT_TRUE(state->errorMessage().has_value());
  picker_->answer = std::nullopt;
  state->pickScreenshotsFromDisk();
  // One panel came from attach and one from the call above; pasting does not show a panel.
  EXPECT_EQ(picker_->shown, 2);
  EXPECT_FALSE(state->errorMessage().has_value());
  EXPECT_EQ(state->screenshots().size(), 5u);
  // attach emptied the record, so any entry here would come from the cancelled panel.
  EXPECT_TRUE(reader_->reads.empty());
}

TEST_F(TarnFeedbackSheetStateTests, ChoosingNeverTouchesTheHint) {
  const auto state = makeState();
  state->pasteFromClipboard();  // nothing there: the no-image hint
  const auto hint = state->statusHint();
  ASSERT_TRUE(hint.has_value());
  reader_->sizes = {{"/p/a.png", 1}};
  picker_->answer = std::vector<std::string>{"/p/a.png"};
  state->pickScreenshotsFromDisk();
  EXPECT_EQ(state->statusHint(), hint);
}

TEST_F(TarnFeedbackSheetStateTests, PastingAttachesThePasteboardsPngAndSaysSo) {
  const auto state = makeState();
  // A real encoded 4 by 4 picture, so the attachment can be compared byte for byte with what was
  // on the pasteboard.
  const auto png = platform::PNGCodec::encode(platform::GraphicsImage::filled(4, 4, 10, 20, 30));
  ASSERT_TRUE(png.has_value());
  pasteboard_->setData(platform::Pasteboard::pngType, *png);
  state->pasteFromClipboard();
  ASSERT_EQ(state->screenshots().size(), 1u);
  // The number is the fixture's fixed clock in seconds; the name does not come from the
  // pasteboard.
  EXPECT_EQ(state->screenshots()[0].filename, "clipboard-1700000000.png");
  EXPECT_EQ(state->screenshots()[0].mimeType, "image/png");
  EXPECT_EQ(state->screenshots()[0].data, *png);
  EXPECT_EQ(state->statusHint(), "Screenshot pasted from clipboard.");
  EXPECT_FALSE(state->errorMessage().has_value());
}

TEST_F(TarnFeedbackSheetStateTests, PastingWithNoImageGivesTheHintAndNoError) {
  const auto state = makeState();
  state->pasteFromClipboard();
  EXPECT_TRUE(state->screenshots().empty());
  // Finding no picture is reported in the hint, and the error row stays empty.
  EXPECT_EQ(state->statusHint(),
            "No image found on the clipboard right now. Take a screenshot first, then click Paste.");
  EXPECT_FALSE(state->errorMessage().has_value());
}

TEST_F(TarnFeedbackSheetStateTests, PastingWithFiveAttachedRefusesWithoutReadingAndKeepsTheHint) {
  const auto state = makeState();
  state->pasteFromClipboard();  // the no-image hint
  const auto hint = state->statusHint();
  attach(*state, 5);
  // These bytes are on the pasteboard, so the refusal has to come from the count and not from a
  // lack of data.
  pasteboard_->setData(platform::Pasteboard::pngType, "png bytes");
  state->pasteFromClipboard();
  EXPECT_EQ(state->screenshots().size(), 5u);
  EXPECT_EQ(state->errorMessage(), "You can attach up to 5 screenshots.");
  // The hint is still the one from the first, empty paste; a refused paste writes to the error row
  // only.
  EXPECT_EQ(state->statusHint(), hint);
}

TEST_F(TarnFeedbackSheetStateTests, APastedImageOverTheLimitIsRefusedAndTheHintKept) {
  const auto state = makeState();
  // One byte over the limit; the check is by size, and these bytes are not a picture at all.
  pasteboard_->setData(platform::Pasteboard::pngType, std::string(kLimit + 1, 'p'));
  state->pasteFromClipboard();
  EXPECT_TRUE(state->screenshots().empty());
  EXPECT_EQ(state->errorMessage(), "Each screenshot must be smaller than 5 MB.");
  EXPECT_FALSE(state->statusHint().has_value());
  pasteboard_->setData(platform::Pasteboard::pngType, std::string(kLimit, 'p'));
  state->pasteFromClipboard();
  EXPECT_EQ(state->screenshots().size(), 1u);
  // A paste that succeeds also removes the error left by the one before.
  EXPECT_FALSE(state->errorMessage().has_value());
}

TEST_F(TarnFeedbackSheetStateTests, RemovingTakesOutEveryEntryWithThatIdAndNothingElse) {
  const auto state = makeState();
  reader_->sizes = {{"/p/a.png", 1}, {"/p/b.png", 2}};
  picker_->answer = std::vector<std::string>{"/p/a.png", "/p/b.png"};
  state->pickScreenshotsFromDisk();
  state->pasteFromClipboard();  // sets the hint
  const auto hint = state->statusHint();
  // A copy of the id, taken before the removal changes the list that it came from.
  const platform::Uuid first = state->screenshots()[0].id;
  state->removeScreenshot(first);
  ASSERT_EQ(state->screenshots().size(), 1u);
  EXPECT_EQ(state->screenshots()[0].filename, "b.png");
  // A newly made id matches no attachment, so the list has to stay as it was.
  state->removeScreenshot(platform::Uuid());  // unknown: nothing changes
  EXPECT_EQ(state->screenshots().size(), 1u);
  EXPECT_EQ(state->statusHint(), hint);
}

TEST_F(TarnFeedbackSheetStateTests, ASuccessfulSendShowsTheReceiptAndKeepsTheForm) {
  const auto state = makeState();
  fillValidForm(*state);
  attach(*state, 1);
  state->submitFeedback();
  // Set by submitFeedback itself. The main queue has not been served yet, so the answer cannot
  // have been handled at this point.
  EXPECT_TRUE(state->isSubmitting());
  EXPECT_FALSE(state->errorMessage().has_value());
  ASSERT_TRUE(waitForAnswer(state));
  ASSERT_TRUE(state->receipt().has_value());
  EXPECT_EQ(state->receipt()->referenceCode, "FB-2041");
  EXPECT_EQ(state->receipt()->attachmentsCount, 1);
  EXPECT_EQ(state->receipt()->message, "We read every note.");
  EXPECT_TRUE(state->isShowingReceipt());
  // Success does not empty the form; that waits for startAnotherNote.
  EXPECT_EQ(state->subject(), "Crash on open");
  EXPECT_EQ(state->screenshots().size(), 1u);
  EXPECT_EQ(transport_->requestCount(), 1u);
}

TEST_F(TarnFeedbackSheetStateTests, ARefusedAddressShowsTheServicesTextAndKeepsEverything) {
  const auto state = makeState();
  fillValidForm(*state);
  state->setEmail("nope");
  attach(*state, 2);
  state->submitFeedback();
  ASSERT_TRUE(waitForAnswer(state));
  EXPECT_FALSE(state->isSubmitting());
  EXPECT_EQ(state->errorMessage(), "Please enter a valid email address.");
  EXPECT_FALSE(state->receipt().has_value());
  EXPECT_EQ(state->email(), "nope");
  EXPECT_EQ(state->senderName(), "Ada");
  EXPECT_EQ(state->subject(), "Crash on open");
  EXPECT_EQ(state->message(), "It crashes when I open a long file.");
  EXPECT_EQ(state->screenshots().size(), 2u);
  // The address is rejected before anything goes to the transport, so no request is recorded. The
  // two attachments and all fields are kept so that the user can correct the address and send
  // again.
  EXPECT_EQ(transport_->requestCount(), 0u);
}

TEST_F(TarnFeedbackSheetStateTests, ServerRefusalsAndShortDetailsReachTheErrorRow) {
  // "Too short" has 9 characters, one under the required 10, so its 200 answer plays no part. The
  // 422 shows the message from its JSON body, and the 503, which has an empty body, falls back to
  // the status number.
  const struct {
    std::string message;
    platform::HttpResponse response;
    std::string error;
  } cases[] = {
      {"Too short", {200, {}, "{}"}, "Please write a bit more detail (at least 10 characters)."},
      {"It crashes when I open a long file.", {422, {}, R"({"message":"Spam suspected."})"}, "Spam suspected."},
      {"It crashes when I open a long file.", {503, {}, ""}, "HTTP 503"},
  };
  for (const auto& c : cases) {
    transport_->response = c.response;
    // A new state for each case, so an error from the previous one cannot make the next pass.
    const auto state = makeState();
    fillValidForm(*state);
    state->setMessage(c.message);
    state->submitFeedback();
    ASSERT_TRUE(waitForAnswer(state));
    EXPECT_EQ(state->errorMessage(), c.error) << c.response.status;
    EXPECT_FALSE(state->receipt().has_value());
  }
}

TEST_F(TarnFeedbackSheetStateTests, EditingWhileSendingDoesNotChangeWhatIsSent) {
  const auto state = makeState();
  fillValidForm(*state);
  state->submitFeedback();
  // Both edits come after submitFeedback and before the queue is served, so the request must work
  // from a copy taken at the moment of sending.
  state->setMessage("Changed after pressing Send.");
  state->selectKind(TarnFeedbackKind::bug);
  ASSERT_TRUE(waitForAnswer(state));
  ASSERT_EQ(transport_->requestCount(), 1u);
  // Read without the mutex: the answer has already come back, and no other send is under way.
  const std::string& body = transport_->bodies[0];
  EXPECT_NE(body.find("It crashes when I open a long file."), std::string::npos);
  EXPECT_EQ(body.find("Changed after pressing Send."), std::string::npos);
  // In a multipart body a blank line parts a field's headers from its value, so this finds a field
  // whose whole value is feature, the kind selected before the edit to bug.
  EXPECT_NE(body.find("\r\n\r\nfeature\r\n"), std::string::npos);
  EXPECT_EQ(state->message(), "Changed after pressing Send.");
}

TEST_F(TarnFeedbackSheetStateTests, ASecondSendClearsTheEarlierError) {
  const auto state = makeState();
  fillValidForm(*state);
  state->setEmail("x");
  state->submitFeedback();
  ASSERT_TRUE(waitForAnswer(state));
  ASSERT_TRUE(state->errorMessage().has_value());
  state->setEmail("ada@example.org");
  state->submitFeedback();
  // Checked before the queue is served: the old error goes away as soon as sending starts, not
  // when the answer arrives.
  EXPECT_FALSE(state->errorMessage().has_value());
  ASSERT_TRUE(waitForAnswer(state));
  EXPECT_TRUE(state->receipt().has_value());
}

TEST_F(TarnFeedbackSheetStateTests, AnotherNoteClearsTheNoteButKeepsKindAddressNameAndHint) {
  const auto state = makeState();
  fillValidForm(*state);
  state->selectKind(TarnFeedbackKind::general);
  state->pasteFromClipboard();  // the no-image hint
  attach(*state, 2);
  state->submitFeedback();
  ASSERT_TRUE(waitForAnswer(state));
  ASSERT_TRUE(state->isShowingReceipt());
  // Taken after the send, so the comparison at the end covers only what startAnotherNote does to
  // the hint.
  const auto hint = state->statusHint();
  state->startAnotherNote();
  EXPECT_FALSE(state->isShowingReceipt());
  EXPECT_EQ(state->subject(), "");
  EXPECT_EQ(state->message(), "");
  EXPECT_TRUE(state->screenshots().empty());
  EXPECT_FALSE(state->errorMessage().has_value());
  EXPECT_EQ(state->kind(), TarnFeedbackKind::general);
  EXPECT_EQ(state->email(), "ada@example.org");
  EXPECT_EQ(state->senderName(), "Ada");
  EXPECT_EQ(state->statusHint(), hint);
}

TEST_F(TarnFeedbackSheetStateTests, ASheetClosedDuringSendingTakesNoAnswer) {
  auto state = makeState();
  fillValidForm(*state);
  state->submitFeedback();
  // A weak pointer observes the state without keeping it alive; the reset that follows drops the
  // test's own reference.
  std::weak_ptr<State> weak = state;
  state.reset();
  // The request still goes out after the sheet is gone; closing does not cancel it.
  EXPECT_TRUE(serveMainQueueUntil([&] { return transport_->requestCount() == 1; }));
  // Gives the answer time to come back and be handled on the main queue, where it must cope with a
  // state that no longer exists.
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(50));
  // Nothing else may hold the state for good, so after this wait no worker or queued block owns it
  // any more.
  EXPECT_TRUE(weak.expired());
}

TEST_F(TarnFeedbackSheetStateTests, OpeningTheWebFormUsesTheInputsAndTheCurrentKind) {
  const auto state = makeState(TarnLanguage::tr);
  state->selectKind(TarnFeedbackKind::bug);
  state->openInBrowser();
  ASSERT_EQ(opened_.size(), 1u);
  // rfind with position 0 tests for a prefix: the base address from the inputs, the Turkish path,
  // and then the selected kind as the first query field.
  EXPECT_EQ(opened_[0].rfind("https://feedback.test/tr/geri-bildirim?type=bug&", 0), 0u) << opened_[0];
  // The app name was given as Strevio and appears in lower case in the address.
  EXPECT_NE(opened_[0].find("app=strevio"), std::string::npos);
  EXPECT_NE(opened_[0].find("version=2.4.0"), std::string::npos);
  EXPECT_EQ(state->kind(), TarnFeedbackKind::bug);
}

TEST_F(TarnFeedbackSheetStateTests, ClosingCallsTheHandlerWhenThereIsOne) {
  const auto state = makeState();
  state->close();
  EXPECT_EQ(closes_, 1);
  // The last input, the close handler, is left empty here and no ports are passed. canClose has to
  // report this, so that a view can tell there is nothing to close.
  const auto without = State::make({"Strevio", {"1.0", "1"}, TarnLanguage::en, std::nullopt, {}});
  EXPECT_FALSE(without->canClose());
  // Calling an empty std::function throws, so close must check for the handler first.
  without->close();  // nothing to call
}

TEST_F(TarnFeedbackSheetStateTests, ATurkishSheetInAnEnglishInterfaceMixesAsTheRulesSay) {
  const auto state = makeState(TarnLanguage::tr);
  state->pasteFromClipboard();
  // Hints use the language given to the sheet, Turkish here, while the size and address errors
  // further down use the interface language and appear in English.
  EXPECT_EQ(state->statusHint(),
            "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a tıklayın.");
  // Three plain bytes are enough: pasting goes by the pasteboard type and the size, and does not
  // decode the picture.
  pasteboard_->setData(platform::Pasteboard::pngType, "png");
  state->pasteFromClipboard();
  EXPECT_EQ(state->statusHint(), "Panodaki ekran görüntüsü eklendi.");
  reader_->sizes = {{"/p/big.png", kLimit + 1}};
  picker_->answer = std::vector<std::string>{"/p/big.png"};
  state->pickScreenshotsFromDisk();
  EXPECT_EQ(state->errorMessage(), "Each screenshot must be smaller than 5 MB.");
  state->setEmail("bad");
  state->submitFeedback();
  ASSERT_TRUE(waitForAnswer(state));
  EXPECT_EQ(state->errorMessage(), "Please enter a valid email address.");
}

TEST_F(TarnFeedbackSheetStateTests, TheDiskSizeMessageFollowsTheInterfaceLanguage) {
  // The reverse of the previous test: the interface is Turkish and the sheet English, so the size
  // error comes out in Turkish and the hint in English.
  TarnLanguage::setCurrent(TarnLanguage::tr);
  const auto state = makeState(TarnLanguage::en);
  reader_->sizes = {{"/p/big.png", kLimit + 1}};
  picker_->answer = std::vector<std::string>{"/p/big.png"};
  state->pickScreenshotsFromDisk();
  EXPECT_EQ(state->errorMessage(), "Her ekran görüntüsü en fazla 5 MB olabilir.");
  state->pasteFromClipboard();
  EXPECT_EQ(state->statusHint(),
            "No image found on the clipboard right now. Take a screenshot first, then click Paste.");
}

TEST_F(TarnFeedbackSheetStateTests, ThumbnailsDecodeBoundedOnceAndUndecodableOnesAreAbsent) {
  const auto state = makeState();
  const auto png = platform::PNGCodec::encode(platform::GraphicsImage::filled(1120, 680, 200, 10, 10));
  ASSERT_TRUE(png.has_value());
  const TarnFeedbackScreenshot good(platform::Uuid(), "a.png", "image/png", *png);
  const TarnFeedbackScreenshot bad(platform::Uuid(), "b.png", "image/png", "not a picture");
  const auto image = state->thumbnail(good);
  ASSERT_TRUE(image.has_value());
  // The thumbnail must have exactly the state's own pixel size, not the 1120 by 680 of the source
  // picture.
  EXPECT_EQ(image->width, State::thumbnailPixelWidth);
  EXPECT_EQ(image->height, State::thumbnailPixelHeight);
  // Bytes that cannot be decoded give no image, and the caller gets an empty optional to handle.
  EXPECT_FALSE(state->thumbnail(bad).has_value());
  // Asking again for the same attachment has to give an equal image.
  EXPECT_EQ(state->thumbnail(good), image);
  // Bytes past the attachment limit count as a picture that does not decode, even when they hold one.
  std::string padded = *png;
  // Zero bytes are added after the valid PNG until it is 5,242,881 long, one over the limit, so
  // its size is what rules it out.
  padded.resize(kLimit + 1, '\0');
  const TarnFeedbackScreenshot tooBig(platform::Uuid(), "c.png", "image/png", padded);
  EXPECT_FALSE(state->thumbnail(tooBig).has_value());
}

}  // namespace
}  // namespace tarn
