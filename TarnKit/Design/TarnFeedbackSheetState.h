#pragma once
// The state of the feedback sheet and the actions behind its controls: the kind, the four fields, the
// attached screenshots, the error row, the hint under the screenshots heading, and the receipt that
// takes the form's place once the report went through.
//
// Main thread only. The state is owned by the sheet through a shared pointer; a submission in flight
// holds it weakly and lands nowhere once the sheet is gone. Every change calls the change handler, so
// the sheet draws itself again. The sheet checks nothing the feedback service checks: address, title
// and details are the service's to refuse.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Uuid.h"
#include "Platform/Graphics/GraphicsImage.h"
#include "TarnKit/Cloud/TarnFeedbackKind.h"
#include "TarnKit/Cloud/TarnFeedbackReceipt.h"
#include "TarnKit/Cloud/TarnFeedbackScreenshot.h"
#include "TarnKit/Design/TarnFeedbackSheetPorts.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnAppVersion.h"

namespace tarn {

class TarnFeedbackSheetState : public std::enable_shared_from_this<TarnFeedbackSheetState> {
 public:
  // The sheet's inputs that the actions use; fixed for the life of the sheet.
  struct Inputs {
    std::string appName;
    TarnAppVersion version;
    TarnLanguage language = TarnLanguage::en;
    // Override of the feedback site's address, handed to the service unchanged.
    std::optional<std::string> baseURL;
    // Closes the sheet; without one the sheet offers no way to close itself.
    std::function<void()> onClose;
  };

  // The size a thumbnail is decoded at: twice the tile's picture of 112 x 68 points.
  static constexpr uint32_t thumbnailPixelWidth = 224;
  static constexpr uint32_t thumbnailPixelHeight = 136;

  static std::shared_ptr<TarnFeedbackSheetState> make(Inputs inputs, TarnFeedbackSheetPorts ports = {});

  const Inputs& inputs() const { return inputs_; }

  // Called after every change of the state.
  void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

  TarnFeedbackKind kind() const { return kind_; }
  const std::string& email() const { return email_; }
  const std::string& senderName() const { return senderName_; }
  const std::string& subject() const { return subject_; }
  const std::string& message() const { return message_; }
  const std::vector<TarnFeedbackScreenshot>& screenshots() const { return screenshots_; }
  bool isSubmitting() const { return isSubmitting_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  const std::optional<std::string>& statusHint() const { return statusHint_; }
  const std::optional<TarnFeedbackReceipt>& receipt() const { return receipt_; }
  // Composing while there is no receipt.
  bool isShowingReceipt() const { return receipt_.has_value(); }
  bool canClose() const { return static_cast<bool>(inputs_.onClose); }

  // The inputs edit these directly, every keystroke included.
  void setEmail(std::string value);
  void setSenderName(std::string value);
  void setSubject(std::string value);
  void setMessage(std::string value);

  // The actions.
  void selectKind(TarnFeedbackKind kind);
  void pasteFromClipboard();
  // Shows the open panel modally and attaches what was chosen.
  void pickScreenshotsFromDisk();
  void removeScreenshot(const platform::Uuid& id);
  // Starts the submission and returns at once.
  void submitFeedback();
  void startAnotherNote();
  void openInBrowser() const;
  void close() const;

  // The screenshot's picture at the thumbnail size, decoded once per screenshot; nothing when its
  // bytes do not decode as an image within the decoder's caps.
  std::optional<platform::GraphicsImage> thumbnail(const TarnFeedbackScreenshot& screenshot);

  // The content type a chosen file is sent with, from its name's extension in lower case.
  static std::string mimeType(std::string_view filename);
  // A chosen file as an attachment: a new id, the last path component, the type from the extension.
  static TarnFeedbackScreenshot screenshotFromFile(const std::string& path, std::string bytes);
  // The open panel's own size message, in the interface language in force.
  static std::string fileTooLargeMessage();

  TarnFeedbackSheetState(const TarnFeedbackSheetState&) = delete;
  TarnFeedbackSheetState& operator=(const TarnFeedbackSheetState&) = delete;

 private:
  friend struct TarnFeedbackSheetSubmission;

  TarnFeedbackSheetState(Inputs inputs, TarnFeedbackSheetPorts ports);
  void changed() const;
  // The end of a submission: the receipt, else the error's text.
  void submissionEnded(std::optional<TarnFeedbackReceipt> receipt, std::string error);

  Inputs inputs_;
  TarnFeedbackSheetPorts ports_;
  std::function<void()> onChange_;

  TarnFeedbackKind kind_ = TarnFeedbackKind::feature;
  std::string email_;
  std::string senderName_;
  std::string subject_;
  std::string message_;
  std::vector<TarnFeedbackScreenshot> screenshots_;
  bool isSubmitting_ = false;
  std::optional<std::string> errorMessage_;
  std::optional<std::string> statusHint_;
  std::optional<TarnFeedbackReceipt> receipt_;

  std::map<platform::Uuid, std::optional<platform::GraphicsImage>> thumbnails_;
};

}  // namespace tarn
