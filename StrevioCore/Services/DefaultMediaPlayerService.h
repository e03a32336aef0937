#pragma once
// Shows which application opens each media format and makes the player the default for the formats
// the user picks. Keeps no state: every answer is asked of the desktop when the call runs. Failures
// never throw; a registration run reports each extension that could not be assigned with its reason.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include "Platform/Desktop/DefaultApplicationRegistry.h"
#include "Platform/Types/UTType.h"
#include "StrevioCore/Models/DefaultAppFormatStatus.h"
#include "StrevioCore/Models/DefaultPlayerApplyOutcome.h"
#include "StrevioCore/Models/MediaFormatSpec.h"

namespace strevio::DefaultMediaPlayerService {

inline constexpr std::string_view bundleNotFoundReason =
    "Strevio.app bundle not found in ~/Applications or /Applications.";
inline constexpr std::string_view declinedReason = "declined";

// The catalog's content type of a spec.
platform::UTType resolveUTType(const MediaFormatSpec& spec);

// The running program's bundle when it is an application, else ~/Applications/Strevio.app, else
// /Applications/Strevio.app, when something exists there.
std::optional<std::string> resolveStrevioAppURL(const platform::DefaultApplicationRegistry& desktop);
std::optional<std::string> resolveStrevioAppURL();
// The running application's identifier; "com.veyra.strevio" outside an application or when it has none.
std::string resolveBundleIdentifier(const platform::DefaultApplicationRegistry& desktop);
std::string resolveBundleIdentifier();

// One status per spec, in input order.
std::vector<DefaultAppFormatStatus> inspectStatuses(const std::vector<MediaFormatSpec>& specs,
                                                    const std::string& targetBundleID,
                                                    const platform::DefaultApplicationRegistry& desktop);
std::vector<DefaultAppFormatStatus> inspectStatuses(const std::vector<MediaFormatSpec>& specs,
                                                    const std::string& targetBundleID);

// Groups of one content type are handled one after another; the run waits only for the desktop's
// answer to making the player a type's default.
asio::awaitable<DefaultPlayerApplyOutcome> setStrevioAsDefault(
    std::vector<MediaFormatSpec> specs, std::shared_ptr<platform::DefaultApplicationRegistry> desktop);
asio::awaitable<DefaultPlayerApplyOutcome> setStrevioAsDefault(std::vector<MediaFormatSpec> specs);

}  // namespace strevio::DefaultMediaPlayerService
