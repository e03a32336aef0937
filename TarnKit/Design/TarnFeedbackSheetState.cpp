/*
 * Holds what the user is composing and turns the sheet's controls into changes of it. Pasted and
 * picked pictures pass a count and a size check on their way into one list, with decoded
 * thumbnails cached beside it by id. Sending copies the fields into a separate value, submits that
 * copy on a worker, and comes back on the main thread with a receipt or an error text. Fields are
 * written before changed() is called, because the handler runs synchronously and may read them.
 */
#include "TarnKit/Design/TarnFeedbackSheetState.h"

#include <chrono>
#include <exception>
#include <utility>

#include <asio.hpp>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/MainTask.h"
#include "Platform/Imaging/ImageThumbnailDecoder.h"
#include "Platform/Text/UnicodeText.h"
#include "TarnKit/Cloud/TarnFeedbackError.h"
#include "TarnKit/Design/TarnLocalFeedbackFileReader.h"
#include "TarnKit/Design/TarnZenityFilePicker.h"
#include "TarnKit/Localization/TarnLocalization.h"

namespace tarn {

namespace {

constexpr std::size_t kMaxScreenshots = TarnFeedbackService::maxScreenshots;
constexpr std::size_t kMaxBytes = TarnFeedbackService::maxScreenshotBytes;

std::string tooManyText() {
  return TarnFeedbackError::tooManyScreenshots(static_cast<int64_t>(kMaxScreenshots)).errorDescription();
}

int64_t systemUnixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// What Send took from the sheet when it was pressed: later edits do not reach the report.
struct TarnFeedbackSheetSubmission {
  std::string appName;
  TarnAppVersion version;
  TarnFeedbackKind kind = TarnFeedbackKind::feature;
  std::string email;
  std::string senderName;
  std::string subject;
  std::string message;
  std::vector<TarnFeedbackScreenshot> screenshots;
  TarnLanguage language = TarnLanguage::en;
  std::optional<std::string> baseURL;
  std::shared_ptr<platform::HttpTransport> session;

