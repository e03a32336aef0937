/*
 * Builds JavaScript programs that read or act on a web page, turns a snapshot's JSON result into
 * compact text, and judges from words whether an action looks like sending, paying, deleting or
 * reporting. A script is put together as constants, then shared helpers, then one body, and its
 * result is a JSON text. A snapshot script leaves two things on the page's window: the reference
 * map that later inspect, click and fill scripts look targets up in, and the last snapshot that a
 * diff compares with. Take a snapshot before using "@e" references. The C++ side keeps no state
 * between calls.
 */
#include "TarnKit/Cloud/TarnWebPageAgentBridge.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Text/UTF8.h"
#include "Platform/Text/UnicodeText.h"

namespace tarn {
namespace {

// Lower-case words and phrases of buttons that send, pay, delete or report, in English and Turkish.
constexpr std::array<std::string_view, 27> riskyButtonPatterns = {
    "send",     "gönder",   "gonder",   "reply",  "yanıtla", "pay",      "öde",
    "ode",      "checkout", "buy",      "satın al", "satin al", "purchase", "order",
    "sipariş",  "delete",   "sil",      "remove", "kaldır",  "kaldir",   "block",
    "engelle",  "report",   "şikayet",  "transfer", "confirm payment", "onayla ve öde"};

// Matched as plain substrings of the folded action text, not as whole words, so a selector such as
// [data-testid="send"] counts wherever the marker stands in it. Keep entries in lower case,
// because the text they are compared with has been lower-cased.
constexpr std::array<std::string_view, 6> sendButtonMarkers = {
    "data-testid=\"send\"", "data-icon=\"send\"", "aria-label=\"send\"", "aria-label=\"gönder\"",
    "send-button",          "message-send"};

// The name goes into the script as it stands, so pass a fixed identifier. Callers clamp the value
// first; the script bodies rely on those ranges and do not test them again.
std::string integerConstant(std::string_view name, int value) {
  return "const " + std::string(name) + " = " + std::to_string(value) + ";\n";
}
std::string flagConstant(std::string_view name, bool value) {
  return "const " + std::string(name) + " = " + (value ? "true" : "false") + ";\n";
}
// The value passes through jsonStringLiteral, so quotes, backslashes and line breaks in it stay
// data inside one string literal and cannot end the statement.
std::string textConstant(std::string_view name, std::string_view value) {
  return "const " + std::string(name) + " = " + TarnWebPageAgentBridge::jsonStringLiteral(value) + ";\n";
}

// One immediately invoked function around the constants and the body; a body that throws still
// yields a JSON text.
std::string program(const std::string& constants, std::string_view body) {
  // The function wrapper lets the bodies use return for early results and keeps their const names
  // out of the page's global scope. A second run can therefore declare the same names again.
  std::string out = "(function () {\n\"use strict\";\n";
  // The constants stand outside the try block but in the same function, so the helpers and the
  // body can both read them.
  out += constants;
  out += "try {\n";
  out += body;
  // The catch answers with the same ok and error members that the bodies use for their own
  // failures. String() also copes with a thrown value that is no Error object.
  out += "\n} catch (error) {\n  return JSON.stringify({ ok: false, error: String((error && error.message) || error) });\n}\n";
  out += "})();\n";
  return out;
}

// These are const arrow functions, which cannot be called before their declaration has run, so
// they must precede the body that uses them. cut counts UTF-16 units and adds the ellipsis after
// max, so a shortened value has max + 1 units. pageLines drops blank lines and collapses the
// spaces inside the others.
constexpr std::string_view textHelpers = R"JS(
const collapse = (value) => String(value == null ? "" : value).replace(/\s+/g, " ").trim();
const cut = (value, max) => (value.length > max ? value.slice(0, max) + "\u2026" : value);
const pageLines = (value) => String(value == null ? "" : value)
  .split(/\n+/)
  .map((line) => line.replace(/\s+/g, " ").trim())
  .filter((line) => line.length > 0);
)JS";

// Reference, text= and CSS selector lookup, shared by the scripts that act on one element.
constexpr std::string_view lookupHelpers = R"JS(
const normalizeRef = (value) => (/^@\d+$/.test(value) ? "@e" + value.slice(1) : value);
const findTarget = (raw) => {
  const target = String(raw == null ? "" : raw);
  if (target.length === 0) return null;
  const ref = normalizeRef(target);
  const refs = window.__tarnRefMap;
  if (ref.startsWith("@") && refs && typeof refs.has === "function" && refs.has(ref)) {
    const element = refs.get(ref);
    return element && element.isConnected ? element : null;
  }
  if (target.toLowerCase().startsWith("text=")) {
    // Buttons and links first: "text=Send" means the Send button, not a message that reads "send"
    // (nor the box around the button). Rank: whole text on a button or link, whole text elsewhere,
    // then the shortest text that contains the needle, again buttons and links first.
    const needle = target.slice(5).trim().toLowerCase();
    const isClickable = (element) => {
      const tag = String(element.tagName || "").toLowerCase();
      return tag === "a" || tag === "button" || String(element.getAttribute("role") || "").toLowerCase() === "button";
    };
    let best = null;
    let bestRank = 4;
    let bestLength = Infinity;
    const candidates = document.querySelectorAll('a, button, [role="button"], [role="listitem"], [role="row"], span, div');
    for (const element of candidates) {
      const text = String(element.innerText || element.getAttribute("aria-label") || "")
        .replace(/\s+/g, " ").trim().toLowerCase();
      if (text.length === 0 || !text.includes(needle)) continue;
      const rank = (text === needle ? 0 : 2) + (isClickable(element) ? 0 : 1);
      if (rank === 0) return element;
      if (rank < bestRank || (rank === bestRank && text.length < bestLength)) {
        best = element;
        bestRank = rank;
        bestLength = text.length;
      }
    }
    return best;
  }
  try {
    return document.querySelector(target);
  } catch (error) {
    return null;
  }
};
)JS";

