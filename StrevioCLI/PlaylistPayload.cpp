/*
 * Turns a playlist result into JSON by two routes and reads it back. One route builds a whole JSON
 * value; the other writes text straight into a sink, with jsonText collecting the pieces. Both
 * must give the same keys, so a new field has to be added to each and to the reader. The text
 * route goes through appendRowJson for every row, which keeps the row format in one place.
 */
#include "StrevioCLI/PlaylistPayload.h"

#include <fmt/format.h>

#include "Platform/Json/JsonReader.h"
#include "Platform/Json/JsonStreamWriter.h"
#include "Platform/Json/JsonWriter.h"
#include "Platform/Text/TextScanning.h"

namespace strevio {

nlohmann::json PlaylistPayload::toJson() const {
  // Created as an array so that no channels gives [] and not null; get_ref would throw on a null
  // value.
  nlohmann::json rows = nlohmann::json::array();
  rows.get_ref<nlohmann::json::array_t&>().reserve(channels.size());
  for (const auto& channel : channels) rows.push_back(channel.toJson());
  return nlohmann::json{{"ok", ok}, {"count", count}, {"channels", std::move(rows)}, {"summary", summary}};
}

void PlaylistPayload::writeJsonText(const std::function<void(std::string_view)>& sink) const {
  writeRowsJsonText(
      channels.size(),
      [this](std::size_t i) {
        const ChannelRow& row = channels[i];
        // An absent group stays nullopt and its key is left out of the row, while an empty group
        // is still written as "".
        return RowView{row.title, row.url, row.group ? std::optional<std::string_view>(*row.group) : std::nullopt};
      },
      ok, count, summary, sink);
}

void PlaylistPayload::appendRowJson(std::string& out, const RowView& row) {
  using platform::JsonStreamWriter::appendString;
  // Keys in code-point order.
  if (row.group) {
    // The first key carries the opening brace, and which key is first depends on the group:
    // {"group":"News","title":... with one, {"title":... without.
    out += "{\"group\":";
    appendString(out, *row.group);
    out += ",\"title\":";
  } else {
    out += "{\"title\":";
  }
  appendString(out, row.title);
  out += ",\"url\":";
  appendString(out, row.url);
  out += '}';
}

// Calls rowAt twice for each row, once to check and once to write, so it must give the same texts
// both times. The count is written as passed, not compared with rowCount.
void PlaylistPayload::writeRowsJsonText(std::size_t rowCount, const std::function<RowView(std::size_t)>& rowAt,
                                        bool ok, int64_t count, std::string_view summary,
                                        const std::function<void(std::string_view)>& sink) {
  using platform::JsonStreamWriter::appendString;
  constexpr std::size_t kPieceSize = 64 * 1024;
  // Checked first, so that a failure never leaves half a line written.
  auto valid = [](std::string_view text) { return platform::TextScanning::isValidUTF8(text); };
  bool allValid = valid(summary);
  for (std::size_t i = 0; i < rowCount && allValid; ++i) {
    const RowView row = rowAt(i);
    allValid = valid(row.title) && valid(row.url) && (!row.group || valid(*row.group));
  }
  if (!allValid) throw platform::JsonEncodingError("Invalid string value: the text is not valid UTF-8");

  std::string out;
  out.reserve(kPieceSize + 4096);
  // Keys in code-point order at every level.
  out += "{\"channels\":[";
  for (std::size_t i = 0; i < rowCount; ++i) {
    const RowView row = rowAt(i);
    if (i > 0) out += ',';
    appendRowJson(out, row);
    // Tested only after a whole row, so no row is split between pieces and a piece may exceed the
    // limit: 65,530 bytes wait, and a comma plus a 100-byte row makes 65,631, which go out. The
    // sink must use or copy the text before returning, because the buffer is then cleared and
    // reused.
    if (out.size() >= kPieceSize) {
      sink(out);
      out.clear();
    }
  }
  out += "],\"count\":";
  out += fmt::to_string(count);
  out += ok ? ",\"ok\":true,\"summary\":" : ",\"ok\":false,\"summary\":";
  appendString(out, summary);
  out += '}';
  sink(out);
}

std::string PlaylistPayload::jsonText() const {
  std::string text;
  writeJsonText([&](std::string_view piece) { text += piece; });
  return text;
}

PlaylistPayload PlaylistPayload::fromJson(const nlohmann::json& value) {
  platform::JsonObjectReader reader(value);
  PlaylistPayload payload;
  payload.ok = reader.requiredBool("ok");
  payload.count = reader.requiredInt("count");
  payload.channels = reader.requiredArrayOf<ChannelRow>(
      "channels", [](const nlohmann::json& row, const std::string& path) { return ChannelRow::fromJson(row, path); });
  payload.summary = reader.requiredString("summary");
  return payload;
}

}  // namespace strevio
