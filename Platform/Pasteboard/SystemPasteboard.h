#pragma once
// The desktop's clipboard for text: plain text is copied out through the first copy tool found on the search
// path that takes it — wl-copy (the text as its argument) on Wayland, else xclip (the text from a temporary file)
// on X11. The pasteboard keeps what it copied, so reads in this process see it; data from other applications is
// not read back. Without a tool, or when every tool fails, copying fails cleanly and nothing changes.
//
// The tools run through the runner the owner gives (the kit hands its process runner), so this area starts no
// process itself.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "Platform/Pasteboard/Pasteboard.h"

namespace platform {

class SystemPasteboard final : public Pasteboard {
 public:
  // Runs the executable with the arguments to its end and returns its exit status; throws when it cannot start.
  using ToolRunner = std::function<int(const std::string& executablePath, const std::vector<std::string>& arguments)>;

  // A single argument longer than this cannot be handed to a program, so such a text goes to xclip only.
  static constexpr std::size_t argumentTextLimit = 120000;

  // `searchPath` is a PATH-style list of folders; by default the PATH of this process.
  explicit SystemPasteboard(ToolRunner runner, std::optional<std::string> searchPath = std::nullopt);

  std::optional<std::string> data(std::string_view type) const override;
  std::optional<GraphicsImage> image() const override;
  bool setString(std::string_view text) override;

  // The executable file of that name in the first folder of the list that holds one (empty entries skipped).
  static std::optional<std::string> findTool(std::string_view name, std::string_view searchPath);

 private:
  bool copyWithWlCopy(const std::string& tool, std::string_view text) const;
  bool copyWithXclip(const std::string& tool, std::string_view text) const;

  ToolRunner runner_;
  std::string searchPath_;
  InMemoryPasteboard copied_;
};

}  // namespace platform