// The short-lived ring with its badge around the element being acted on; drawing errors are ignored.
constexpr std::string_view highlightHelper = R"JS(
const drawRing = (element, badge) => {
  try {
    if (!element || typeof element.getBoundingClientRect !== "function" || !document.body) return;
    const box = element.getBoundingClientRect();
    if (!box || box.width < 2 || box.height < 2) return;
    const previous = document.getElementById("__tarnAgentHighlightRing");
    if (previous) previous.remove();
    const ring = document.createElement("div");
    ring.id = "__tarnAgentHighlightRing";
    const style = ring.style;
    style.position = "fixed";
    style.left = Math.max(0, box.left - 3) + "px";
    style.top = Math.max(0, box.top - 3) + "px";
    style.width = box.width + 6 + "px";
    style.height = box.height + 6 + "px";
    style.border = "2px solid #38E8FF";
    style.borderRadius = "8px";
    style.boxShadow = "0 0 0 3px rgba(56,232,255,0.22), 0 4px 16px rgba(0,0,0,0.28)";
    style.pointerEvents = "none";
    style.zIndex = "2147483647";
    style.opacity = "1";
    style.transition = "opacity 0.35s ease-out";
    if (badge) {
      const pill = document.createElement("div");
      pill.textContent = "AI \u00b7 " + String(badge).slice(0, 36);
      const pillStyle = pill.style;
      pillStyle.position = "absolute";
      pillStyle.left = "0px";
      pillStyle.top = "-22px";
      pillStyle.background = "#071921";
      pillStyle.color = "#38E8FF";
      pillStyle.border = "1px solid rgba(56,232,255,0.65)";
      pillStyle.borderRadius = "999px";
      pillStyle.padding = "2px 8px";
      pillStyle.fontWeight = "600";
      pillStyle.fontSize = "10px";
      pillStyle.fontFamily = "system-ui, -apple-system, sans-serif";
      pillStyle.whiteSpace = "nowrap";
      pillStyle.boxShadow = "0 2px 8px rgba(0,0,0,0.35)";
      ring.appendChild(pill);
    }
    document.body.appendChild(ring);
    setTimeout(() => { try { ring.style.opacity = "0"; } catch (error) {} }, 1250);
    setTimeout(() => { try { ring.remove(); } catch (error) {} }, 1650);
  } catch (error) {}
};
const centre = (element) => {
  try { element.scrollIntoView({ block: "center", inline: "center", behavior: "instant" }); } catch (error) {}
  try { element.focus(); } catch (error) {}
};
)JS";

