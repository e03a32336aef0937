/*
 * Converts a channel row to a JSON object and back; both directions use the same three keys, so a
 * renamed key must change in both.
 */
#include "StrevioCLI/ChannelRow.h"

#include "Platform/Json/JsonReader.h"

namespace strevio {

nlohmann::json ChannelRow::toJson() const {
  nlohmann::json json{{"title", title}, {"url", url}};
  if (group) json["group"] = *group;
  return json;
}

ChannelRow ChannelRow::fromJson(const nlohmann::json& value, const std::string& path) {
  platform::JsonObjectReader reader(value, path);
  ChannelRow row;
  row.title = reader.requiredString("title");
  row.url = reader.requiredString("url");
  row.group = reader.optionalString("group");
  return row;
}

}  // namespace strevio
