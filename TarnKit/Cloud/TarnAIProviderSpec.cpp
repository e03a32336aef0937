/*
 * Decides from the deployment text alone whether a provider is local; "Local" counts too.
 */
#include "TarnKit/Cloud/TarnAIProviderSpec.h"

#include "Platform/Text/UnicodeText.h"

namespace tarn {

bool TarnAIProviderSpec::isLocal() const { return platform::UnicodeText::lowercased(deployment) == "local"; }

}  // namespace tarn