// References are renumbered from @e1 in each run and the map is replaced, so an old reference then
// means whatever now has that number. The number is taken only after the visibility and label
// tests, which keeps line N and @eN together. Diffs compare whole lines, number included: if '@e1
// [button] "A"' becomes '@e1 [button] "New"' and '@e2 [button] "A"', two lines are added and one
// is removed. Any run becomes the next baseline, and a changed URL gives a full snapshot even when
// DIFF is set. An over-long full text keeps its start, an over-long diff its end.
constexpr std::string_view snapshotBody = R"JS(
const SELECTORS = {
  all: 'a[href], button, input, textarea, select, [role="button"], [role="textbox"], [role="listitem"], [role="row"], [contenteditable="true"], [tabindex="0"]',
  forms: 'input, textarea, select, [role="textbox"], [contenteditable="true"], button[type="submit"]',
  buttons: 'button, [role="button"], input[type="submit"], input[type="button"]',
  links: "a[href]",
};
const selector = Object.prototype.hasOwnProperty.call(SELECTORS, MODE) ? SELECTORS[MODE] : SELECTORS.all;

const roots = [document];
const knownRoots = new Set(roots);
for (let index = 0; index < roots.length && roots.length < 40; index += 1) {
  for (const element of roots[index].querySelectorAll("*")) {
    const shadow = element.shadowRoot;
    if (shadow && !knownRoots.has(shadow)) {
      knownRoots.add(shadow);
      roots.push(shadow);
    }
  }
}

const isVisible = (element) => {
  try {
    const style = getComputedStyle(element);
    if (style.display === "none" || style.visibility === "hidden" || parseFloat(style.opacity) === 0) return false;
    const box = element.getBoundingClientRect();
    return box.width > 1 && box.height > 1;
  } catch (error) {
    return false;
  }
};

const refMap = new Map();
window.__tarnRefMap = refMap;
const elementLines = [];
const seen = new Set();
collect: for (const root of roots) {
  let matches = [];
  try { matches = root.querySelectorAll(selector); } catch (error) { continue; }
  for (const element of matches) {
    if (elementLines.length >= MAX_NODES) break collect;
    if (seen.has(element)) continue;
    seen.add(element);
    if (!isVisible(element)) continue;
    const tag = String(element.tagName || "").toLowerCase();
    const aria = cut(collapse(element.getAttribute("aria-label") || element.getAttribute("title") || ""), 80);
    const placeholder = cut(collapse(element.getAttribute("placeholder") || ""), 60);
    const text = cut(collapse(element.innerText || element.textContent || ""), 90);
    let value = "";
    if (tag === "input" || tag === "textarea" || tag === "select") {
      const type = String(element.getAttribute("type") || "").toLowerCase();
      if (tag === "input" && type === "password") value = element.value ? "\u2022\u2022\u2022\u2022" : "";
      else value = cut(collapse(element.value || ""), 60);
    }
    const testId = cut(collapse(element.getAttribute("data-testid") || ""), 80);
    const label = aria || text || placeholder || testId;
    const editable = element.isContentEditable === true;
    if (!label && !(tag === "input" || tag === "textarea" || editable)) continue;
    const ref = "@e" + (elementLines.length + 1);
    refMap.set(ref, element);
    const role = String(element.getAttribute("role") || "").toLowerCase();
    let kind = cut(tag, 40);
    if (editable || role === "textbox") kind = "textbox";
    else if (role === "button") kind = "button";
    else if (tag === "input" && element.hasAttribute("type")) kind = "input:" + cut(collapse(element.getAttribute("type")), 30).toLowerCase();
    const parts = [ref, "[" + kind + "]"];
    if (label) parts.push('"' + label + '"');
    if (value) parts.push('val="' + value + '"');
    if (element.disabled === true || element.getAttribute("aria-disabled") === "true") parts.push("(disabled)");
    elementLines.push(parts.join(" "));
  }
}

const textRoot = document.querySelector('main, [role="main"], #main') || document.body;
const textLines = pageLines(textRoot ? textRoot.innerText : "");
let bodyText = textLines.join("\n");
if (bodyText.length > MAX_TEXT) bodyText = bodyText.slice(0, MAX_TEXT) + "\n\u2026[truncated]";

// Page-controlled like every other field: collapsed (no line breaks) and cut.
const url = String(location.href);
const title = cut(collapse(document.title || ""), 200);
const shownURL = cut(url, 2048);
const previous = window.__tarnLastSnapshot;
window.__tarnLastSnapshot = { url: url, title: title, elements: elementLines, lines: textLines };