  // Both parameters are taken by value so the coroutine frame owns them; the caller has returned
  // long before the submission ends, and references would dangle.
  static asio::awaitable<void> run(std::weak_ptr<TarnFeedbackSheetState> weakState,
                                   TarnFeedbackSheetSubmission values) {
    // The lambda takes the values over, so the worker reads its own copy and never touches the
    // state.
    auto work = [values = std::move(values)] {
      return TarnFeedbackService::submit(values.appName, values.version, values.kind, values.email, values.senderName,
                                         values.subject, values.message, values.screenshots, values.language,
                                         values.baseURL, values.session);
    };
    // An empty receipt is what marks failure, so every catch clause only has to fill in the error
    // text.
    std::optional<TarnFeedbackReceipt> receipt;
    std::string error;
    // The texts are made here, back on the main thread, where the interface language is read.
    try {
      receipt = co_await platform::runOnWorker(std::move(work));
    } catch (const TarnFeedbackError& failure) {
      error = failure.errorDescription();
    } catch (const std::exception& failure) {
      error = failure.what();
    } catch (...) {
      error = tarnText("The feedback could not be sent.", "Geri bildirim gönderilemedi.");
    }
    // The lock keeps the state alive for the length of this call. If it has already gone, the
    // result is dropped.
    if (const auto state = weakState.lock()) state->submissionEnded(std::move(receipt), std::move(error));
  }
};

// The constructor is private, so make_shared cannot reach it. Shared ownership is required:
// submitFeedback() calls weak_from_this(), which gives an empty pointer on an object no shared
// pointer owns.
std::shared_ptr<TarnFeedbackSheetState> TarnFeedbackSheetState::make(Inputs inputs, TarnFeedbackSheetPorts ports) {
  return std::shared_ptr<TarnFeedbackSheetState>(new TarnFeedbackSheetState(std::move(inputs), std::move(ports)));
}

TarnFeedbackSheetState::TarnFeedbackSheetState(Inputs inputs, TarnFeedbackSheetPorts ports)
    : inputs_(std::move(inputs)), ports_(std::move(ports)) {}

void TarnFeedbackSheetState::changed() const {
  if (onChange_) onChange_();
}

void TarnFeedbackSheetState::setEmail(std::string value) {
  email_ = std::move(value);
  changed();
}

void TarnFeedbackSheetState::setSenderName(std::string value) {
  senderName_ = std::move(value);
  changed();
}

void TarnFeedbackSheetState::setSubject(std::string value) {
  subject_ = std::move(value);
  changed();
}

void TarnFeedbackSheetState::setMessage(std::string value) {
  message_ = std::move(value);
  changed();
}

void TarnFeedbackSheetState::selectKind(TarnFeedbackKind kind) {
  kind_ = kind;
  changed();
}

// Checks the count before touching the clipboard. Every exit calls changed(), since the old error
// has been cleared by then even if nothing is attached.
void TarnFeedbackSheetState::pasteFromClipboard() {
  errorMessage_.reset();
  if (screenshots_.size() >= kMaxScreenshots) {
    errorMessage_ = tooManyText();
    changed();
    return;
  }
  const std::shared_ptr<platform::Pasteboard> pasteboard =
      ports_.pasteboard ? ports_.pasteboard : platform::Pasteboard::general();
  const int64_t seconds = ports_.unixSeconds ? ports_.unixSeconds() : systemUnixSeconds();
  std::optional<TarnFeedbackScreenshot> screenshot =
      pasteboard ? TarnFeedbackService::readScreenshot(*pasteboard, seconds) : std::nullopt;
  // An empty clipboard is reported as a hint, not as an error.
  if (!screenshot) {
    statusHint_ = tarnText("No image found on the clipboard right now. Take a screenshot first, then click Paste.",
                           "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a tıklayın.",
                           inputs_.language);
    changed();
    return;
  }
  // A picture of exactly kMaxBytes is accepted. The message gives the limit in whole megabytes by
  // integer division: 5,242,880 bytes would read as 5.
  if (screenshot->data.size() > kMaxBytes) {
    errorMessage_ =
        TarnFeedbackError::screenshotTooLarge(static_cast<int64_t>(kMaxBytes / (1024 * 1024))).errorDescription();
    changed();
    return;
  }
  screenshots_.push_back(std::move(*screenshot));
  statusHint_ = tarnText("Screenshot pasted from clipboard.", "Panodaki ekran görüntüsü eklendi.", inputs_.language);
  changed();
}

void TarnFeedbackSheetState::pickScreenshotsFromDisk() {
  errorMessage_.reset();
  // The default picker and reader are made on first use and kept in ports_ for later picks.
  if (!ports_.filePicker) ports_.filePicker = std::make_shared<TarnZenityFilePicker>();
  const std::optional<std::vector<std::string>> paths = ports_.filePicker->chooseImages();
  // No path list means nothing to attach, but the cleared error row still has to be redrawn.
  if (!paths) {
    changed();
    return;
  }
  if (!ports_.fileReader) ports_.fileReader = std::make_shared<TarnLocalFeedbackFileReader>();
  for (const std::string& path : *paths) {
    // The count is checked before each read. With one slot left and three readable files, the
    // first is attached, the second sets the message and ends the loop, and the third is never
    // read.
    if (screenshots_.size() >= kMaxScreenshots) {
      errorMessage_ = tooManyText();
      break;
    }
    TarnFeedbackFileReader::Result file = ports_.fileReader->read(path, kMaxBytes);
    if (file.outcome == TarnFeedbackFileReader::Result::Outcome::tooLarge) {
      errorMessage_ = fileTooLargeMessage();
      // One oversized file does not stop the rest. Its message stays even if later files are
      // attached, unless the count message replaces it.
      continue;
    }
    // Other failed reads and empty files are passed over without a message.
    if (file.outcome != TarnFeedbackFileReader::Result::Outcome::read || file.bytes.empty()) continue;
    screenshots_.push_back(screenshotFromFile(path, std::move(file.bytes)));
  }
  changed();
}

void TarnFeedbackSheetState::removeScreenshot(const platform::Uuid& id) {
  // Erasing by id removes nothing when the id is unknown. The cached thumbnail goes with its
  // screenshot so the map does not keep pictures that are no longer attached.
  std::erase_if(screenshots_, [&](const TarnFeedbackScreenshot& screenshot) { return screenshot.id == id; });
  thumbnails_.erase(id);
  changed();
}

void TarnFeedbackSheetState::submitFeedback() {
  errorMessage_.reset();
  // The flag is set and announced before the task is spawned, so the sheet can show that it is
  // sending before the submission reports its end.
  isSubmitting_ = true;
  changed();
  // The initialisers follow the member order of the struct. Address, name, subject and message are
  // four strings in a row, so swapping two would still compile.
  TarnFeedbackSheetSubmission values{inputs_.appName,
                                     inputs_.version,
                                     kind_,
                                     email_,
                                     senderName_,
                                     subject_,
                                     message_,
                                     screenshots_,
                                     inputs_.language,
                                     inputs_.baseURL,
                                     ports_.session ? ports_.session : platform::HttpTransport::shared()};
  // Neither kept nor cancelled: closing the sheet lets the report go on.
  (void)platform::MainTask::spawn(TarnFeedbackSheetSubmission::run(weak_from_this(), std::move(values)));
}

// Runs for success and failure alike. A failure leaves the fields and screenshots as they are, so
// the user can send again without retyping.
void TarnFeedbackSheetState::submissionEnded(std::optional<TarnFeedbackReceipt> receipt, std::string error) {
  isSubmitting_ = false;
  if (receipt) {
    receipt_ = std::move(*receipt);
  } else {
    errorMessage_ = std::move(error);
  }
  changed();
}

// Clearing the receipt brings the form back. The address, the name and the kind are kept for the
// next note.
void TarnFeedbackSheetState::startAnotherNote() {
  receipt_.reset();
  subject_.clear();
  message_.clear();
  screenshots_.clear();
  thumbnails_.clear();
  errorMessage_.reset();
  changed();
}

// Hands over the kind but not the typed text or the screenshots.
void TarnFeedbackSheetState::openInBrowser() const {
  TarnFeedbackService::openInBrowser(inputs_.appName, inputs_.version, kind_, inputs_.language, inputs_.baseURL,
                                     ports_.opener);
}

void TarnFeedbackSheetState::close() const {
  if (inputs_.onClose) inputs_.onClose();
}

// Does not call changed(), so it can be used while the sheet is being drawn without asking for
// another drawing.
std::optional<platform::GraphicsImage> TarnFeedbackSheetState::thumbnail(const TarnFeedbackScreenshot& screenshot) {
  if (const auto found = thumbnails_.find(screenshot.id); found != thumbnails_.end()) return found->second;
  platform::ImageThumbnailDecoder::Limits limits;
  limits.maxBytes = kMaxBytes;
  limits.boxWidth = thumbnailPixelWidth;
  limits.boxHeight = thumbnailPixelHeight;
  std::optional<platform::GraphicsImage> image = platform::ImageThumbnailDecoder::decode(screenshot.data, limits);
  // A failed decode is cached as an empty value too, so broken bytes are not decoded again on each
  // drawing.
  thumbnails_.emplace(screenshot.id, image);
  return image;
}

// Only the last extension counts: "shot.final.JPG" gives "jpg" and so image/jpeg. Unknown
// extensions such as "bmp", and a missing one, fall back to image/png.
std::string TarnFeedbackSheetState::mimeType(std::string_view filename) {
  const std::size_t dot = filename.rfind('.');
  // A name that only starts with a dot has no extension.
  if (dot == std::string_view::npos || dot == 0) return "image/png";
  std::string extension(filename.substr(dot + 1));
  // Lowers ASCII letters only, which keeps the result independent of the locale.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "webp") return "image/webp";
  if (extension == "gif") return "image/gif";
  return "image/png";
}

TarnFeedbackScreenshot TarnFeedbackSheetState::screenshotFromFile(const std::string& path, std::string bytes) {
  // The view points into `path` and is only narrowed, then copied into the attachment.
  // "/tmp/shots/a.webp" becomes "a.webp"; trailing slashes are dropped first so the last component
  // is not empty.
  std::string_view name(path);
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return TarnFeedbackScreenshot(platform::Uuid(), std::string(name), mimeType(name), std::move(bytes));
}

std::string TarnFeedbackSheetState::fileTooLargeMessage() {
  const std::string megabytes = std::to_string(kMaxBytes / (1024 * 1024));
  return tarnText("Each screenshot must be smaller than " + megabytes + " MB.",
                  "Her ekran görüntüsü en fazla " + megabytes + " MB olabilir.", TarnLanguage::current());
}

}  // namespace tarn
