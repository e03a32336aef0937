// The showcase's account windows on a real X server (see tests/Platform/ShellGtk/DesktopTest.h), on the real
// stores: the own API key typed into the AI settings card lands in the keyring (a private Secret Service), a
// model row chosen there becomes the configuration, a device sign-in runs against a fake gateway on 127.0.0.1
// and the header pill shows the balance it gives, and the pill opens the wallet popover.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Net/HttpTransport.h"
#include "Platform/Security/FileSecretItemBackend.h"
#include "Platform/Security/SecretServiceBackend.h"
#include "Platform/UI/ViewInteraction.h"
#include "Platform/UI/ViewQuery.h"
#include "TarnKit/Cloud/TarnAIModelCatalogStore.h"
#include "TarnKit/Cloud/TarnAIModelRegistry.h"
#include "TarnKit/Cloud/TarnCreditsAccountManager.h"
#include "TarnKit/Cloud/TarnCreditsAccountStore.h"
#include "TarnKit/Cloud/TarnCreditsError.h"
#include "TarnKit/Cloud/TarnKeychainBackend.h"
#include "TarnKit/Cloud/TarnKeychainStore.h"
#include "TarnKit/UI/TarnAIModelSelection.h"
#include "TarnKit/UI/TarnCreditsAccountStoreAdapter.h"
#include "TarnKit/UI/TarnModelCatalogStoreAdapter.h"
#include "TarnKit/UI/TarnPasteboardClipboard.h"
#include "TarnKit/UI/TarnRecordingURLOpener.h"
#include "bench/showcase/AccountWindows.h"
#include "tests/Platform/ShellGtk/DesktopTest.h"
#include "tests/Platform/ShellGtk/SurfaceOnScreen.h"
#include "tests/Support/FakeHttpServer.h"
#include "tests/Support/PrivateSecretService.h"
#include "tests/TarnKit/Cloud/LoopbackTestClient.h"

namespace platform::shell::gtk {
namespace {

using strevio::test::FakeHttpServer;

// A service name of the tests' own, so the deletes in SetUp and TearDown touch no item kept under
// another service.
constexpr const char* kKeyService = "com.veyra.strevio.showcase.test";
// The balance the tests wait for comes from here: 12340000 micros at 1000 micros a credit are
// 12340 credits, shown as "12,340 cr". The portal address is the prefix expected of the top-up and
// spending pages.
constexpr const char* kProfile =
    R"({"email":"ada@example.com","balance_micros":12340000,"available_micros":12340000,"credit_unit_micros":1000,)"
    R"("portal_url":"https://portal.example"})";
constexpr const char* kModels =
    R"({"credit_unit_micros":1000,"aliases":[],"providers":[{"id":"openai","name":"OpenAI","description":"",)"
    R"("status":"active","price_multiplier":1,"hold_usd":0.1,"models":["gpt"]}]})";

// A file that cannot be opened gives an empty text and no error, so a wrong path shows only later,
// in what the fake server hands out.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Each test gets its own scripted server, account manager, stores and windows. Input goes in as X
// events, and results are read at three ends: the window's view tree, the stores or the
// configuration, and the requests the server recorded. Since the work finishes on the GTK main
// loop, nearly every check after a click waits with runUntil instead of reading at once.
class ViewShowcaseAccountTests : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // A skip in the base SetUp does not leave this function by itself. Returning here leaves the
    // stores null, which is why TearDown tests the pointers before it uses them.
    if (IsSkipped()) return;
    // The keychain as the program reaches it: the session bus's Secret Service, here a private one; without
    // it the private file in the test's home, never a keyring of whoever runs the tests.
    if (!strevio::test::PrivateSecretService::shared().skipReason().empty())
      tarn::TarnKeychainBackend::useForTesting(std::make_shared<platform::FileSecretItemBackend>());
    // A key left by an earlier run would make the card start in its saved state. The delete has to
    // follow the choice of backend above, or it would go to another keyring.
    tarn::TarnKeychainStore::deleteItem(kKeyService, "openai");
    keychainChosen_ = true;
    // Every test starts in English (one that switches the language may have ended early).
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);

