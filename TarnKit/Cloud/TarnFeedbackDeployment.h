#pragma once
// The built-in address of the maker's feedback site: a setting of the deployment, fixed at build time
// (STREVIO_FEEDBACK_BASE_URL), an https origin without a trailing "/".
#include <string>

namespace tarn::TarnFeedbackDeployment {

const std::string& defaultBaseURL();
// Its host name, as the user-facing texts name it.
const std::string& defaultHost();

}  // namespace tarn::TarnFeedbackDeployment
