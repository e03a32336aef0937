/*
 * Maps the sign-in answer to and from JSON under snake_case keys. decode() parses text and passes
 * the result to fromJson(), while toJson() writes the same six keys, so its output can be read
 * back.
 */
#include "TarnKit/Cloud/TarnDeviceSignInStart.h"

#include "Platform/Json/JsonReader.h"

namespace tarn {

TarnDeviceSignInStart TarnDeviceSignInStart::fromJson(const nlohmann::json& value, const std::string& path) {
  const platform::JsonObjectReader reader(value, path);
  TarnDeviceSignInStart start;
  start.deviceCode = reader.requiredString("device_code");
  start.userCode = reader.requiredString("user_code");
  start.verificationURI = reader.requiredString("verification_uri");
  start.verificationURIComplete = reader.requiredString("verification_uri_complete");
  start.expiresIn = reader.requiredInt("expires_in");
  start.interval = reader.requiredInt("interval");
  return start;
}

TarnDeviceSignInStart TarnDeviceSignInStart::decode(std::string_view text) {
  const auto value = platform::JsonReader::parse(text);
  // Text that does not parse ends here with an exception; fromJson() then gets the default empty
  // path.
  if (!value) throw platform::JsonDecodingError("The data is not valid JSON.");
  return fromJson(*value);
}

// A key renamed here must be renamed in fromJson() too, or the round trip breaks.
nlohmann::json TarnDeviceSignInStart::toJson() const {
  nlohmann::json out = nlohmann::json::object();
  out["device_code"] = deviceCode;
  out["user_code"] = userCode;
  out["verification_uri"] = verificationURI;
  out["verification_uri_complete"] = verificationURIComplete;
  out["expires_in"] = expiresIn;
  out["interval"] = interval;
  return out;
}

}  // namespace tarn