    // The folder carries the test's name, so a token or catalog saved by one test is not found by
    // the next. A parameterized test has its parameter's name after a slash, which gives each of
    // its runs a folder of its own.
    const std::string root =
        desktopProcess().home->root().path() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The gateway and the catalog server, on 127.0.0.1.
    server_.script("GET", "/v1/me", {200, kProfile, {}});
    // This is the gateway's own model list; the catalog file scripted below is a separate document
    // at another path.
    server_.script("GET", "/v1/ai/models", {200, kModels, {}});
    server_.script("POST", "/v1/logout", {204, "", {}});
    // The catalog served is the one bundled with the sources, so model ids that tests name, such
    // as anthropic/claude-3-5-haiku, must be in that file.
    server_.script(
        "GET", "/catalog/models.json",
        {200,
         readFile(std::string(STREVIO_SOURCE_DIR) + "/TarnKit/Resources/TarnKit_TarnKit.bundle/ai-models-default.json"),
         {}});
    // The manager keeps its files below the test's folder and talks to the fake server, whose
    // address is known only at run time.
    manager_ = std::make_shared<tarn::TarnCreditsAccountManager>(root + "/veyra", std::nullopt, server_.baseURL());
    // The test is the browser: nothing is opened.
    manager_->setBrowserOpener(tarn::TarnBrowserOpener([](const std::string&) { return true; }));
    tarn::TarnCreditsAccountStore::Environment environment;
    // Pages the store opens are recorded here and reported as opened. The list is guarded by
    // mutex_, so the opener may be called from any thread. It captures the fixture, so the store
    // must not call it once the fixture is gone.
    environment.opener = tarn::TarnBrowserOpener([this](const std::string& address) {
      std::lock_guard lock(mutex_);
      pagesOpened_.push_back(address);
      return true;
    });
    // The store shares the manager, so a token that a test saves through manager_ is the one the
    // store works with.
    store_ = tarn::TarnCreditsAccountStore::create(manager_, std::move(environment));
    registry_ = std::make_unique<tarn::TarnAIModelRegistry>(root + "/ai", server_.baseURL() + "/catalog/models.json",
                                                            platform::HttpTransport::shared());
    // The catalog store is built on the registry by reference, so the registry has to be made
    // first and destroyed last; the order of the members sees to the second.
    catalog_ = std::make_unique<tarn::TarnAIModelCatalogStore>(*registry_);
  }
  void TearDown() override {
    // The windows go first, because their views work through adapters on the stores that are wound
    // down next.
    windows_ = {};
    // A test that stopped halfway through a sign-in leaves it pending; it is cancelled while the
    // store and the fake gateway still exist.
    if (store_) store_->cancelPendingSignIn();
    // A catalog refresh runs to its end even when the card that asked for it is gone; the store and its registry
    // must outlive it.
    if (catalog_) GtkMainLoop::runUntil([&] { return !catalog_->isSyncing.value(); }, 10s);
    // A last short run of the main loop lets callbacks already queued run while the objects they
    // refer to are still alive.
    if (!IsSkipped()) GtkMainLoop::runFor(100ms);
    // Without this flag a skipped test would delete from a backend it never chose. The delete
    // comes before the override is lifted, while the backend chosen in SetUp is still the one in
    // use.
    if (keychainChosen_) {
      tarn::TarnKeychainStore::deleteItem(kKeyService, "openai");
      tarn::TarnKeychainBackend::useForTesting(nullptr);
    }
    DesktopTest::TearDown();
  }

  // Opens both windows on the stores and waits until they are drawn.
  void openWindows() {
    // The adapters wrap the same store_ and catalog_ the tests look at, so a click in a window and
    // a check on a store meet in one object.
    showcase::AccountStores stores;
    // There are two records of opened pages: opener_ takes those the views open themselves, such
    // as the Open Browser button, while pagesOpened_ takes those the store opens, such as the
    // top-up page.
    stores.credits = {std::make_shared<tarn::TarnCreditsAccountStoreAdapter>(store_), opener_,
                      std::make_shared<tarn::TarnPasteboardClipboard>()};
    stores.catalog = std::make_shared<tarn::TarnModelCatalogStoreAdapter>(*catalog_);
    // Service and account must be the pair that SetUp and TearDown delete and the key test loads.
    stores.keyService = kKeyService;
    stores.keyAccount = "openai";
    windows_ = showcase::openAccountWindows(std::move(stores));
    // A failed ASSERT leaves only the function it stands in. Callers of such helpers therefore
    // wrap them in ASSERT_NO_FATAL_FAILURE, or the test would go on with windows that never
    // appeared.
    ASSERT_NO_FATAL_FAILURE(waitUntilShown(windows_.all()));
  }
  // The card's window in front, once the catalog the fake server gives is in the card's rows.
  void openCard() {
    ASSERT_NO_FATAL_FAILURE(openWindows());
    ASSERT_NO_FATAL_FAILURE(activate(*windows_.aiSettings));
    // Both conditions count: rows can be there while a refresh is still running, and its end could
    // change the list under the clicks that follow.
    ASSERT_TRUE(
        GtkMainLoop::runUntil([&] { return !windows_.card->rows().empty() && !catalog_->isSyncing.value(); }, 10s));
  }

  // The window in front and key, so its first click reaches the tree.
  void activate(Window& window) {
    window.makeKeyAndOrderFront();
    // The window manager grants the focus in its own time, so the test waits for it; keys sent
    // earlier could go to the other window.
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return window.isKeyWindow(); }, 5s)) << window.title();
    GtkMainLoop::runFor(100ms);
  }

  // The live session of the window's view. A new layout may replace its tree, so nodes are looked
  // up again after the main loop has run rather than kept.
  ui::ViewInteractionSession& session(Window& window) { return hosting(window).session(); }

  // Clicks the node with the identifier, as laid out now; false when it is not there or not on screen.
  bool clickIdentifier(Window& window, const std::string& identifier) {
    const ui::LayoutNode* node = ui::ViewQuery::findIdentifier(session(window).tree(), identifier);
    if (!node) {
      // The failure recorded here names what was missing and where; the false that follows lets
      // the caller's ASSERT_TRUE end the test.
      ADD_FAILURE() << "no " << identifier << " in " << window.title();
      return false;
    }
    const Size size = session(window).size();
    // The click is a real pointer event, so a node below the window's edge would send it to
    // whatever is there. In a window 600 high a centre at y 700 fails here with its position. Only
    // the centre's y is looked at.
    if (node->frame.midY() <= 0 || node->frame.midY() >= size.height) {
      ADD_FAILURE() << identifier << " lies outside the window at y " << node->frame.midY();
      return false;
    }
    clickNode(window, *node);
    return true;
  }
  bool shows(Window& window, std::string_view text) {
    return ui::ViewQuery::findText(session(window).tree(), text) != nullptr;
  }
  bool showsIdentifier(Window& window, std::string_view identifier) {
    return ui::ViewQuery::findIdentifier(session(window).tree(), identifier) != nullptr;
  }
  // A masked field with that placeholder.
  bool showsSecureField(Window& window, const std::string& placeholder) {
    // One node has to meet all three conditions, so a plain field with the same placeholder does
    // not count. The tests use the placeholder to tell a card with a saved key from one without.
    return ui::ViewQuery::find(session(window).tree(), [&](const ui::LayoutNode& node) {
             return node.node->kind == ui::ViewKind::textField && node.node->secure &&
                    node.node->placeholder == placeholder;
           }) != nullptr;
  }
  std::string pillLabel() {
    // Gives an empty text when the label is not in the tree or holds no text, so it can be polled
    // while the pill changes.
    const ui::LayoutNode* label = ui::ViewQuery::findIdentifier(session(*windows_.credits).tree(), "pill.label");
    const auto texts = label ? ui::ViewQuery::texts(*label) : std::vector<std::string>{};
    return texts.empty() ? std::string() : texts.front();
  }
  std::size_t requestsTo(const std::string& method, const std::string& target) const {
    std::size_t count = 0;
    // Counts all matching requests since the server started, each comparison adding 0 or 1.
    // Nothing resets the count, so tests that expect a further request take the number beforehand
    // and wait for a larger one.
    for (const auto& request : server_.requests()) count += request.method == method && request.target == target;
    return count;
  }
  std::size_t pagesOpened() {
    // The same lock as in the store's opener, which may be adding a page at this moment.
    std::lock_guard lock(mutex_);
    return pagesOpened_.size();
  }
  // Clicks the field and types the text in place of what it held.
  void typeInto(Window& window, const std::string& identifier, const std::string& text) {
    ASSERT_TRUE(clickIdentifier(window, identifier));
    // The field under the identifier has the focus (not the one focused before the click).
    ASSERT_TRUE(GtkMainLoop::runUntil(
        [&] {
          const ui::LayoutNode* field = ui::ViewQuery::findIdentifier(session(window).tree(), identifier);
          const ui::LayoutNode* focused = session(window).focusedNode();
          // The identifier may sit on a node around the real field, so the focused node is
          // accepted when it lies at or below the node found. The session must also want text, or
          // the keys that follow would be lost.
          return field && focused && ui::ViewQuery::pathTo(*field, focused) && session(window).wantsTextInput();
        },
        5s))
        << identifier;
    // Control+A selects what the field holds, so the typed text replaces it instead of being added
    // to it.
    press(XK_a, XK_Control_L);
    // The selection is handled before the first letter arrives.
    GtkMainLoop::runFor(50ms);
    typeText(typist_, text);
  }
  // The pointer off every window, so that no hover look or tooltip shows.
  void pointerAway() {
    // Moves the pointer to a spot 5 pixels above the lower edge of the desktop; the -1 stands for
    // the screen the pointer is on.
    XTestFakeMotionEvent(typist_, -1, 1275, desktopHeight - 5, 0);
    // Xlib buffers requests, so without the flush the move could stay in the client while the loop
    // below waits.
    XFlush(typist_);
    GtkMainLoop::runFor(300ms);
  }

  // Declared first and so destroyed last: the manager, the store and the registry, which hold its
  // address, are gone before the server stops.
  FakeHttpServer server_;
  // Set once the keychain is the private one (a skipped test never reaches any).
  bool keychainChosen_ = false;
  // Guards pagesOpened_ alone. It must not be held while the main loop runs, as a page opened then
  // would wait for it.
  std::mutex mutex_;
  std::vector<std::string> pagesOpened_;
  std::shared_ptr<tarn::TarnRecordingURLOpener> opener_ = std::make_shared<tarn::TarnRecordingURLOpener>();
  std::shared_ptr<tarn::TarnCreditsAccountManager> manager_;
  std::shared_ptr<tarn::TarnCreditsAccountStore> store_;
  // Declared before catalog_, which refers to it, so it is destroyed after it.
  std::unique_ptr<tarn::TarnAIModelRegistry> registry_;
  std::unique_ptr<tarn::TarnAIModelCatalogStore> catalog_;
  // Declared last, so the windows would go before the stores even without TearDown, which already
  // empties this member.
  showcase::AccountWindows windows_;
};

