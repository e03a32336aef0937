#pragma once
// Bringing another running application to the front through the desktop: the session bus name of an
// application is its identifier, and an application that owns it answers
// org.freedesktop.Application.Activate on the object path made from that identifier (GApplication and
// most toolkits do so). Nothing is started: a name nobody owns is an answer of no.
#include <chrono>
#include <string>

namespace platform::DesktopApplicationActivation {

// "/" + the identifier with "." as "/" and "-" as "_" ("com.veyra.norvik" -> "/com/veyra/norvik").
std::string objectPath(const std::string& applicationId);
// A well-formed bus name of at least two elements.
bool isUsableApplicationId(const std::string& applicationId);

// Asks the owner of the name on the session bus to activate itself and waits for its answer up to the
// timeout. False without a session bus (none is started for the call), for a name that is not usable
// or owned by nobody, and for an error or no answer in time.
bool activate(const std::string& applicationId, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

}  // namespace platform::DesktopApplicationActivation