if (DIFF && previous && previous.url === url) {
  const previousElements = Array.isArray(previous.elements) ? previous.elements : [];
  const previousLines = new Set(Array.isArray(previous.lines) ? previous.lines : []);
  const before = new Set(previousElements);
  const now = new Set(elementLines);
  const addedElements = elementLines.filter((line) => !before.has(line));
  const removedCount = previousElements.filter((line) => !now.has(line)).length;
  let addedText = textLines.filter((line) => !previousLines.has(line)).join("\n");
  if (addedText.length > MAX_TEXT) addedText = addedText.slice(addedText.length - MAX_TEXT);
  const unchanged = addedElements.length === 0 && removedCount === 0 && addedText.length === 0 && previous.title === title;
  return JSON.stringify({ ok: true, isDiff: true, unchanged: unchanged, title: title, url: shownURL,
    nodeCount: elementLines.length, addedElements: addedElements, removedCount: removedCount, addedText: addedText });
}
return JSON.stringify({ ok: true, isDiff: false, title: title, url: shownURL, nodeCount: elementLines.length,
  elements: elementLines, text: bodyText });
)JS";

// An over-long text loses its beginning, not its end, since the newest messages of a conversation
// usually stand last. No mark shows the cut. Without one of the listed containers the whole body
// is read.
constexpr std::string_view extractTextBody = R"JS(
const root = document.querySelector('#main, main, [role="main"], .messages-layout, [data-testid="conversation-panel-messages"]') || document.body;
let text = pageLines(root ? root.innerText : "").join("\n");
if (text.length > MAX) text = text.slice(text.length - MAX);
return JSON.stringify({ ok: true, title: cut(collapse(document.title || ""), 200), url: cut(String(location.href), 2048),
  text: text });
)JS";

// Looks the target up the same way as click and fill but neither scrolls, focuses nor draws, so it
// can tell what a target is before anything is done to it. The label joins the accessible name,
// title, test id and visible text, each cut separately so that a long one cannot push out the
// rest.
constexpr std::string_view inspectBody = R"JS(
const element = findTarget(TARGET);
if (!element) return JSON.stringify({ ok: false, found: false, label: "" });
const label = [element.getAttribute("aria-label"), element.getAttribute("title"), element.getAttribute("data-testid"),
  String(element.innerText || "").slice(0, 80)].map((part) => cut(collapse(part), 80)).filter((part) => part).join(" ");
return JSON.stringify({ ok: true, found: true, tag: cut(String(element.tagName || "").toLowerCase(), 40), label: label });
)JS";

// The label is read and the ring drawn before the click, because the click may change or remove
// the element. An empty BADGE falls back to the element's own label and then to "Click". The
// target is looked up afresh here, so it can differ from what an earlier inspect found if the page
// has changed meanwhile.
constexpr std::string_view clickBody = R"JS(
const element = findTarget(TARGET);
if (!element) return JSON.stringify({ ok: false, error: "Target not found: " + TARGET });
centre(element);
const resolved = collapse(element.getAttribute("aria-label") || element.innerText || element.tagName || "").slice(0, 80);
drawRing(element, BADGE || resolved || "Click");
try {
  element.click();
} catch (error) {
  return JSON.stringify({ ok: false, error: String((error && error.message) || error) });
}
return JSON.stringify({ ok: true, clicked: resolved });
)JS";

// VALUE replaces the field's content and is not appended: in an editable element the whole content
// is selected before the insertion. If execCommand refuses or throws, the text is set directly and
// an input event is sent by hand. The fallback list is used only when no element was found; a
// found element that is not editable gives an error instead. A write into the first plain
// textarea, for example, reports mode "fallback:textarea" and the fallback selector "textarea".
// The length is in UTF-16 units.
constexpr std::string_view fillBody = R"JS(
let element = findTarget(TARGET);
// Without the target, the page's message composer; the result says so, so that nobody takes a write
// into another field for the one asked for.
let fallback = null;
if (!element) {
  const composers = ['footer [contenteditable="true"][role="textbox"]', '[data-testid="conversation-compose-box-input"]',
    "#editable-message-text", '[role="textbox"][contenteditable="true"]', "textarea", 'input[type="text"]',
    'input[type="search"]'];
  for (const composer of composers) {
    element = document.querySelector(composer);
    if (element) {
      fallback = composer;
      break;
    }
  }
}
const filled = (mode) => JSON.stringify(fallback === null ? { ok: true, mode: mode, length: VALUE.length }
  : { ok: true, mode: "fallback:" + mode, fallback: fallback, length: VALUE.length });
