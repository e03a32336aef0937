/*
 * Collects the names of the running process afresh on each call, from the main bundle and from the
 * C library.
 */
#include "TarnKit/Design/Emblems/TarnAppInformation.h"

#include <errno.h>

#include "Platform/Bundle/Bundle.h"

namespace tarn {

TarnAppInformation TarnAppInformation::running() {
  const platform::Bundle& bundle = platform::Bundle::main();
  TarnAppInformation information;
  information.bundleIdentifier = bundle.bundleIdentifier();
  information.displayName = bundle.stringValue("CFBundleDisplayName");
  information.name = bundle.stringValue("CFBundleName");
  // A std::string must not be built from a null pointer, hence the empty name.
  information.processName = program_invocation_short_name != nullptr ? program_invocation_short_name : "";
  return information;
}

}  // namespace tarn
