#pragma once
// A command carried by an address of the player's own URL scheme "strevio", such as
// strevio://open?url=/Movies/talk.mkv&title=Talk or strevio://toggle. Parsing is strict: only the
// player's scheme, a fixed list of actions, and media addresses that are local paths or use an allowed
// scheme, so that an address from outside cannot make the player open anything else.
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Platform/Url/Url.h"

namespace strevio {

class StrevioURLCommand {
 public:
  enum class Kind { open, stream, toggle, pause };

  // Open a media file or address.
  static StrevioURLCommand open(platform::Url url, std::optional<std::string> title = std::nullopt);
  // Open an address as a network stream.
  static StrevioURLCommand stream(platform::Url url, std::optional<std::string> title = std::nullopt);
  // Toggle between playing and paused.
  static StrevioURLCommand toggle();
  static StrevioURLCommand pause();

  // "file", "http" and "https".
  static const std::set<std::string, std::less<>>& allowedMediaSchemes();

  // The command of an incoming address, or nullopt when it is not a valid command. Never fails otherwise.
  static std::optional<StrevioURLCommand> parse(const platform::Url& url);

  Kind kind() const { return kind_; }
  // Present for open and stream only.
  const std::optional<platform::Url>& url() const { return url_; }
  const std::optional<std::string>& title() const { return title_; }

  friend bool operator==(const StrevioURLCommand&, const StrevioURLCommand&) = default;

 private:
  StrevioURLCommand(Kind kind, std::optional<platform::Url> url, std::optional<std::string> title)
      : kind_(kind), url_(std::move(url)), title_(std::move(title)) {}

  Kind kind_;
  std::optional<platform::Url> url_;
  std::optional<std::string> title_;
};

}  // namespace strevio