if (!element) return JSON.stringify({ ok: false, error: "Input element not found: " + TARGET });
centre(element);
drawRing(element, BADGE);
const tag = String(element.tagName || "").toLowerCase();
if (element.isContentEditable) {
  try {
    const selection = window.getSelection();
    const range = document.createRange();
    range.selectNodeContents(element);
    selection.removeAllRanges();
    selection.addRange(range);
    if (!document.execCommand("insertText", false, VALUE)) {
      element.textContent = VALUE;
      element.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText", data: VALUE }));
    }
  } catch (error) {
    element.textContent = VALUE;
    element.dispatchEvent(new Event("input", { bubbles: true }));
  }
  return filled("contenteditable");
}
if (tag === "input" || tag === "textarea") {
  // The prototype's own setter, so that frameworks that watch the element's value see the change.
  const prototype = tag === "input" ? window.HTMLInputElement.prototype : window.HTMLTextAreaElement.prototype;
  const descriptor = Object.getOwnPropertyDescriptor(prototype, "value");
  if (descriptor && typeof descriptor.set === "function") descriptor.set.call(element, VALUE);
  else element.value = VALUE;
  element.dispatchEvent(new Event("input", { bubbles: true }));
  element.dispatchEvent(new Event("change", { bubbles: true }));
  return filled(tag);
}
return JSON.stringify({ ok: false, error: "Target is not an editable field (" + cut(tag, 40) + ")" });
)JS";

// The events go to the focused element, which after a click or fill script is normally its target,
// because centre() focuses it. Events made by a script reach the page's handlers but do not make
// the browser type a character or submit a form by itself.
constexpr std::string_view pressKeyBody = R"JS(
const receiver = document.activeElement || document.body;
for (const type of ["keydown", "keypress", "keyup"]) {
  receiver.dispatchEvent(new KeyboardEvent(type, { key: KEY, code: KEY, bubbles: true, cancelable: true }));
}
return JSON.stringify({ ok: true, key: KEY });
)JS";

// A direction other than top, bottom or up scrolls down. Instant scrolling matters because
// scrollTop is read straight afterwards for the progress: 600 with a height of 2000 and a view of
// 800 gives 600 / 1200, or 50 percent. Math.max(1, ...) avoids a division by zero when the content
// fits the view.
constexpr std::string_view scrollBody = R"JS(
const scroller = document.querySelector('[data-testid="conversation-panel-messages"], .MessageList, [role="main"], main') ||
  document.scrollingElement || document.documentElement;
if (!scroller) return JSON.stringify({ ok: false, error: "No scrollable container" });
if (DIR === "top") scroller.scrollTo({ top: 0, behavior: "instant" });
else if (DIR === "bottom") scroller.scrollTo({ top: scroller.scrollHeight, behavior: "instant" });
else if (DIR === "up") scroller.scrollBy({ top: -PX, behavior: "instant" });
else scroller.scrollBy({ top: PX, behavior: "instant" });
const progressPercent = Math.round((scroller.scrollTop / Math.max(1, scroller.scrollHeight - scroller.clientHeight)) * 100);
return JSON.stringify({ ok: true, direction: DIR, progressPercent: progressPercent });
)JS";

// Writes exactly four hex digits, so the unit must not exceed 0xFFFF; a larger code point would
// need a surrogate pair. The caller passes only control characters and U+2028 or U+2029.
void appendUnicodeEscape(std::string& out, uint32_t unit) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xFu];
}

// Lower-cased with the Turkish dotted and dotless i folded together: a Turkish page's upper-cased
// "Sil" and "Yanıtla" come out of the browser as "SİL" and "YANITLA", which lower-case to "si\u0307l"
// and "yanitla".
std::string foldedForMatching(std::string_view text) {
  // Patterns and page text must both pass through here, or "yanıtla" in the list would never meet
  // "yanitla" from the page. Other accents are kept, which is why the pattern list holds both
  // "gönder" and "gonder".
  std::u32string folded;
  for (const char32_t c : platform::UnicodeText::codePoints(platform::UnicodeText::lowercased(text))) {
    if (c == 0x0307) continue;         // the combining dot that lower-casing İ leaves
    folded += c == 0x0131 ? U'i' : c;  // ı
  }
  return platform::UnicodeText::fromCodePoints(folded);
}