TEST_F(ViewShowcaseAccountTests, AKeyTypedIntoTheCardIsSavedInTheKeychainAndAModelRowChosenBecomesTheModel) {
  ASSERT_NO_FATAL_FAILURE(openCard());
  Window& window = *windows_.aiSettings;
  tarn::TarnAIUnifiedSettingsCard& card = *windows_.card;

  // The own-key section starts folded: its provider tiles are in the tree only after this click,
  // and the key field only after a provider is chosen. Hence the wait after each step.
  ASSERT_TRUE(clickIdentifier(window, "card.ownKey.header"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "provider.openAI"); }, 5s));
  ASSERT_TRUE(clickIdentifier(window, "provider.openAI"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "key.field"); }, 5s));
  EXPECT_EQ(windows_.config->provider, tarn::TarnAIProvider::openAI);
  EXPECT_TRUE(showsSecureField(window, "sk-…")) << "the placeholder of a card without a saved key";

  ASSERT_TRUE(clickIdentifier(window, "key.field"));
  // The keys go to whichever field has the focus, so typing starts only once the session asks for
  // secure input.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return session(window).wantsSecureTextInput(); }, 5s));
  typeText(typist_, "sk-Showcase-42");
  // The card's state holds the typed key in plain form, and this is where it is compared. On
  // failure the message gives its length and not the text.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return card.uiState().apiKeyInput == "sk-Showcase-42"; }, 5s))
      << card.uiState().apiKeyInput.size() << " characters";
  // Looks for a piece from the middle of the key, so a partly shown key would be found as well as
  // a whole one.
  for (const std::string& text : ui::ViewQuery::texts(session(window).tree()))
    EXPECT_EQ(text.find("Showcase"), std::string::npos) << "a secure field's text stays out of the tree";

  ASSERT_TRUE(clickIdentifier(window, "key.save"));
  // The message marks the end of the save, so the keychain is read only after it.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "API key saved."); }, 5s));
  EXPECT_EQ(tarn::TarnKeychainStore::load(kKeyService, "openai"), "sk-Showcase-42");
  // With the private service missing, SetUp put the file backend in place and this cast would give
  // null, so the check is made only when the service is there.
  if (strevio::test::PrivateSecretService::shared().skipReason().empty()) {
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::SecretServiceBackend>(tarn::TarnKeychainBackend::current()))
        << "the key is kept in the keyring";
  }
  EXPECT_TRUE(card.uiState().apiKeyInput.empty()) << "a stored key leaves the field";
  // The application hands the saved state back: the badge and the Clear button show.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "key.savedBadge"); }, 5s));
  EXPECT_TRUE(showsSecureField(window, "Saved in Keychain — enter a new key to replace…"));
  ASSERT_TRUE(clickIdentifier(window, "key.clear"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "API key removed."); }, 5s));
  // The message alone would not show that the item is gone, so the store is asked too.
  EXPECT_FALSE(tarn::TarnKeychainStore::exists(kKeyService, "openai"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !showsIdentifier(window, "key.savedBadge"); }, 5s));

  // The own-key section folds away; the list of all models opens in its place and a row is chosen.
  ASSERT_TRUE(clickIdentifier(window, "card.ownKey.header"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !showsIdentifier(window, "key.tiles"); }, 5s));
  ASSERT_TRUE(clickIdentifier(window, "card.allModels.header"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "allModels.list"); }, 5s));
  // A copy of the rows, so the pointer kept in chosen stays valid when the card builds its rows
  // anew after the click.
  const std::vector<tarn::TarnUnifiedModelRowItem> rows = card.rows();
  const tarn::TarnUnifiedModelRowItem* chosen = nullptr;
  // Takes the first row that is not selected yet and is in the tree. A row already selected would
  // pass without any effect of the click, and one not laid out could not be clicked.
  for (const auto& row : rows)
    if (!tarn::TarnAIModelSelection::isRowSelected(row, windows_.config->model) &&
        showsIdentifier(window, "model." + row.id)) {
      chosen = &row;
      break;
    }
  ASSERT_TRUE(chosen) << rows.size() << " rows";
  ASSERT_TRUE(clickIdentifier(window, "model." + chosen->id));
  // Selection is asked with the same function that passed over the rows already selected, so the
  // row's id and the configured model are not compared as plain strings here.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return tarn::TarnAIModelSelection::isRowSelected(*chosen, windows_.config->model); }, 5s))
      << chosen->id << " -> " << windows_.config->model;
}

