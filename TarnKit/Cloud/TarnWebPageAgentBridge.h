#pragma once
// Lets an AI agent read and drive a web page in the application's own web view. Each script function
// returns the source of one self-contained JavaScript program; evaluated in the page, it yields one
// JSON text. Elements are addressed by "@e<n>" references handed out by the latest snapshot (kept in
// the page's window.__tarnRefMap), by "text=<words>" or by a CSS selector.
//
// Every value put into a script is written as a constant at its top; texts go through
// jsonStringLiteral(), the one barrier between page or model text and the program.
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

class TarnWebPageAgentBridge {
 public:
  TarnWebPageAgentBridge() = delete;

  // maxNodes clamped to 10...200, maxTextChars to 400...16000; mode "all", "forms", "buttons" or
  // "links" (anything else is "all"); diff asks for the changes since the page's previous snapshot.
  static std::string snapshotScript(int maxNodes, int maxTextChars, std::string_view mode, bool diff);
  // maxChars clamped to 500...20000; the page's main text, its last maxChars when longer.
  static std::string extractTextScript(int maxChars);
  static std::string inspectTargetScript(std::string_view target);
  static std::string clickScript(std::string_view target, const std::optional<std::string>& label);
  // The badge reads "Draft" without a label.
  static std::string fillScript(std::string_view target, std::string_view value,
                                const std::optional<std::string>& label);
  static std::string pressKeyScript(std::string_view key);
  // direction "top", "bottom", "up" or anything else for down (any letter case); amount clamped to 80...3000.
  static std::string scrollScript(std::string_view direction, int amount);

  // Whether acting on the target would send, pay, delete, report or the like, so that the caller
  // asks the user first.
  static bool isRiskyAction(std::string_view target, const std::optional<std::string>& label,
                            const std::optional<std::string>& resolvedElementText);
  // The compact text's limits, in code points. The scripts already cut every field, but they run in
  // the page's own world, where a hostile page can replace JSON.stringify and hand back anything: the
  // text is capped here again, and no title, address or element line can hold a line break.
  static constexpr std::size_t compactTitleLimit = 200;
  static constexpr std::size_t compactURLLimit = 2048;
  static constexpr std::size_t compactElementLimit = 200;
  static constexpr std::size_t compactElementLineLimit = 300;
  static constexpr std::size_t compactTextLimit = 16100;
  static constexpr std::size_t compactSnapshotLimit = 80000;

  // The snapshot script's JSON as the compact text given to the model; the input (cut to
  // compactSnapshotLimit) when it is not a JSON object. With browserURL, the address the caller read
  // from the browser stands in for the one in the result, which the page could forge.
  static std::string formatCompactSnapshot(std::string_view json);
  static std::string formatCompactSnapshot(std::string_view json, const std::optional<std::string>& browserURL);
  // A JSON string literal with its quotes that is also a safe JavaScript literal inside an HTML
  // script element: quotes, backslashes, control characters, "/" and "<", DEL, C1 controls, U+2028
  // and U+2029 escaped; ill-formed UTF-8 becomes U+FFFD. Never fails.
  static std::string jsonStringLiteral(std::string_view text);
};

}  // namespace tarn
