/*
 * Checks the JSON form of a hotkey descriptor and the manager that registers hotkeys with a
 * backend, numbers them and runs their actions. A fake backend takes the place of the system: the
 * tests make it refuse keys, send it presses and read its registrations. A press is answered by
 * the manager at once, while the action runs later on the main queue, so a test has to serve that
 * queue before it can see an effect. The backend is shared with the manager, which lets a test
 * inspect it after the manager has been destroyed.
 */
#include "TarnKit/System/TarnGlobalHotkeyManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "Platform/Hotkeys/FakeGlobalHotkeyBackend.h"
#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonWriter.h"
#include "tests/Support/MainQueueServing.h"

namespace tarn {
namespace {

using platform::FakeGlobalHotkeyBackend;

constexpr TarnHotkeyDescriptor cmdShiftA{0, TarnHotkeyDescriptor::cmdShiftFlag};
constexpr TarnHotkeyDescriptor cmdOptionS{1, TarnHotkeyDescriptor::cmdOptionFlag};

TEST(TarnHotkeyDescriptor, CodingIsStrict) {
  // The masks are stored as plain numbers in JSON, so their values are pinned: 768 is 512 + 256
  // and 2304 is 2048 + 256, which share the bit 256.
  EXPECT_EQ(TarnHotkeyDescriptor::cmdShiftFlag, 768u);
  EXPECT_EQ(TarnHotkeyDescriptor::cmdOptionFlag, 2304u);
  EXPECT_EQ(platform::JsonWriter::write(cmdShiftA.toJson()), R"({"carbonModifiers":768,"keyCode":0})");
  EXPECT_EQ(TarnHotkeyDescriptor::fromJson(cmdOptionS.toJson()), cmdOptionS);
  // 4294967295 is the largest 32-bit value and must decode, while 4294967296 in the list below
  // must throw rather than wrap to 0. The unknown key "extra" is ignored.
  EXPECT_EQ(TarnHotkeyDescriptor::fromJson(
                *platform::JsonReader::parse(R"({"keyCode":4294967295,"carbonModifiers":0,"extra":true})")),
            (TarnHotkeyDescriptor{4294967295u, 0}));
  // These texts are valid JSON, so parsing succeeds and the error has to come from fromJson: a
  // missing key, a negative or too large number, a string, a fraction, a null, and an array in
  // place of an object.
  for (const char* bad :
       {R"({"keyCode":1})", R"({"carbonModifiers":1})", R"({"keyCode":-1,"carbonModifiers":0})",
        R"({"keyCode":4294967296,"carbonModifiers":0})", R"({"keyCode":"1","carbonModifiers":0})",
        R"({"keyCode":1.5,"carbonModifiers":0})", R"({"keyCode":null,"carbonModifiers":0})", "[1,2]"}) {
    EXPECT_THROW(TarnHotkeyDescriptor::fromJson(*platform::JsonReader::parse(bad)), platform::JsonDecodingError) << bad;
  }
  const std::hash<TarnHotkeyDescriptor> hash;
  // Equal descriptors must hash alike to work as keys of unordered containers. Unequal ones may
  // collide, so no inequality of hashes is asserted.
  EXPECT_EQ(hash(TarnHotkeyDescriptor{5, 256}), hash(TarnHotkeyDescriptor{5, 256}));
  EXPECT_EQ((TarnHotkeyDescriptor{5, 256}), (TarnHotkeyDescriptor{5, 256}));
  EXPECT_NE((TarnHotkeyDescriptor{5, 256}), (TarnHotkeyDescriptor{256, 5}));
}

TEST(TarnGlobalHotkeyManager, IdsGrowAndARefusedRegistrationSpendsItsId) {
  auto backend = std::make_shared<FakeGlobalHotkeyBackend>();
  backend->refuse(cmdOptionS.keyCode, cmdOptionS.carbonModifiers);
  TarnGlobalHotkeyManager manager(backend);
  EXPECT_EQ(manager.registerHotkey(cmdShiftA, [] {}), 1u);
  EXPECT_FALSE(manager.registerHotkey(cmdOptionS, [] {}));
  // The first key got 1 and the refused one used up 2, so this one gets 3.
  EXPECT_EQ(manager.registerHotkey({2, 256}, [] {}), 3u);
  const auto registrations = backend->registrations();
  ASSERT_EQ(registrations.size(), 2u);
  for (const auto& [registration, entry] : registrations) {
    EXPECT_EQ(entry.identifier.signature, 0x5441524Eu);  // 'TARN'
  }
  // Unregistering everything does not restart the count: the next id is 4, so an id kept from
  // before cannot name a new key.
  manager.unregisterAll();
  EXPECT_TRUE(backend->registrations().empty());
  EXPECT_EQ(manager.registerHotkey(cmdShiftA, [] {}), 4u);
}

TEST(TarnGlobalHotkeyManager, ActionsRunOnTheMainQueueAfterThePressIsAnswered) {
  auto backend = std::make_shared<FakeGlobalHotkeyBackend>();
  TarnGlobalHotkeyManager manager(backend);
  int runs = 0;
  const auto id = manager.registerHotkey(cmdShiftA, [&] { ++runs; });
  ASSERT_TRUE(id);
  EXPECT_TRUE(backend->press(cmdShiftA.keyCode, cmdShiftA.carbonModifiers));
  EXPECT_EQ(runs, 0) << "the action waits for the main queue";
  ASSERT_TRUE(strevio::test::serveMainQueueUntil([&] { return runs == 1; }));

  // Other code's keys pass on to the next handler.
  bool otherHandlerSaw = false;
  // This handler declines, so deliver returns false only if the manager declines too, although the
  // id is one of its own. The signature decides whose key it is.
  backend->installHandler([&](platform::HotkeyIdentifier) { return false; });
  EXPECT_FALSE(backend->deliver({0x41424344, *id}));
  const auto token = backend->installHandler([&](platform::HotkeyIdentifier identifier) {
    otherHandlerSaw = identifier.signature != TarnGlobalHotkeyManager::signature;
    return false;
  });
  EXPECT_FALSE(backend->deliver({0x41424344, *id}));
  EXPECT_TRUE(otherHandlerSaw);
  backend->removeHandler(token);

  // A press that is already queued when its key is unregistered runs nothing.
  EXPECT_TRUE(backend->press(cmdShiftA.keyCode, cmdShiftA.carbonModifiers));
  // The press was already answered with true and its action is waiting, so the queued work must
  // notice at run time that the id has gone.
  manager.unregister(*id);
  // Nothing is expected to happen, so there is no condition to wait for and the queue is served
  // for a fixed time.
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(30));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(backend->press(cmdShiftA.keyCode, cmdShiftA.carbonModifiers));
  manager.unregister(999);
}

TEST(TarnGlobalHotkeyManager, DestroyingTheManagerUnregistersAndStopsDelivery) {
  auto backend = std::make_shared<FakeGlobalHotkeyBackend>();
  int runs = 0;
  {
    // The inner scope ends the manager's life while the backend and the counter live on, so a late
    // action would show up in runs.
    auto manager = std::make_unique<TarnGlobalHotkeyManager>(backend);
    manager->registerHotkey(cmdShiftA, [&] { ++runs; });
    manager->registerHotkey(cmdOptionS, [&] { ++runs; });
    // Queued before the manager goes.
    EXPECT_TRUE(backend->press(cmdShiftA.keyCode, cmdShiftA.carbonModifiers));
  }
  EXPECT_TRUE(backend->registrations().empty());
  EXPECT_EQ(backend->unregisterCalls(), 2);
  EXPECT_FALSE(backend->deliver({TarnGlobalHotkeyManager::signature, 1}));
  strevio::test::serveMainQueueFor(std::chrono::milliseconds(30));
  EXPECT_EQ(runs, 0);
}

TEST(TarnGlobalHotkeyManager, TheLastIdIsHandedOutOnceAndThenRegistrationsAreRefused) {
  auto backend = std::make_shared<FakeGlobalHotkeyBackend>();
  // The second argument is the first id to hand out. Starting at 4294967294 leaves two ids; after
  // 4294967295 a 32-bit counter would wrap to 0, so both later registrations are refused and leave
  // nothing in the backend.
  TarnGlobalHotkeyManager manager(backend, 4294967294u);
  EXPECT_EQ(manager.registerHotkey(cmdShiftA, [] {}), 4294967294u);
  EXPECT_EQ(manager.registerHotkey(cmdOptionS, [] {}), 4294967295u);
  EXPECT_FALSE(manager.registerHotkey({3, 256}, [] {}));
  EXPECT_FALSE(manager.registerHotkey({4, 256}, [] {}));
  EXPECT_EQ(backend->registrations().size(), 2u);
}

}  // namespace
}  // namespace tarn