TEST_F(ViewShowcaseAccountTests, ADeviceSignInShowsItsCodeAndThePillTheBalanceTheGatewayGives) {
  // The reply of a device sign-in: the code to show, the pages to open, a life of 600 seconds and
  // a poll each second. The short interval lets the approval further down be noticed well within
  // its 15 seconds.
  server_.script("POST", "/v1/device/code",
                 {200,
                  R"({"device_code":"dc","user_code":"WXYZ-2345","verification_uri":"https://portal.example/cihaz",)"
                  R"("verification_uri_complete":"https://portal.example/cihaz?c=WXYZ","expires_in":600,"interval":1})",
                  {}});
  // In the device flow this error means that the person has not answered yet, so the client keeps
  // asking and the code stays on screen until the script is changed.
  server_.script("POST", "/v1/device/token", {400, R"({"error":"authorization_pending"})", {}});
  ASSERT_NO_FATAL_FAILURE(openWindows());
  Window& window = *windows_.credits;
  ASSERT_NO_FATAL_FAILURE(activate(window));
  // The label is read after the first refresh has ended, so "Credits" is the settled signed-out
  // text and not a passing one.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !store_->isRefreshing().value(); }, 5s));
  EXPECT_EQ(pillLabel(), "Credits");
  EXPECT_FALSE(store_->isSignedIn().value());

  ASSERT_TRUE(clickIdentifier(window, "auth.otherOptions"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "auth.deviceCode"); }, 5s));
  ASSERT_TRUE(clickIdentifier(window, "auth.deviceCode"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "WXYZ-2345"); }, 10s));
  EXPECT_TRUE(shows(window, "Waiting for device approval in browser…"));
  {
    std::lock_guard lock(mutex_);
    // The page opened has to be the complete address, which already carries the code, and it is
    // opened once. The block around this check frees the lock before the main loop runs again.
    EXPECT_EQ(pagesOpened_, std::vector<std::string>{"https://portal.example/cihaz?c=WXYZ"});
  }
  // The copy button puts the code on the desktop's clipboard.
  const ui::LayoutNode* copy = ui::ViewQuery::findButton(session(window).tree(), "Copy");
  ASSERT_TRUE(copy);
  // The button is clicked as soon as it is found, before the main loop can lay out a new tree and
  // leave the pointer stale.
  clickNode(window, *copy);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return windows_.authBlock->uiState().copiedCode; }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "Copied"); }, 5s));

  // The person approves the code in the browser; the next poll signs the store in.
  server_.script("POST", "/v1/device/token", {200, R"({"access_token":"device-token"})", {}});
  // Being signed in and having a profile are separate steps: the token comes first, and the
  // balance only with the answer to /v1/me. Waiting for both keeps the checks below from running
  // in between.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return store_->isSignedIn().value() && store_->profile().value(); }, 15s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pillLabel() == "12,340 cr"; }, 5s)) << pillLabel();
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "Switch Account"); }, 5s));
  EXPECT_FALSE(shows(window, "WXYZ-2345"));
  // The manager has kept the token as well, so the sign-in is more than a state of the store.
  EXPECT_EQ(manager_->savedToken(), "device-token");
  // The card on the same store shows the wallet too.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(*windows_.aiSettings, "12,340 cr"); }, 5s));
}

