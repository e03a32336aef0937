#include "Platform/Security/SecretServiceBackend.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <memory>

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Text/UnicodeText.h"

namespace platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema value = [] {
    SecretSchema s{};
    s.name = "com.veyra.TarnKit.Keychain";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &value;
}

constexpr const char* kEnd = nullptr;

// A request already sent may still be served when the keyring answers later, so a change is not said to be lost.
SecretItemError timedOut(const char* doing) {
  return SecretItemError(SecretItemError::notAvailable,
                         fmt::format("The keyring did not answer in time while {}; a change already sent may still "
                                     "land when it answers",
                                     doing));
}

// The GError as a keychain error; `cancelledByUs` tells a deadline from a dismissed prompt.
[[noreturn]] void fail(GError* error, const char* doing, bool cancelledByUs) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : "no reason given";
  const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  const bool locked = error != nullptr && g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED);
  g_clear_error(&error);
  if (cancelled && cancelledByUs) throw timedOut(doing);
  if (cancelled || locked) {
    throw SecretItemError(SecretItemError::userCanceled,
                          fmt::format("The keyring stayed locked while {}: its unlock was not given", doing));
  }
  throw SecretItemError(SecretItemError::ioError, fmt::format("The keyring failed while {}: {}", doing, message));
}

// Runs a blocking libsecret call on a thread of its own and waits at most the deadline for it; past that
// the call is cancelled. The call throws SecretItemError itself; it is handed whether we cancelled it.
template <typename R>
R bounded(std::chrono::milliseconds deadline, const char* doing, std::function<R(GCancellable*, const std::atomic<bool>&)> call) {
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> cancelledByUs = false;
    std::optional<R> value;
    std::exception_ptr error;
    GCancellable* cancellable = g_cancellable_new();
    ~State() { g_object_unref(cancellable); }
  };
  auto state = std::make_shared<State>();
  // A GLib thread, so that GLib's per-thread data is released with it.
  struct Work {
    std::shared_ptr<State> state;
    std::function<R(GCancellable*, const std::atomic<bool>&)> call;
  };
  auto* work = new Work{state, std::move(call)};
  GThread* thread = g_thread_try_new("keyring", [](gpointer data) -> gpointer {
    std::unique_ptr<Work> work(static_cast<Work*>(data));
    State& state = *work->state;
    try {
      R value = work->call(state.cancellable, state.cancelledByUs);
      std::lock_guard lock(state.mutex);
      state.value = std::move(value);
    } catch (...) {
      std::lock_guard lock(state.mutex);
      state.error = std::current_exception();
    }
    std::lock_guard lock(state.mutex);
    state.finished = true;
    state.done.notify_all();
    return nullptr;
  }, work, nullptr);
  if (thread == nullptr) {
    delete work;
    throw SecretItemError(SecretItemError::notAvailable, fmt::format("No thread could be started while {}", doing));
  }
  g_thread_unref(thread);

  std::unique_lock lock(state->mutex);
  if (!state->done.wait_for(lock, deadline, [&] { return state->finished; })) {
    state->cancelledByUs = true;
    g_cancellable_cancel(state->cancellable);
    // A cancelled D-Bus call returns at once; one that still hangs is left to end on its own thread.
    if (!state->done.wait_for(lock, std::chrono::seconds(1), [&] { return state->finished; })) throw timedOut(doing);
  }
  if (state->error) std::rethrow_exception(state->error);
  return std::move(*state->value);
}

void requireUTF8(const std::string& service, const std::string& account, const std::string* secret) {
  for (const std::string* text : {&service, &account, secret}) {
    if (text != nullptr && !UnicodeText::isValidUTF8(*text)) {
      // Which of the three is not said: it may be the secret.
      throw SecretItemError(SecretItemError::invalidParameter, "A keychain item's texts must be UTF-8");
    }
  }
}

bool sessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void freeList(GList* list) { g_list_free_full(list, g_object_unref); }

}  // namespace

std::shared_ptr<SecretServiceBackend> SecretServiceBackend::connect(std::chrono::milliseconds deadline,
                                                                    Deadlines deadlines, std::string* why) {
  // Without a named bus GLib would try to start one for the display; a server has none to ask.
  if (!sessionBusNamed()) {
    if (why) *why = "no session bus";
    return nullptr;
  }
  try {
    bounded<bool>(deadline, "connecting", [](GCancellable* cancellable, const std::atomic<bool>& cancelledByUs) {
      GError* error = nullptr;
      SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
      if (service == nullptr) fail(error, "connecting", cancelledByUs);
      g_object_unref(service);
      return true;
    });
  } catch (const SecretItemError& error) {
    if (why) *why = error.what();
    return nullptr;
  }
  return std::make_shared<SecretServiceBackend>(deadlines);
}

