#pragma once
// Runs a page of our own in Debian's headless Chromium, cut off from every network, and reads back
// what its driver recorded. The driver is the body of an async function that may call
//   run(() => <script>)   evaluates a page script and parses its JSON result,
//   record(name, value)   keeps a value for the test,
//   await sleep(ms)       waits in page time (virtual time, so the test does not wait for it).
// The records come back as one JSON object, percent-encoded in the dumped DOM so that no HTML
// escaping stands between the page and the test. Page errors are recorded under "__errors".
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Json/JsonReader.h"
#include "Platform/Url/Url.h"
#include "tests/Support/TestSupport.h"

namespace strevio::test {

struct HeadlessChromiumRun {
  bool started = false;   // Chromium ran and dumped a DOM
  std::string problem;    // why not, or why no records came back
  nlohmann::json records = nlohmann::json::object();
};

inline std::string chromiumPath() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (!readFileOrEmpty(candidate).empty()) return candidate;
  }
  return {};
}

// The page's script: the driver wrapped so that its records land in <pre id="__records">.
inline std::string chromiumDriverPage(const std::string& bodyHTML, const std::string& driver,
                                      const std::string& title = "Fixture") {
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title>";
  page += "<script>window.__records = { __errors: [] };\n"
          "window.addEventListener('error', (event) => window.__records.__errors.push(String(event.message)));\n"
          "</script></head><body>\n";
  page += bodyHTML;
  page += "\n<script>\n"
          "const record = (name, value) => { window.__records[name] = value; };\n"
          "const run = (program) => JSON.parse(program());\n"
          "const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));\n"
          "const finish = () => {\n"
          "  const out = document.createElement('pre');\n"
          "  out.id = '__records';\n"
          "  out.textContent = 'RECORDS:' + encodeURIComponent(JSON.stringify(window.__records)) + ':END';\n"
          "  document.documentElement.appendChild(out);\n"
          "};\n"
          "(async () => {\n";
  page += driver;
  page += "\n})().catch((error) => window.__records.__errors.push(String(error && error.stack || error))).then(finish);\n"
          "</script></body></html>\n";
  return page;
}

// Writes the page into the folder and loads it; Chromium gets 90 s at most.
inline HeadlessChromiumRun runInHeadlessChromium(const TemporaryDirectory& folder, const std::string& page) {
  HeadlessChromiumRun result;
  const std::string chromium = chromiumPath();
  if (chromium.empty()) {
    result.problem = "Chromium is not installed";
    return result;
  }
  const std::string path = folder.write("page.html", page);
  std::vector<std::string> arguments = {
      "90", chromium, "--headless=new", "--disable-gpu", "--no-first-run",
      "--disable-extensions", "--disable-background-networking", "--disable-sync", "--disable-component-update",
      "--no-default-browser-check", "--proxy-server=127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND",
      "--user-data-dir=" + folder.file("profile"), "--window-size=1024,768", "--virtual-time-budget=10000",
      "--dump-dom", "file://" + path};
  // Chromium's sandbox refuses to run as root; any other user keeps it.
  if (::geteuid() == 0) arguments.insert(arguments.begin() + 3, "--no-sandbox");
  RunOptions options;
  options.environment = {{"HOME", folder.path()}, {"XDG_CONFIG_HOME", folder.file("config")},
                         {"XDG_CACHE_HOME", folder.file("cache")}, {"TMPDIR", folder.path()}};
  const ProcessOutput output = runProgram("/usr/bin/timeout", arguments, options);
  if (output.out.find("<html") == std::string::npos) {
    result.problem = "Chromium did not start (exit " + std::to_string(output.exitCode) + "): " +
                     output.err.substr(0, 2000);
    return result;
  }
  result.started = true;
  const std::string marker = "id=\"__records\">RECORDS:";
  auto begin = output.out.find(marker);
  const auto end = output.out.find(":END", begin == std::string::npos ? 0 : begin);
  if (begin == std::string::npos || end == std::string::npos) {
    result.problem = "the page recorded nothing: " + output.err.substr(0, 2000);
    return result;
  }
  begin += marker.size();
  const auto decoded = platform::Url::percentDecode(output.out.substr(begin, end - begin));
  const auto parsed = decoded ? platform::JsonReader::parse(*decoded) : std::nullopt;
  if (!parsed || !parsed->is_object()) {
    result.problem = "the records are not a JSON object";
    return result;
  }
  result.records = *parsed;
  return result;
}

// "run(() => <script>)" for the driver.
inline std::string runScript(std::string script) {
  while (!script.empty() && (script.back() == '\n' || script.back() == ' ' || script.back() == ';')) script.pop_back();
  return "run(() => " + script + ")";
}

}  // namespace strevio::test