// The folded text with every run of characters that are no letters or digits turned into one space,
// so that "Delete…", "Delete!" and "Send." are words too.
std::string wordsOf(const std::string& folded) {
  // For example "delete… now!" becomes "delete now". A separator is added only after a word
  // character, so there is no leading space and no double one, and the loop at the end removes a
  // trailing one. containsWord relies on this form to find whole words by their surrounding
  // spaces.
  std::u32string words;
  for (const char32_t c : platform::UnicodeText::codePoints(folded)) {
    // Combining marks count as part of the word, so a letter written as a base character plus an
    // accent is not split in two.
    const bool wordCharacter = platform::UnicodeText::isLetterOrDigit(c) || (c >= 0x0300 && c <= 0x036F);
    if (wordCharacter)
      words += c;
    else if (!words.empty() && words.back() != U' ')
      words += U' ';
  }
  while (!words.empty() && words.back() == U' ') words.pop_back();
  return platform::UnicodeText::fromCodePoints(words);
}

// Tests the four places a whole word can stand: alone, in the middle, at the start and at the end.
// "sil" is thus found in "mesaji sil" but not in "silver". The word may itself be a phrase with
// spaces, such as "satin al".
bool containsWord(const std::string& words, const std::string& w) {
  if (words == w) return true;
  if (words.find(" " + w + " ") != std::string::npos) return true;
  if (words.size() > w.size() && words.compare(0, w.size() + 1, w + " ") == 0) return true;
  // The size test comes first because the subtraction is unsigned and would wrap round if the text
  // were no longer than the word.
  return words.size() > w.size() && words.compare(words.size() - w.size() - 1, w.size() + 1, " " + w) == 0;
}

// Works on the folded text with its punctuation still in place, to find words inside selectors and
// prefixed targets. "text=send" has no space before the word but matches through "=send". After
// the equals sign the word need not end, so "=sending" matches "send" too.
bool containsWordInContext(const std::string& text, const std::string& w) {
  if (containsWord(text, w)) return true;
  if (text.find("=" + w) != std::string::npos) return true;
  return text.find("\"" + w + "\"") != std::string::npos;
}

// Covers the Unicode line and paragraph separators and U+0085 as well as the ASCII breaks, so that
// a field meant for one line of the formatted snapshot stays on one line.
bool isLineBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text cut to `limit` code points ("…" after a cut), with its line breaks turned into spaces, or
// (keepLineFeeds) only those other than a line feed.
std::string pageField(std::string_view text, std::size_t limit, bool keepLineFeeds = false) {
  std::string out;
  std::size_t at = 0;
  std::size_t count = 0;
  while (at < text.size()) {
    // Tested only while text remains, so a text of exactly `limit` code points gets no ellipsis:
    // with a limit of 3, "abc" stays as it is and "abcd" becomes "abc…".
    if (count == limit) return out + "\u2026";
    const platform::UTF8::Step step = platform::UTF8::decodeStep(text, at);
    // Malformed bytes become U+FFFD, which keeps the result valid UTF-8, and each such step counts
    // as one code point towards the limit.
    if (!step.valid)
      out += "\xEF\xBF\xBD";
    else if (isLineBreak(step.codePoint) && !(keepLineFeeds && step.codePoint == '\n'))
      out += ' ';
    else
      out.append(text.substr(at, step.length));
    // Moves on by the decoded step, so a cut falls between code points and never inside a
    // multi-byte character.
    at += step.length;
    ++count;
  }
  return out;
}

// A missing member or one that is no array gives an empty list. Items that are not strings are
// skipped and do not use up the element limit.
std::vector<std::string> stringElements(const nlohmann::json& object, const char* key) {
  std::vector<std::string> out;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return out;
  for (const auto& item : *found) {
    // The sizes shown in the snapshot headings are taken from this capped list, so they count the
    // lines printed and may be lower than the number the page sent.
    if (out.size() == TarnWebPageAgentBridge::compactElementLimit) break;
    if (item.is_string())
      out.push_back(pageField(item.get_ref<const std::string&>(), TarnWebPageAgentBridge::compactElementLineLimit));
  }
  return out;
}

// The type is tested before get, which would throw on a number or null; such a member reads as an
// empty string instead.
std::string stringMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A number written with a fraction, such as 3.0, is not an integer to the JSON library and gives
// nullopt, so the caller's default applies.
std::optional<int64_t> integerMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<int64_t>();
  return std::nullopt;
}