TEST_F(ViewShowcaseAccountTests,
       ThePillShowsTheWalletInItsTooltipAndOpensItsPopoverOnTheDesktopWhoseButtonsReachTheStore) {
  // The token is saved before the windows open, so what they ask the gateway for is asked as a
  // signed-in user and no sign-in has to be played.
  manager_->saveToken("saved-token");
  ASSERT_NO_FATAL_FAILURE(openWindows());
  Window& window = *windows_.credits;
  ASSERT_NO_FATAL_FAILURE(activate(window));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return pillLabel() == "12,340 cr"; }, 10s)) << pillLabel();

  // Resting on the pill shows the wallet in its tooltip.
  const ui::LayoutNode* atPill = ui::ViewQuery::findIdentifier(session(window).tree(), "pill");
  ASSERT_TRUE(atPill);
  // Layout frames are relative to the window, while the pointer event below takes places on the
  // screen.
  const Point pillCentre = onScreen(window, {atPill->frame.midX(), atPill->frame.midY()});
  XTestFakeMotionEvent(typist_, -1, int(pillCentre.x), int(pillCentre.y), 0);
  XFlush(typist_);
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        // The tooltip appears only after the pointer has rested for a while, so the session is
        // asked repeatedly. Its text joins the balance and the address from the profile.
        const auto tooltip = session(window).tooltip();
        return tooltip && tooltip->text == "12,340 cr · ada@example.com";
      },
      5s));

  ASSERT_TRUE(clickIdentifier(window, "pill"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return windows_.pill->uiState().isPopoverPresented; }, 5s));
  // The popover the tree presents, anchored to the pill, opening below it.
  const auto presented = ui::ViewInteraction(session(window).tree()).presentations();
  // Exactly one presentation is required, which also makes the index 0 used here and the at(0)
  // further down valid.
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0].kind, ui::Presentation::Kind::popover);
  EXPECT_EQ(presented[0].edge, ui::Presentation::Edge::bottom);
  // The pill is looked up again, since the tree may have been laid out anew after the click and
  // the anchor is compared with the current frame.
  const ui::LayoutNode* pill = ui::ViewQuery::findIdentifier(session(window).tree(), "pill");
  ASSERT_TRUE(pill);
  EXPECT_EQ(presented[0].anchor, pill->frame);

  // On the desktop, a GTK popover with the signed-in wallet of the store.
  GtkViewWidget& widget = *host_->viewWidget(window);
  GtkPresentation* shown = shownPresentation(widget);
  ASSERT_TRUE(shown) << "the wallet never showed";
  GtkPresentation& popover = *shown;
  EXPECT_EQ(popover.kind(), ui::Presentation::Kind::popover);
  // Asks the X server whether the popover's window is really visible; the widget's existence alone
  // would not prove it.
  EXPECT_TRUE(isViewable(typist_, surfaceXid(popover.surface())));
  // The popover has a session and a tree of its own, so its nodes are not found through the
  // window's session. The reference is used only until Escape closes the popover at the end.
  ui::ViewInteractionSession& wallet = popover.session();
  EXPECT_TRUE(ui::ViewQuery::findText(wallet.tree(), "12,340 cr"));
  EXPECT_TRUE(ui::ViewQuery::findText(wallet.tree(), "ada@example.com"));

  // Drawn as its offscreen render draws the same content at the same size.
  GtkWidget* area = popover.viewWidget().widget();
  const int width = gtk_widget_get_width(area), height = gtk_widget_get_height(area);
  EXPECT_EQ(width, int(tarn::TarnCreditsWalletPopover::width));
  const Point origin = onScreenOf(typist_, area, {0, 0});
  // The pixels come from the root window, so this is what stands on the screen at the popover's
  // place, not what the widget believes it drew.
  const GraphicsImage screen = grab(DefaultRootWindow(typist_), int(origin.x), int(origin.y), width, height);
  // A second session with the same measurer and the same content, so text is measured alike and
  // the popover on screen is left untouched.
  ui::ViewInteractionSession offscreen(*measurer_);
  const auto content = ui::ViewQuery::findIdentifier(session(window).tree(), "pill")->node->presentations.at(0).content;
  offscreen.setContent([content] { return ui::View(content()); });
  expectAlike(
      screen,
      GtkViewWidget::renderImage(offscreen, {double(width), double(height)}, 1, popover.viewWidget().background()),
      "wallet-popover");

  // Its buttons reach the store: a refresh asks the gateway again, the portal's pages open in the browser.
  const auto clickInWallet = [&](const char* identifier) {
    // The button's place is relative to the popover's widget, so it is converted from there and
    // not through the window, as clickNode does for the window's nodes.
    const ui::LayoutNode* button = ui::ViewQuery::findIdentifier(wallet.tree(), identifier);
    ASSERT_TRUE(button) << identifier;
    clickAt(onScreenOf(typist_, area, {button->frame.midX(), button->frame.midY()}));
  };
  // The windows have already asked for the profile, so only a rise above this count shows the
  // effect of the refresh button.
  const std::size_t profiles = requestsTo("GET", "/v1/me");
  ASSERT_NO_FATAL_FAILURE(clickInWallet("wallet.refresh"));
  // That no refresh is running is also true before the click is handled, so the request must have
  // arrived as well.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return requestsTo("GET", "/v1/me") > profiles && !store_->isRefreshing().value(); }, 5s));
  ASSERT_NO_FATAL_FAILURE(clickInWallet("wallet.topUp"));
  // The count starts at 0 here, since a saved token opens no page; 1 after the top-up and 2 after
  // the portal show that each click opened exactly one.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pagesOpened() == 1; }, 5s));
  ASSERT_NO_FATAL_FAILURE(clickInWallet("wallet.portal"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pagesOpened() == 2; }, 5s));
  // Signing out there turns the pill and the wallet to the signed-out state.
  ASSERT_NO_FATAL_FAILURE(clickInWallet("wallet.signOut"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !store_->isSignedIn().value(); }, 5s));
  // Signing out also tells the gateway, and does so once.
  EXPECT_EQ(requestsTo("POST", "/v1/logout"), 1u);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pillLabel() == "Credits"; }, 5s)) << pillLabel();
  // The popover stays open on sign-out and changes its content in place, so the same session is
  // asked again.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return ui::ViewQuery::findIdentifier(wallet.tree(), "wallet.explanation") != nullptr; }, 5s));

  // Escape closes it.
  press(XK_Escape);
  // Closing has to reach both sides: the pill's own state and the list of popovers shown by the
  // widget.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return !windows_.pill->uiState().isPopoverPresented && widget.presentations().shown().empty(); }, 5s));
}