std::string SecretServiceBackend::label(const std::string& service, const std::string& account) {
  return fmt::format("Veyra: {} ({})", service, account);
}

std::chrono::milliseconds SecretServiceBackend::callDeadline() const {
  return MainQueue::context().get_executor().running_in_this_thread() ? deadlines_.mainThread : deadlines_.prompt;
}

std::optional<std::string> SecretServiceBackend::find(const std::string& service, const std::string& account) {
  requireUTF8(service, account, nullptr);
  return bounded<std::optional<std::string>>(
      callDeadline(), "reading an item",
      [service, account](GCancellable* cancellable, const std::atomic<bool>& cancelledByUs) -> std::optional<std::string> {
        GError* error = nullptr;
        // Locked items are found too and unlocked through the desktop's prompt, so that a dismissed
        // unlock is an error rather than a missing item.
        GList* found = secret_password_search_sync(
            schema(), static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), cancellable, &error,
            "service", service.c_str(), "account", account.c_str(), kEnd);
        if (error != nullptr) fail(error, "reading an item", cancelledByUs);
        if (found == nullptr) return std::nullopt;
        auto* item = static_cast<SecretRetrievable*>(found->data);
        if (SECRET_IS_ITEM(item) && secret_item_get_locked(SECRET_ITEM(item))) {
          freeList(found);
          throw SecretItemError(SecretItemError::userCanceled,
                                "The keyring stayed locked while reading an item: its unlock was not given");
        }
        SecretValue* value = secret_retrievable_retrieve_secret_sync(item, cancellable, &error);
        freeList(found);
        if (error != nullptr) fail(error, "reading an item", cancelledByUs);
        if (value == nullptr) return std::nullopt;
        const gchar* text = secret_value_get_text(value);
        std::optional<std::string> secret;
        // Bytes that are not UTF-8 text give nothing, as an undecodable item does.
        if (text != nullptr) secret = std::string(text);
        secret_value_unref(value);
        return secret;
      });
}

bool SecretServiceBackend::contains(const std::string& service, const std::string& account) {
  if (!UnicodeText::isValidUTF8(service) || !UnicodeText::isValidUTF8(account)) return false;
  try {
    return bounded<bool>(callDeadline(), "looking for an item",
                         [service, account](GCancellable* cancellable, const std::atomic<bool>& cancelledByUs) {
                           GError* error = nullptr;
                           // Without SECRET_SEARCH_UNLOCK: a locked item counts as present, and no prompt shows.
                           GList* found = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, cancellable,
                                                                      &error, "service", service.c_str(), "account",
                                                                      account.c_str(), kEnd);
                           if (error != nullptr) fail(error, "looking for an item", cancelledByUs);
                           const bool present = found != nullptr;
                           freeList(found);
                           return present;
                         });
  } catch (const SecretItemError&) {
    return false;
  }
}

void SecretServiceBackend::store(const std::string& service, const std::string& account, const std::string& secret) {
  requireUTF8(service, account, &secret);
  bounded<bool>(callDeadline(), "saving an item",
                [service, account, secret, label = label(service, account)](GCancellable* cancellable,
                                                                            const std::atomic<bool>& cancelledByUs) {
                  GError* error = nullptr;
                  // An item with the same attributes is replaced in place, so a failure keeps the old secret.
                  const gboolean stored =
                      secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                 cancellable, &error, "service", service.c_str(), "account",
                                                 account.c_str(), kEnd);
                  if (error != nullptr) fail(error, "saving an item", cancelledByUs);
                  if (!stored) {
                    throw SecretItemError(SecretItemError::userCanceled,
                                          "The keyring stayed locked while saving an item: its unlock was not given");
                  }
                  return true;
                });
}

void SecretServiceBackend::remove(const std::string& service, const std::string& account) {
  requireUTF8(service, account, nullptr);
  bounded<bool>(callDeadline(), "removing an item",
                [service, account](GCancellable* cancellable, const std::atomic<bool>& cancelledByUs) {
                  GError* error = nullptr;
                  secret_password_clear_sync(schema(), cancellable, &error, "service", service.c_str(), "account",
                                             account.c_str(), kEnd);
                  if (error != nullptr) fail(error, "removing an item", cancelledByUs);
                  return true;
                });
}

}  // namespace platform