// Only a JSON boolean counts: 1 or "true" reads as false.
bool isTrue(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

// The mode is not checked here: the script uses its "all" selectors for a name it does not know.
std::string TarnWebPageAgentBridge::snapshotScript(int maxNodes, int maxTextChars, std::string_view mode, bool diff) {
  // Out-of-range limits are moved to the nearest bound and not refused: 500 nodes become 200, and
  // 100 characters become 400.
  const std::string constants = integerConstant("MAX_NODES", std::clamp(maxNodes, 10, 200)) +
                                integerConstant("MAX_TEXT", std::clamp(maxTextChars, 400, 16000)) +
                                textConstant("MODE", mode) + flagConstant("DIFF", diff);
  return program(constants, std::string(textHelpers) + std::string(snapshotBody));
}

std::string TarnWebPageAgentBridge::extractTextScript(int maxChars) {
  return program(integerConstant("MAX", std::clamp(maxChars, 500, 20000)),
                 std::string(textHelpers) + std::string(extractTextBody));
}

std::string TarnWebPageAgentBridge::inspectTargetScript(std::string_view target) {
  return program(textConstant("TARGET", target),
                 std::string(textHelpers) + std::string(lookupHelpers) + std::string(inspectBody));
}

std::string TarnWebPageAgentBridge::clickScript(std::string_view target, const std::optional<std::string>& label) {
  // TARGET, VALUE and BADGE are names the bodies read directly, so a constant renamed here must be
  // renamed in the script text too.
  const std::string constants = textConstant("TARGET", target) + textConstant("BADGE", label.value_or(""));
  return program(constants, std::string(textHelpers) + std::string(lookupHelpers) + std::string(highlightHelper) +
                                std::string(clickBody));
}

std::string TarnWebPageAgentBridge::fillScript(std::string_view target, std::string_view value,
                                               const std::optional<std::string>& label) {
  // "Draft" stands in only for an absent label. A label that is given but empty draws the ring
  // without its badge.
  const std::string constants =
      textConstant("TARGET", target) + textConstant("VALUE", value) + textConstant("BADGE", label.value_or("Draft"));
  return program(constants, std::string(textHelpers) + std::string(lookupHelpers) + std::string(highlightHelper) +
                                std::string(fillBody));
}

// The press-key body uses none of the shared helpers, so it goes into the program alone.
std::string TarnWebPageAgentBridge::pressKeyScript(std::string_view key) {
  return program(textConstant("KEY", key), pressKeyBody);
}

std::string TarnWebPageAgentBridge::scrollScript(std::string_view direction, int amount) {
  // The script compares the direction with lower-case names, so "Top" works as "top". PX stays
  // positive and the script negates it for "up"; an amount of -50 becomes 80 and does not reverse
  // the direction. The top and bottom directions ignore it.
  const std::string constants = textConstant("DIR", platform::UnicodeText::lowercased(direction)) +
                                integerConstant("PX", std::clamp(amount, 80, 3000));
  return program(constants, scrollBody);
}

// Joins what the caller asked for with what the element says, and returns true on the first match.
// With target "@e5" and element text "Delete…", the folded text ends in "delete…", which is no
// whole word, but its word form "e5 delete" matches. False means only that nothing on the two
// lists was found.
bool TarnWebPageAgentBridge::isRiskyAction(std::string_view target, const std::optional<std::string>& label,
                                           const std::optional<std::string>& resolvedElementText) {
  std::string joined(target);
  // The spaces keep the last word of one part from running into the first word of the next. A
  // phrase may still span two parts, as with target "confirm" and label "payment".
  joined += ' ';
  joined += label.value_or("");
  joined += ' ';
  joined += resolvedElementText.value_or("");
  const std::string text = platform::UnicodeText::trimmingWhitespaceAndNewlines(foldedForMatching(joined));
  if (text.empty()) return false;
  // The markers are tested before the punctuation is removed, since they contain quotes, hyphens
  // and equals signs that wordsOf would turn into spaces.
  for (const auto marker : sendButtonMarkers) {
    if (text.find(foldedForMatching(marker)) != std::string::npos) return true;
  }
  const std::string words = wordsOf(text);
  for (const auto pattern : riskyButtonPatterns) {
    const std::string word = foldedForMatching(pattern);
    // Both forms are needed: the punctuated text shows words after an equals sign or in quotes,
    // and the word form shows those next to other punctuation.
    if (containsWordInContext(text, word) || containsWord(words, word)) return true;
  }
  return false;
}

// Without a browser URL, the address shown is the one in the page's own JSON.
std::string TarnWebPageAgentBridge::formatCompactSnapshot(std::string_view json) {
  return formatCompactSnapshot(json, std::nullopt);
}

// The script runs inside the page, so its result is treated as page text: fields are shortened and
// their line breaks flattened again here, whatever the script already did. A given browserURL
// replaces the URL the page reported, even when it is empty.
std::string TarnWebPageAgentBridge::formatCompactSnapshot(std::string_view json,
                                                          const std::optional<std::string>& browserURL) {
  const auto parsed = platform::JsonReader::parse(json);
  // A result that is not a JSON object is still passed on as text, cut to the snapshot limit and
  // with its line feeds kept.
  if (!parsed || !parsed->is_object()) return pageField(json, compactSnapshotLimit, true);
  const nlohmann::json& object = *parsed;
  std::string title = pageField(stringMember(object, "title"), compactTitleLimit);
  if (title.empty()) title = "(untitled)";
  const std::string url = pageField(browserURL ? *browserURL : stringMember(object, "url"), compactURLLimit);

  std::vector<std::string> lines;
  if (isTrue(object, "isDiff")) {
    // Returns before any references are listed; those of the previous snapshot read the same,
    // since the compared lines include their numbers.
    if (isTrue(object, "unchanged")) {
      return "PAGE (DIFF \u00b7 UNCHANGED): " + title + " | " + url + "\nNo changes since previous snapshot.";
    }
    const auto added = stringElements(object, "addedElements");
    const int64_t removed = integerMember(object, "removedCount").value_or(0);
    const std::string addedText = pageField(stringMember(object, "addedText"), compactTextLimit, true);
    // nodeCount is the number of references on the page after this snapshot, not just the new
    // ones. If it is missing, the number of added lines is the best figure at hand.
    const int64_t nodeCount = integerMember(object, "nodeCount").value_or(static_cast<int64_t>(added.size()));
    // With 12 references, two new lines and one gone, the heading ends in "[total refs: 12,
    // +2/-1]".
    lines.push_back("PAGE (DIFF): " + title + " | " + url + " [total refs: " + std::to_string(nodeCount) + ", +" +
                    std::to_string(added.size()) + "/-" + std::to_string(removed) + "]");
    if (!added.empty()) {
      lines.push_back("NEW REFS (" + std::to_string(added.size()) + "):");
      lines.insert(lines.end(), added.begin(), added.end());
    }
    if (!addedText.empty()) {
      lines.push_back("NEW CONTENT:");
      lines.push_back(addedText);
    }
  } else {
    const auto elements = stringElements(object, "elements");
    const std::string text = pageField(stringMember(object, "text"), compactTextLimit, true);
    lines.push_back("PAGE: " + title + " | " + url);
    if (!elements.empty()) {
      lines.push_back("REFS (" + std::to_string(elements.size()) + "):");
      lines.insert(lines.end(), elements.begin(), elements.end());
    }
    if (!text.empty()) {
      lines.push_back("CONTENT:");
      lines.push_back(text);
    }
  }
  std::string out;
  // Line feeds go between the lines only, so the result does not end in one.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// The result includes its quotes and is valid both as JSON and as a JavaScript literal. For
// example a"b/ becomes "a\"b\/". Malformed UTF-8 is replaced by U+FFFD and not refused, so a
// literal always comes back.
std::string TarnWebPageAgentBridge::jsonStringLiteral(std::string_view text) {
  std::string out;
  // Room for the text and its two quotes; escapes make the string longer and it then grows by
  // itself.
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const platform::UTF8::Step step = platform::UTF8::decodeStep(text, at);
    const char32_t c = step.valid ? step.codePoint : platform::UTF8::replacementCharacter;
    if (!step.valid) {
      out += "\xEF\xBF\xBD";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '/') {
      out += "\\/";  // so that "</script>" cannot end the page's script element
    } else if (c == '<') {
      out += "\\u003c";  // nor "<!--" open an HTML comment state inside it
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      // The control characters with short escapes were handled above, so this branch takes the
      // remaining ones. U+2028 and U+2029 are legal in JSON strings, but older JavaScript engines
      // read them as line ends, which would break the literal.
      out += "\\f";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      appendUnicodeEscape(out, static_cast<uint32_t>(c));
    } else {
      // Other characters keep their original UTF-8 bytes, so Turkish letters and emoji pass
      // through unescaped.
      out.append(text.substr(at, step.length));
    }
    at += step.length;
  }
  out += '"';
  return out;
}

}  // namespace tarn
