#include "bench/showcase/ShowcaseWindows.h"

#include "Platform/Shell/HostingView.h"
#include "Platform/ShellGtk/GtkUrlLauncher.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/Url/Url.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnVersionBadgeButton.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "bench/showcase/GtkFeedbackFilePicker.h"

namespace showcase {

namespace {

using namespace platform::ui;
using platform::shell::HostingView;
using platform::shell::Window;
namespace WindowStyle = platform::shell::WindowStyle;
namespace tokens = tarn::TarnGlassTokens;

const tarn::TarnAppVersion kVersion{"2.4.1", "318"};
// Under the glass surfaces, which are translucent.
constexpr platform::GraphicsColor kGround = platform::GraphicsColor::rgb(0.07, 0.06, 0.12);

// A hosting view whose tree is built again from the view model at every rebuild.
std::unique_ptr<HostingView> live(std::function<View()> body) {
  static const auto measurer = std::make_shared<PangoTextMeasurer>(1);
  auto hosting = std::make_unique<HostingView>(body(), measurer);
  hosting->session().setContent(std::move(body));
  return hosting;
}

}  // namespace

ShowcaseWindows openShowcaseWindows(const std::string& logFolder) {
  ShowcaseWindows windows;
  const tarn::TarnLanguage language = tarn::TarnLanguage::en;

  // The sheet's close button orders its window out; the window is made after the sheet it shows.
  const auto feedbackWindow = std::make_shared<Window*>(nullptr);
  // The desktop's clipboard (the general pasteboard), file chooser and browser.
  tarn::TarnFeedbackSheetPorts ports;
  ports.filePicker = std::make_shared<GtkFeedbackFilePicker>();
  ports.opener = [](const platform::Url& url) { platform::shell::gtk::GtkUrlLauncher::open(url.absoluteString()); };
  windows.feedbackSheet = std::make_shared<tarn::TarnFeedbackSheet>(
      "Strevio", kVersion, tarn::TarnProductPalette::deepViolet, language, std::string("https://feedback.invalid"),
      [slot = feedbackWindow] {
        if (*slot) (*slot)->orderOut({});
      },
      ports);
  windows.feedback = std::make_unique<Window>(platform::Rect{40, 60, 560, 860},
                                              WindowStyle::titled | WindowStyle::closable | WindowStyle::resizable,
                                              platform::shell::WindowBacking::buffered, false);
  *feedbackWindow = windows.feedback.get();
  windows.feedback->setTitle("Feedback");
  windows.feedback->setBackgroundColor(kGround);
  windows.feedback->setContentView(live([sheet = windows.feedbackSheet] { return sheet->body(); }));

  auto logger = std::make_shared<tarn::TarnAppLogger>("Strevio", platform::Url::fileURL(logFolder, true), 2097152, 5,
                                                      [] { return kVersion; });
  logger->log(tarn::TarnLogLevel::info, "lifecycle", "Strevio v2.4.1 (318) launched in the showcase");
  const auto badge = tarn::TarnVersionBadgeButton::make("Strevio", kVersion, logger,
                                                        tarn::TarnProductPalette::deepViolet, language, true, true);
  windows.kept = {logger, badge};
  windows.chrome = std::make_unique<Window>(platform::Rect{660, 520, 460, 300},
                                            WindowStyle::titled | WindowStyle::closable | WindowStyle::resizable,
                                            platform::shell::WindowBacking::buffered, false);
  windows.chrome->setTitle("Version and logs");
  windows.chrome->setBackgroundColor(kGround);
  windows.chrome->setContentView(live([badge] {
    return VStack({HStack({Text("Strevio").font(ViewFont::system(14, 700)).foreground(tokens::textPrimary), Spacer(),
                           badge->body()},
                          10),
                   Spacer()})
        .padding(14);
  }));

  windows.floating = std::make_unique<tarn::TarnDraggableFloatingPanel>(
      platform::Rect{660, 300, 240, 120}, WindowStyle::borderless, platform::shell::WindowBacking::buffered, false);
  windows.floating->setTitle("Floating panel");
  windows.floating->setFloatingPanel(true);
  windows.floating->setBackgroundColor(kGround);
  auto* floating = windows.floating.get();
  windows.floating->onEscapePressed = [floating] { floating->orderOut({}); };
  windows.floating->setContentView(live([] {
    return VStack({Text("Drag me by the background").font(ViewFont::system(13, 600)).foreground(tokens::textPrimary),
                   Text("Escape hides me").font(ViewFont::system(11)).foreground(tokens::textSecondary)},
                  6)
        .padding(16)
        .frame(FrameSpec{240, 120, {}, {}, {}, {}, {}, {}, {}});
  }));

  windows.feedback->makeKeyAndOrderFront();
  windows.chrome->orderFront();
  windows.floating->orderFront();
  return windows;
}

}  // namespace showcase