TEST_F(ViewShowcaseAccountTests, OpeningTheWalletPopoverByClickingThePillAsksTheGatewayForTheWallet) {
  // The gateway fails at first, so no refresh of the windows' own leaves a recent wallet behind: the popover's
  // appearance must ask again.
  server_.script("GET", "/v1/me", {503, R"({"error":"busy"})", {}});
  manager_->saveToken("saved-token");
  ASSERT_NO_FATAL_FAILURE(openWindows());
  Window& window = *windows_.credits;
  ASSERT_NO_FATAL_FAILURE(activate(window));
  // Waits until a refresh was sent, has ended and has left its error. Before that, a request from
  // the opening of the windows could be taken for one from the popover.
  ASSERT_TRUE(GtkMainLoop::runUntil(
      [&] {
        return requestsTo("GET", "/v1/me") > 0 && !store_->isRefreshing().value() &&
               store_->lastError().value().has_value();
      },
      10s));
  // Leaves time for further refreshes the windows may still start, so they fall into the count
  // taken next.
  GtkMainLoop::runFor(300ms);
  const std::size_t before = requestsTo("GET", "/v1/me");

  ASSERT_TRUE(clickIdentifier(window, "pill"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shownPresentation(*host_->viewWidget(window)) != nullptr; }, 5s));
  // Only a request sent after the click can lift the count above the earlier one. The gateway
  // still answers 503, so the test looks at the asking and not at a balance.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return requestsTo("GET", "/v1/me") > before; }, 5s))
      << "the opened wallet never asked the gateway";
}

TEST_F(ViewShowcaseAccountTests, TheCardsQuickPicksSearchFiltersAndAdvancedSettingsRespond) {
  ASSERT_NO_FATAL_FAILURE(openCard());
  Window& window = *windows_.aiSettings;
  tarn::TarnAIUnifiedSettingsCard& card = *windows_.card;
  // The full list is kept from before any search, so shownRows measures against the same rows
  // however the card narrows its own.
  const std::vector<tarn::TarnUnifiedModelRowItem> rows = card.rows();

  // The local quick pick becomes the model.
  ASSERT_TRUE(clickIdentifier(window, "quickPick.local"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return windows_.config->model == "llama3.2"; }, 5s))
      << windows_.config->model;

  // The search narrows the list as it is typed; its clear button empties it.
  ASSERT_TRUE(clickIdentifier(window, "card.allModels.header"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "allModels.list"); }, 5s));
  const auto shownRows = [&] {
    std::size_t count = 0;
    // A row counts as shown when its identifier is in the tree, whether or not it is scrolled into
    // view.
    for (const auto& row : rows) count += showsIdentifier(window, "model." + row.id);
    return count;
  };
  const std::size_t before = shownRows();
  // With a single row to begin with, narrowing to one would prove nothing.
  ASSERT_GT(before, 1u);
  ASSERT_NO_FATAL_FAILURE(typeInto(window, "allModels.search", "haiku"));
  // The search state is awaited first, so a failure tells lost keystrokes from a wrong filter.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return card.uiState().searchQuery == "haiku"; }, 5s))
      << card.uiState().searchQuery;
  // The bundled catalog is expected to hold exactly one row that matches, and the next check names
  // it.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shownRows() == 1; }, 5s)) << shownRows();
  EXPECT_TRUE(showsIdentifier(window, "model.anthropic/claude-3-5-haiku"));
  ASSERT_TRUE(clickIdentifier(window, "allModels.clearSearch"));
  // An empty query is not enough; all the rows counted before have to be back in the tree too.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return card.uiState().searchQuery.empty() && shownRows() == before; }, 5s));
  // A filter chip chooses its category.
  ASSERT_TRUE(clickIdentifier(window, "filter.local"));
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return card.uiState().selectedCategory == tarn::TarnAIModelFilterCategory::local; }, 5s));
  // The list is folded away before the next section is opened. This matters to clickIdentifier,
  // which refuses a node whose centre lies outside the window.
  ASSERT_TRUE(clickIdentifier(window, "card.allModels.header"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !showsIdentifier(window, "allModels.list"); }, 5s));

  // The advanced section: the endpoint typed becomes the configuration's, and the update asks the catalog again.
  ASSERT_TRUE(clickIdentifier(window, "card.advanced.header"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "advanced.endpoint"); }, 5s));
  ASSERT_NO_FATAL_FAILURE(typeInto(window, "advanced.endpoint", "http://127.0.0.1:9/v1"));
  // The typed text reaches the configuration without a save button, so the test waits for the
  // whole address and not for its first letters.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return windows_.config->endpointURL == "http://127.0.0.1:9/v1"; }, 5s))
      << windows_.config->endpointURL;
  ASSERT_NO_FATAL_FAILURE(typeInto(window, "advanced.model", "my-model"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return windows_.config->model == "my-model"; }, 5s))
      << windows_.config->model;
  // The catalog was already fetched when the card opened, so the update is proved by one request
  // more.
  const std::size_t asked = requestsTo("GET", "/catalog/models.json");
  ASSERT_TRUE(clickIdentifier(window, "advanced.update"));
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return requestsTo("GET", "/catalog/models.json") > asked && !catalog_->isSyncing.value(); }, 10s));
}

