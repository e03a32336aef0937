/*
 * Answers who opens a media type, and assigns the player to types, through the registry passed in;
 * the overloads without one use the system's. Inspection makes one pass over the specs and reads
 * the registry. Assignment first finds the application and its identifier and registers them, then
 * works through groups of specs that share a type. Each group tries the role handler first and the
 * desktop's asynchronous request second, and isCurrentlyDefault, not the outcome of a call,
 * decides whether it succeeded.
 */
#include "StrevioCore/Services/DefaultMediaPlayerService.h"

#include <atomic>
#include <set>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Text/UnicodeText.h"
#include "StrevioCore/Models/MediaFormatCatalog.h"

namespace strevio::DefaultMediaPlayerService {
namespace {

bool isApplicationBundle(const std::string& path) {
  return platform::UnicodeText::lowercased(platform::FilePaths::extension(path)) == "app";
}

// Both sides are lowercased, so identifiers that differ just in letter case count as the same
// application.
bool sameBundleIdentifier(const std::string& a, const std::string& b) {
  return platform::UnicodeText::lowercased(a) == platform::UnicodeText::lowercased(b);
}

// Either source is enough: the application registered for the type, or the default role handler.
// The second is still asked when the first names a different application or one without an
// identifier.
bool isCurrentlyDefault(const platform::UTType& type, const std::string& targetBundleID,
                        const platform::DefaultApplicationRegistry& desktop) {
  if (auto application = desktop.applicationForContentType(type)) {
    if (auto identifier = desktop.bundleIdentifierOfApplication(*application)) {
      if (sameBundleIdentifier(*identifier, targetBundleID)) return true;
    }
  }
  auto handler = desktop.defaultRoleHandler(type.identifier());
  return handler && sameBundleIdentifier(*handler, targetBundleID);
}

// "/Applications/Strevio.app" gives "Strevio"; a name that would be empty without its extension is
// kept whole.
std::string handlerName(const std::string& applicationPath) {
  const std::string last = platform::FilePaths::lastComponent(applicationPath);
  const std::string withoutExtension = platform::FilePaths::deletingExtension(last);
  return withoutExtension.empty() ? last : withoutExtension;
}

// Waits for the desktop's one answer; the completion may come on any thread, and a second call of it
// is ignored.
asio::awaitable<std::optional<std::string>> makeDefaultApplication(platform::DefaultApplicationRegistry& desktop,
                                                                   const std::string& applicationPath,
                                                                   const platform::UTType& type) {
  auto executor = co_await asio::this_coro::executor;
  // Asks for an executor that counts as outstanding work, so that an io_context does not run dry
  // and return while the desktop's answer is still pending.
  auto tracked = asio::prefer(executor, asio::execution::outstanding_work.tracked);
  // References are enough here: the awaiting caller keeps the registry, path and type alive while
  // it is suspended, and the inner completion captures none of them.
  auto initiation = [&desktop, &applicationPath, &type, tracked](auto handler) {
    // The coroutine's handler can be moved but not copied; holding it through a shared pointer
    // keeps the completion lambda copyable.
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    auto answered = std::make_shared<std::atomic<bool>>(false);
    desktop.setDefaultApplication(
        applicationPath, type, [shared, answered, tracked](std::optional<std::string> error) mutable {
          // The atomic exchange lets a single call through even if two threads answer at the same
          // moment; resuming a coroutine twice would be undefined behaviour.
          if (answered->exchange(true)) return;
          platform::postHandingOverWork(tracked, [shared = std::move(shared), error = std::move(error)]() mutable {
            std::move (*shared)(std::move(error));
          });
        });
  };
  co_return co_await asio::async_initiate<const asio::use_awaitable_t<>, void(std::optional<std::string>)>(
      std::move(initiation), asio::use_awaitable);
}

void failAll(DefaultPlayerApplyOutcome& outcome, const std::vector<MediaFormatSpec>& specs, const std::string& reason) {
  for (const MediaFormatSpec& spec : specs) outcome.failedExtensions.push_back({spec.ext(), reason});
}

void succeedAll(DefaultPlayerApplyOutcome& outcome, const std::vector<MediaFormatSpec>& specs) {
  for (const MediaFormatSpec& spec : specs) outcome.succeededExtensions.push_back(spec.ext());
}

}  // namespace

platform::UTType resolveUTType(const MediaFormatSpec& spec) { return MediaFormatCatalog::resolveUTType(spec); }

std::optional<std::string> resolveStrevioAppURL(const platform::DefaultApplicationRegistry& desktop) {
  const std::string running = desktop.runningBundlePath();
  // The running bundle is taken on its extension alone, without a look at the disk; the two fixed
  // places below must exist.
  if (isApplicationBundle(running)) return running;
  const std::string inHome = platform::FilePaths::appending(
      platform::FilePaths::appending(desktop.homeDirectory(), "Applications"), "Strevio.app");
  if (desktop.fileExists(inHome)) return inHome;
  const std::string shared = "/Applications/Strevio.app";
  if (desktop.fileExists(shared)) return shared;
  return std::nullopt;
}

std::optional<std::string> resolveStrevioAppURL() {
  return resolveStrevioAppURL(*platform::DefaultApplicationRegistry::system());
}

std::string resolveBundleIdentifier(const platform::DefaultApplicationRegistry& desktop) {
  const std::string fallback(MediaFormatCatalog::strevioBundleID);
  // Uses the same test as resolveStrevioAppURL, so a running identifier is used just when the
  // running bundle is also the one that gets chosen.
  if (!isApplicationBundle(desktop.runningBundlePath())) return fallback;
  auto identifier = desktop.runningBundleIdentifier();
  return identifier && !identifier->empty() ? *identifier : fallback;
}

std::string resolveBundleIdentifier() {
  return resolveBundleIdentifier(*platform::DefaultApplicationRegistry::system());
}

std::vector<DefaultAppFormatStatus> inspectStatuses(const std::vector<MediaFormatSpec>& specs,
                                                    const std::string& targetBundleID,
                                                    const platform::DefaultApplicationRegistry& desktop) {
  std::vector<DefaultAppFormatStatus> statuses;
  statuses.reserve(specs.size());
  for (const MediaFormatSpec& spec : specs) {
    const platform::UTType type = resolveUTType(spec);
    const auto application = desktop.applicationForContentType(type);
    std::optional<std::string> handler;
    if (application) handler = desktop.bundleIdentifierOfApplication(*application);
    // The role handler is asked when there is no application or it has no identifier. The name
    // shown may then come from the application and the identifier from the handler.
    if (!handler) handler = desktop.defaultRoleHandler(type.identifier());
    const bool isTarget = handler && sameBundleIdentifier(*handler, targetBundleID);
    // With no application the handler's identifier doubles as the display name; with neither, both
    // fields stay empty.
    statuses.push_back(
        {spec, type.identifier(), isTarget, application ? std::optional(handlerName(*application)) : handler, handler});
  }
  return statuses;
}

std::vector<DefaultAppFormatStatus> inspectStatuses(const std::vector<MediaFormatSpec>& specs,
                                                    const std::string& targetBundleID) {
  return inspectStatuses(specs, targetBundleID, *platform::DefaultApplicationRegistry::system());
}

// The specs and the registry pointer are taken by value because the coroutine's frame must own
// them across its suspensions.
asio::awaitable<DefaultPlayerApplyOutcome> setStrevioAsDefault(
    std::vector<MediaFormatSpec> specs, std::shared_ptr<platform::DefaultApplicationRegistry> desktop) {
  DefaultPlayerApplyOutcome outcome;
  const auto application = resolveStrevioAppURL(*desktop);
  if (!application) {
    failAll(outcome, specs, std::string(bundleNotFoundReason));
    co_return outcome;
  }
  const std::string identifier = resolveBundleIdentifier(*desktop);
  desktop->registerApplication(*application, identifier);

  for (const MediaFormatCatalog::UTIGroup& group : MediaFormatCatalog::uniqueResolvedUTIGroups(specs)) {
    if (isCurrentlyDefault(group.uti, identifier, *desktop)) {
      succeedAll(outcome, group.specs);
      continue;
    }
    // Covers the resolved type and the preferred type of each spec in the group, which may differ;
    // the set drops repeats so that each identifier is assigned once.
    std::set<std::string> typeIdentifiers{group.uti.identifier()};
    for (const MediaFormatSpec& spec : group.specs) typeIdentifiers.insert(spec.preferredUTI());
    for (const std::string& typeIdentifier : typeIdentifiers)
      desktop->setDefaultRoleHandler(typeIdentifier, identifier);
    // Asks the registry again, since the calls above are not checked one by one. A match here
    // spares the asynchronous request.
    if (isCurrentlyDefault(group.uti, identifier, *desktop)) {
      succeedAll(outcome, group.specs);
      continue;
    }
    // A dynamic type gets the role handler attempt above but is not put to the desktop; its
    // identifier goes into the reason.
    if (group.uti.isDynamic()) {
      failAll(outcome, group.specs, "dynamic UTI (" + group.uti.identifier() + ")");
      continue;
    }
    const std::optional<std::string> error = co_await makeDefaultApplication(*desktop, *application, group.uti);
    // No error is not yet success: the type must also resolve to the player now, else the group is
    // reported as declined.
    if (error) {
      failAll(outcome, group.specs, *error);
    } else if (isCurrentlyDefault(group.uti, identifier, *desktop)) {
      succeedAll(outcome, group.specs);
    } else {
      failAll(outcome, group.specs, std::string(declinedReason));
    }
  }
  co_return outcome;
}

asio::awaitable<DefaultPlayerApplyOutcome> setStrevioAsDefault(std::vector<MediaFormatSpec> specs) {
  co_return co_await setStrevioAsDefault(std::move(specs), platform::DefaultApplicationRegistry::system());
}

}  // namespace strevio::DefaultMediaPlayerService
