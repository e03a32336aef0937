/*
 * Builds the showcase's feedback window, its unified title bar window and its floating panel,
 * connects them to the logger, the menus and the desktop's signals, and only then shows them. The
 * returned struct owns the windows and, in its kept list, the helpers that must live as long.
 * Callbacks reach the windows through raw pointers. A language chosen in the picker or the menu is
 * stored as the current one; the change then comes back through onLanguageChange, which makes the
 * picker again and sets the main menu anew.
 */
#include "bench/showcase/ShowcaseWindows.h"

#include "Platform/Shell/HostingView.h"
#include "Platform/Shell/MainQueue.h"
#include "Platform/ShellGtk/GtkMainLoop.h"
#include "Platform/ShellGtk/GtkSessionSleepMonitor.h"
#include "Platform/ShellGtk/GtkUrlLauncher.h"
#include "Platform/ShellGtk/GtkWindowHost.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/Url/Url.h"
#include "Platform/Shell/Application.h"
#include "TarnKit/Design/TarnGlassTokens.h"
#include "TarnKit/Design/TarnLanguagePicker.h"
#include "TarnKit/Design/TarnUnifiedHeaderBarModifier.h"
#include "TarnKit/Design/TarnWindowDragArea.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "bench/showcase/GtkFeedbackFilePicker.h"
#include "bench/showcase/ShowcaseHosting.h"
#include "bench/showcase/ShowcaseLanguage.h"