TEST_F(ViewShowcaseAccountTests, TheSignInBlocksBrowserSignInAndConnectionCodeReachTheGateway) {
  // The answer for the exchange of the connection code, used only by the second browser sign-in
  // below; the first is cancelled before it gets a code.
  server_.script("POST", "/v1/connect/token", {200, R"({"access_token":"browser-token"})", {}});
  ASSERT_NO_FATAL_FAILURE(openWindows());
  Window& window = *windows_.credits;
  ASSERT_NO_FATAL_FAILURE(activate(window));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !store_->isRefreshing().value(); }, 5s));

  // A browser sign-in shows its progress, opens its page again on request and can be cancelled.
  ASSERT_TRUE(clickIdentifier(window, "auth.browser"));
  // The address exists only while a sign-in is pending, and both the Open Browser button and the
  // second round below depend on it.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return store_->pendingConnectURL().value().has_value(); }, 10s));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "Complete sign-in in your browser…"); }, 5s));
  const ui::LayoutNode* openBrowser = ui::ViewQuery::findButton(session(window).tree(), "Open Browser ↗");
  ASSERT_TRUE(openBrowser);
  clickNode(window, *openBrowser);
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        // The list must hold this one address: the page opened by the sign-in itself does not go
        // through opener_, so the entry comes from the click.
        return opener_->opened() == std::vector<std::string>{store_->pendingConnectURL().value()->absoluteString()};
      },
      5s));
  const ui::LayoutNode* cancel = ui::ViewQuery::findButton(session(window).tree(), "Cancel");
  ASSERT_TRUE(cancel);
  clickNode(window, *cancel);
  // The store has to give up the sign-in before another is started, or the wait for a pending
  // address below could be met by the old one.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !store_->isSigningIn().value(); }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !showsIdentifier(window, "auth.progress"); }, 5s));

  // Again, and this time the browser comes back with the code to the sign-in's loopback address.
  ASSERT_TRUE(clickIdentifier(window, "auth.browser"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return store_->pendingConnectURL().value().has_value(); }, 10s));
  std::map<std::string, std::string> query;
  // Puts the address's parameters into a map, with an empty text for one that has no value. The
  // next lines need redirect_uri and state.
  for (const auto& item : store_->pendingConnectURL().value()->queryItems()) query[item.name] = item.value.value_or("");
  // The port is read from this sign-in's own address, since the one used by the cancelled sign-in
  // need not be the same.
  const auto port = static_cast<uint16_t>(*platform::Url::parse(query["redirect_uri"])->port());
  // Plays the browser's return: the code together with the state exactly as the sign-in gave it,
  // which ties the answer to this request.
  const std::string page =
      tarn::test::askServer(port, tarn::test::getRequest("/?code=the-code&state=" + query["state"]));
  EXPECT_EQ(tarn::test::statusLine(page), "HTTP/1.1 200 OK");
  // By now the code has been exchanged at the gateway and the profile fetched with the new token.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return store_->isSignedIn().value() && store_->profile().value(); }, 10s));
  EXPECT_EQ(manager_->savedToken(), "browser-token");
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pillLabel() == "12,340 cr" && shows(window, "Switch Account"); }, 5s));

  // Switching the account with a connection code pasted from the portal.
  ASSERT_TRUE(clickIdentifier(window, "auth.switchAccount"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "auth.otherOptions"); }, 5s));
  ASSERT_TRUE(clickIdentifier(window, "auth.otherOptions"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "auth.connectionCode"); }, 5s));
  ASSERT_TRUE(clickIdentifier(window, "auth.connectionCode"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "auth.tokenField"); }, 5s));
  ASSERT_NO_FATAL_FAILURE(typeInto(window, "auth.tokenField", "veyra_pasted"));
  // The field's state is awaited before saving, so the save cannot take a half-typed code.
  ASSERT_TRUE(
      GtkMainLoop::runUntil([&] { return windows_.authBlock->uiState().manualTokenInput == "veyra_pasted"; }, 5s));
  ASSERT_TRUE(clickIdentifier(window, "auth.save"));
  // The pasted code is itself kept as the token; unlike the browser's code, it is not exchanged
  // for another.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return manager_->savedToken() == "veyra_pasted"; }, 10s));
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] {
        const auto requests = server_.requests();
        // The newest request must carry the new token, which shows that the store has stopped
        // using "browser-token". The earlier sign-in made requests, so the list is not empty here.
        return requests.back().target == "/v1/me" && requests.back().header("Authorization") == "Bearer veyra_pasted";
      },
      5s));
  // The panels close on success, and the code is gone from the field.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return !showsIdentifier(window, "auth.tokenField"); }, 5s));
  EXPECT_TRUE(windows_.authBlock->uiState().manualTokenInput.empty());
  EXPECT_FALSE(windows_.authBlock->uiState().showReconnectOptions);
}

TEST_F(ViewShowcaseAccountTests, TheCardsWalletButtonsAndBudgetEditorReachTheStore) {
  server_.script("PUT", "/v1/app-budgets",
                 {200, R"({"budget":{"app":"ViewShowcaseTests","daily_limit_credits":250}})", {}});
  manager_->saveToken("saved-token");
  ASSERT_NO_FATAL_FAILURE(openWindows());
  Window& window = *windows_.aiSettings;
  ASSERT_NO_FATAL_FAILURE(activate(window));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "credits.balance"); }, 10s));
  // A refresh still running could be counted as the one the button starts, so it has to end before
  // the count is taken.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !store_->isRefreshing().value(); }, 5s));
  EXPECT_TRUE(shows(window, "12,340 cr"));

  const std::size_t profiles = requestsTo("GET", "/v1/me");
  ASSERT_TRUE(clickIdentifier(window, "credits.refresh"));
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return requestsTo("GET", "/v1/me") > profiles && !store_->isRefreshing().value(); }, 5s));
  // The portal's top-up and spending pages open in the browser.
  ASSERT_TRUE(clickIdentifier(window, "credits.topUp"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pagesOpened() == 1; }, 5s));
  ASSERT_TRUE(clickIdentifier(window, "credits.spending"));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pagesOpened() == 2; }, 5s));
  {
    std::lock_guard lock(mutex_);
    // A search with rfind from position 0 can match only at the start, so this tests that each
    // page lies under the portal_url of kProfile.
    for (const std::string& page : pagesOpened_) EXPECT_EQ(page.rfind("https://portal.example/", 0), 0u) << page;
  }

  // A daily cap typed into the budget editor is saved at the gateway.
  ASSERT_TRUE(clickIdentifier(window, "credits.editorToggle"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "editor.toggle"); }, 5s));
  // Opening the editor is not enough: the daily field joins the tree only after this second
  // toggle.
  ASSERT_TRUE(clickIdentifier(window, "editor.toggle"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return showsIdentifier(window, "editor.daily"); }, 5s));
  ASSERT_NO_FATAL_FAILURE(typeInto(window, "editor.daily", "250"));
  // The card may have no editor yet, so the pointer is tested before its state is read.
  ASSERT_TRUE(GtkMainLoop::runUntil(
      [&] { return windows_.card->budgetEditor() && windows_.card->budgetEditor()->uiState().dailyLimitText == "250"; },
      5s));
  ASSERT_TRUE(clickIdentifier(window, "editor.save"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "App limits updated."); }, 10s));
  // One click on save sends one request, which also makes the body picked out below the only
  // candidate.
  ASSERT_EQ(requestsTo("PUT", "/v1/app-budgets"), 1u);
  std::string sent;
  for (const auto& request : server_.requests())
    if (request.method == "PUT") sent = request.body;
  // The cap has to be sent as a number: the typed text 250 becomes 250 without quotes.
  EXPECT_NE(sent.find("\"daily_limit_credits\":250"), std::string::npos) << sent;

  // Signing out brings the sign-in block back.
  ASSERT_TRUE(clickIdentifier(window, "credits.signOut"));
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !store_->isSignedIn().value(); }, 5s));
  EXPECT_EQ(requestsTo("POST", "/v1/logout"), 1u);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(window, "Sign In via Browser ↗"); }, 5s));
}