namespace showcase {

namespace {

using namespace platform::ui;
using platform::shell::HostingView;
using platform::shell::Window;
namespace WindowStyle = platform::shell::WindowStyle;
namespace tokens = tarn::TarnGlassTokens;

// Shared by the sheet, the logger and the badge. The launch line logged in openShowcaseWindows
// spells out the same 2.4.1 and 318 by hand, so the two change together.
const tarn::TarnAppVersion kVersion{"2.4.1", "318"};

// Gives a function rather than a string, so the language is looked up at each call. It keeps the
// bare pointers, so pass literals or other text that outlives the menus.
tarn::TarnMenuElement::Title text(const char* en, const char* tr) {
  return [en, tr] { return tarn::tarnText(en, tr); };
}

// The suite's menus: the language follows the defaults, so a choice in the picker or the menu shows in the
// labels the next time a menu opens.
std::shared_ptr<tarn::TarnAppMenuController> suiteMenus(ShowcaseWindows& windows) {
  using platform::shell::KeyModifierMask;
  const auto choose = [](tarn::TarnLanguage language) { tarn::TarnLanguage::setCurrent(language); };
  // The action holds the feedback window's raw pointer, as the panel's item below does with its
  // own, so neither may be chosen after its window is destroyed.
  std::vector<tarn::TarnMenuElement> file{tarn::TarnMenuElement::item(
      text("Feedback…", "Geri Bildirim…"), "f", KeyModifierMask::command | KeyModifierMask::shift, {}, {},
      false, [feedback = windows.feedback.get()] { feedback->makeKeyAndOrderFront(); })};
  std::vector<tarn::TarnCustomMenu> custom{tarn::TarnCustomMenu(
      text("View", "G\u00f6r\u00fcn\u00fcm"),
      {tarn::TarnMenuElement::item(text("Show Floating Panel", "Y\u00fczen Paneli G\u00f6ster"), "p",
                                   KeyModifierMask::command, {}, {}, false,
                                   [panel = windows.floating.get()] { panel->orderFront(); }),
       tarn::TarnMenuElement::divider(), tarn::TarnMenuElement::languageSubmenu(&tarn::TarnLanguage::current, choose)})};
  return std::make_shared<tarn::TarnAppMenuController>("Strevio", &tarn::TarnLanguage::current, tarn::TarnMenuElement::Title{},
                                                       std::function<void()>{}, file, std::nullopt, custom, "w",
                                                       KeyModifierMask::command);
}

}  // namespace

ShowcaseWindows openShowcaseWindows(const std::string& logFolder) {
  ShowcaseWindows windows;
  // The sheet and the badge are given this fixed language when they are made; the picker and the
  // menus ask for the current one instead.
  const tarn::TarnLanguage language = tarn::TarnLanguage::en;

  // The sheet's close button orders its window out; the window is made after the sheet it shows.
  const auto feedbackWindow = std::make_shared<Window*>(nullptr);
  // The desktop's clipboard (the general pasteboard), file chooser and browser.
  tarn::TarnFeedbackSheetPorts ports;
  ports.filePicker = std::make_shared<GtkFeedbackFilePicker>();
  ports.opener = [](const platform::Url& url) { platform::shell::gtk::GtkUrlLauncher::open(url.absoluteString()); };
  // The sheet's backdrop moves while the desktop shows its window and the screens are awake.
  auto backdrop = tarn::TarnAtmosphericBackdropNSView::systemProviders();
  std::shared_ptr<platform::shell::gtk::GtkSessionSleepMonitor> screens;
  // Without a GTK host the cast gives null: the backdrop keeps the system providers and screens
  // stays empty.
  if (auto* host = dynamic_cast<platform::shell::gtk::GtkWindowHost*>(platform::shell::WindowHost::current())) {
    backdrop.application = host->desktopSignals();
    backdrop.occlusion = host->desktopSignals();
    backdrop.miniaturized = host->desktopSignals();
    screens = std::make_shared<platform::shell::gtk::GtkSessionSleepMonitor>();
    host->watchScreenSleep(screens);
    backdrop.screens = screens;
  }
  windows.feedbackSheet = std::make_shared<tarn::TarnFeedbackSheet>(
      "Strevio", kVersion, tarn::TarnProductPalette::deepViolet, language, std::string("https://feedback.invalid"),
      [slot = feedbackWindow] {
        // The slot holds null until the window is made below, and a close before then does
        // nothing.
        if (*slot) (*slot)->orderOut({});
      },
      ports, backdrop);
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
  // The picker shows the language it was made in: it is made again when the language changes.
  const auto makePicker = [] {
    return std::make_shared<tarn::TarnLanguagePicker>(
        std::nullopt, &tarn::TarnLanguage::current,
        [](tarn::TarnLanguage language) { tarn::TarnLanguage::setCurrent(language); }, true);
  };
  // A pointer to a pointer: the view function and the language reaction share the outer one, so a
  // picker put into it is found at the next rebuild.
  auto picker = std::make_shared<std::shared_ptr<tarn::TarnLanguagePicker>>(makePicker());
  windows.versionBadge = badge;
  // Without a GTK host screens is null here, which only adds an empty entry.
  windows.kept = {logger, picker, screens};
  // A suite application's window: the content runs under the title bar, the desktop's window buttons float over
  // its top-left corner and the kit's header bar beside them holds the badge; its empty parts move the window.
  windows.chrome = std::make_unique<Window>(
      platform::Rect{500, 300, 760, 600},
      WindowStyle::titled | WindowStyle::closable | WindowStyle::miniaturizable | WindowStyle::resizable,
      platform::shell::WindowBacking::buffered, false);
  windows.chrome->setTitle("Version and logs");
  windows.chrome->setBackgroundColor(kGround);
  // The titlebar observer's reactions run on a queue the main loop serves while the windows live.
  auto titlebarQueue = std::make_shared<platform::shell::MainQueue>(nullptr);
  platform::shell::gtk::GtkMainLoop::attach(*titlebarQueue);
  // This entry serves for its deleter, which detaches the queue when the kept list goes. The copy
  // of titlebarQueue inside the deleter keeps the queue alive until that has happened.
  windows.kept.push_back(std::shared_ptr<void>(
      titlebarQueue.get(), [titlebarQueue](void*) { platform::shell::gtk::GtkMainLoop::detach(*titlebarQueue); }));
  windows.titlebar = tarn::TarnUnifiedTitlebarWindowModifier::make(
      tarn::TarnUnifiedTitlebarMode::unifiedHeader, tarn::TarnUnifiedTitlebarMetrics::fullscreenLeadingMargin,
      tarn::TarnUnifiedTitlebarMetrics::trafficLightGap, titlebarQueue);
  windows.chrome->setContentView(live([badge, picker, titlebar = std::weak_ptr(windows.titlebar)] {
    const auto modifier = titlebar.lock();
    // A function of the metrics, so the modifier can supply its own and the same layout also
    // serves the fallback below.
    const auto content = [&](const tarn::TarnUnifiedTitlebarMetrics& metrics) {
      const View header = tarn::tarnUnifiedHeaderBar(
          HStack({Text("Strevio").font(ViewFont::system(14, 700)).foreground(tokens::textPrimary), Spacer(),
                  badge->body()},
                 10),
          metrics, tarn::TarnUnifiedTitlebarMetrics::standardHeight, 12, 8,
          platform::GraphicsColor::rgb(0, 0, 0, 0.25));
      return VStack({header, VStack({(*picker)->body(), Spacer()}, 14, HorizontalAlignment::leading).padding(14)}, 0,
                    HorizontalAlignment::leading);
    };
    // The view holds the modifier weakly; once that is gone, the header is laid out with the
    // unmeasured metrics.
    return modifier ? modifier->body(content) : content(tarn::TarnUnifiedTitlebarMetrics::unmeasured());
  }));
  // Gets back the hosting view that live made, so this has to come after setContentView.
  if (auto* hosting = dynamic_cast<HostingView*>(windows.chrome->contentView())) {
    // New title bar metrics ask for a rebuild, in which the view function runs again and the
    // header takes them up.
    windows.titlebar->store().onChange = [hosting] { hosting->session().setNeedsRebuild(); };
    hosting->hostNativeView(tarn::TarnUnifiedTitlebarWindowModifier::bridgeIdentifier,
                            windows.titlebar->makeBridgeView());
    hosting->hostNativeView(tarn::TarnWindowDragArea::defaultIdentifier, tarn::TarnWindowDragArea::makeNSView());
  }

  windows.floating = std::make_unique<tarn::TarnDraggableFloatingPanel>(
      platform::Rect{640, 120, 240, 120}, WindowStyle::borderless, platform::shell::WindowBacking::buffered, false);
  windows.floating->setTitle("Floating panel");
  windows.floating->setFloatingPanel(true);
  windows.floating->setBackgroundColor(kGround);
  auto* floating = windows.floating.get();
  // The panel owns this callback, so the raw pointer to the panel cannot outlive it.
  windows.floating->onEscapePressed = [floating] { floating->orderOut({}); };
  // The frame at the end repeats the panel's own size, 240 by 120; change both together.
  windows.floating->setContentView(live([] {
    return VStack({Text("Drag me by the background").font(ViewFont::system(13, 600)).foreground(tokens::textPrimary),
                   Text("Escape hides me").font(ViewFont::system(11)).foreground(tokens::textSecondary)},
                  6)
        .padding(16)
        .frame(FrameSpec{240, 120, {}, {}, {}, {}, {}, {}, {}});
  }));

  // Comes after the feedback window and the panel are made, because suiteMenus copies their raw
  // pointers and would otherwise store null.
  windows.menus = suiteMenus(windows);
  // With no shared application the menus are still made and kept, but not installed.
  if (platform::shell::Application* application = platform::shell::Application::shared()) {
    application->setMainMenu(windows.menus->mainMenu());
    application->setWindowsMenu(windows.menus->windowsMenu());
  }
  // A language chosen in the picker or the language menu shows at once: the picker in the new language, the menu
  // bars with the new titles (the host builds them again for a main menu set anew).
  windows.kept.push_back(onLanguageChange([picker, makePicker, chrome = windows.chrome.get(), menus = windows.menus] {
    *picker = makePicker();
    // The new picker is already in its slot when the rebuild is asked for. The raw chrome pointer
    // holds because kept is declared after chrome in the struct and so is destroyed first, which
    // ends this reaction before the window goes.
    if (auto* hosting = dynamic_cast<HostingView*>(chrome->contentView())) hosting->session().setNeedsRebuild();
    platform::shell::Application* application = platform::shell::Application::shared();
    // Set again only while the suite's menu is still the installed one, so a main menu put there
    // by someone else since is not replaced.
    if (application && application->mainMenu() == menus->mainMenu()) application->setMainMenu(menus->mainMenu());
  }));
  // Only the feedback window asks to be the key window; the other two come to the front without
  // taking the keyboard.
  windows.feedback->makeKeyAndOrderFront();
  windows.chrome->orderFront();
  windows.floating->orderFront();
  // The windows live on the heap, so the raw pointers in the callbacks stay valid when the struct
  // is moved.
  return windows;
}

}  // namespace showcase