TEST_F(ViewShowcaseAccountTests, TheWalletStoresErrorShowsUnderTheSignInBlockAndInTheCard) {
  // A saved sign-in the gateway no longer takes.
  server_.script("GET", "/v1/me", {401, "expired", {}});
  manager_->saveToken("expired-token");
  ASSERT_NO_FATAL_FAILURE(openWindows());
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return store_->lastError().value().has_value(); }, 10s));
  // A copy, so the text the windows are searched for stays the same if the store's error changes
  // meanwhile.
  const std::string error = *store_->lastError().value();
  // The message comes from the 401 status; the body text "expired" is not what the person sees.
  EXPECT_EQ(error, tarn::TarnCreditsError::unauthorized().errorDescription());
  // The identifier shows that the error has its place in the credits window, and the text that it
  // is this error. The card's window is checked separately, since it follows the same store.
  EXPECT_TRUE(GtkMainLoop::runUntil(
      [&] { return showsIdentifier(*windows_.credits, "credits.error") && shows(*windows_.credits, error); }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(*windows_.aiSettings, error); }, 5s));
  EXPECT_TRUE(shows(*windows_.credits, "Sign In via Browser ↗")) << "the block stays usable";
}

TEST_F(ViewShowcaseAccountTests, BothWindowsFollowTheInterfaceLanguageLive) {
  ASSERT_NO_FATAL_FAILURE(openWindows());
  // The texts are compared once the first refresh has ended, so only the language changes during
  // the test.
  ASSERT_TRUE(GtkMainLoop::runUntil([&] { return !store_->isRefreshing().value(); }, 5s));
  ASSERT_TRUE(shows(*windows_.aiSettings, "1. Veyra Account (Easiest Way)"));
  // As the language picker or the language menu chooses it.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::tr);
  // The windows stay open throughout, so the new text can only come from views that follow the
  // language while they are shown.
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(*windows_.aiSettings, "1. Veyra Hesabı (En Kolay Yol)"); }, 5s));
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pillLabel() == "Kredi"; }, 5s)) << pillLabel();
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return shows(*windows_.credits, "Tarayıcı Üzerinden Giriş Yap ↗"); }, 5s));
  // Going back to English checks that the change works in both directions.
  tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
  EXPECT_TRUE(GtkMainLoop::runUntil([&] { return pillLabel() == "Credits"; }, 5s)) << pillLabel();
}

// Signed out and signed in.
class ViewShowcaseAccountScreenshots : public ViewShowcaseAccountTests, public ::testing::WithParamInterface<bool> {};

TEST_P(ViewShowcaseAccountScreenshots, TheServersPixelsOfBothWindowsMatchTheirOffscreenRenders) {
  const bool signedIn = GetParam();
  if (signedIn) manager_->saveToken("saved-token");
  ASSERT_NO_FATAL_FAILURE(openWindows());
  if (signedIn) {
    // The windows can be drawn before the balance arrives, so the signed-in pictures wait for it.
    ASSERT_TRUE(GtkMainLoop::runUntil([&] { return pillLabel() == "12,340 cr"; }, 10s)) << pillLabel();
  }
  // Everything that could still redraw the windows has to be at rest, because the screen is
  // grabbed first and the offscreen picture drawn after it; a change in between would make them
  // differ.
  ASSERT_TRUE(GtkMainLoop::runUntil(
      [&] { return !windows_.card->rows().empty() && !catalog_->isSyncing.value() && !store_->isRefreshing().value(); },
      10s));
  pointerAway();
  for (Window* window : windows_.all()) {
    GtkViewWidget* widget = host_->viewWidget(*window);
    const int width = gtk_widget_get_width(widget->widget()), height = gtk_widget_get_height(widget->widget());
    // A widget without a size has not been laid out, and there would be nothing to grab.
    ASSERT_GT(width, 0);
    const Point origin = onScreen(*window, {0, 0});
    const GraphicsImage screen = grab(DefaultRootWindow(typist_), int(origin.x), int(origin.y), width, height);
    // The same session is drawn again at the same size, at scale 1 and on the window's own
    // background, so a difference comes from the way to the screen and not from the content.
    const GraphicsImage offscreen =
        GtkViewWidget::renderImage(session(*window), {double(width), double(height)}, 1, window->backgroundColor());
    // Each of the four pictures gets a name of its own, for example "ai-settings-signed-in" or
    // "credits-signed-out".
    expectAlike(screen, offscreen,
                std::string(window == windows_.aiSettings.get() ? "ai-settings" : "credits") +
                    (signedIn ? "-signed-in" : "-signed-out"));
  }
}

// (X11 takes the name Bool for a macro.)
INSTANTIATE_TEST_SUITE_P(Accounts, ViewShowcaseAccountScreenshots, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // The name ends up in the test's name, and through it in the folder
                           // that SetUp derives, so the two must differ.
                           return info.param ? "SignedIn" : "SignedOut";
                         });

}  // namespace
}  // namespace platform::shell::gtk
