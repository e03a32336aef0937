/*
 * Gives the bridge tests a scratch home, shell scripts that play ffmpeg and ffprobe, and a bridge
 * whose output ends up in plain vectors. A test adjusts the options, writes a tool and a source,
 * calls makeBridge and then starts the bridge itself. Published states arrive through a
 * subscription and results through the callbacks; both append to the fixture's public lists, which
 * the query methods filter. Those handlers hold the fixture's address, so the fixture must outlive
 * the bridge. The free functions check from outside, through process ids and a real loopback
 * socket.
 */
#pragma once
// What the tests of the bridge's first stage and growth following share: a fixture that records the
// published states, callbacks and log records of a bridge with shortened intervals, and small loopback
// and process helpers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "Platform/Files/PerUserTemporaryRoot.h"
#include "StrevioCore/Services/PartialMediaStreamBridge.h"
#include "TarnKit/Localization/TarnLanguage.h"
#include "TarnKit/Utilities/TarnAppLogger.h"
#include "TarnKit/Utilities/TarnByteFormatter.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Support/TestSupport.h"

namespace strevio::test {

// Looks only at which alternative the state holds. Details such as isWatchingForGrowth sit in the
// live status and need a check of their own.
inline bool isStreaming(const PartialBridgeState& state) {
  return std::holds_alternative<PartialBridgeState::Streaming>(state.value());
}
inline bool isCompleted(const PartialBridgeState& state) {
  return std::holds_alternative<PartialBridgeState::Completed>(state.value());
}
inline bool isFailed(const PartialBridgeState& state) {
  return std::holds_alternative<PartialBridgeState::Failed>(state.value());
}

class PipelineFixture {
 public:
  // Sets the language as well as the intervals, because the tests compare English texts. A test
  // that wants another language has to switch after constructing the fixture.
  PipelineFixture() {
    tarn::TarnLanguage::setCurrent(tarn::TarnLanguage::en);
    logger_ = std::make_shared<tarn::TarnAppLogger>("StrevioPipelineTest",
                                                    platform::Url::fileURL(home_.root().path() + "/logs", true),
                                                    1 << 22, 1, tarn::TarnAppLogger::VersionProvider{});
    options.logger = logger_;
    options.firstPassPollSeconds = 0.02;
    options.streamingPollSeconds = 0.05;
    options.continuationPollSeconds = 0.05;
    options.growthWatchIntervalSeconds = 0.1;
    options.growthSettleSeconds = 0.05;
  }

  // The options are handed over here, so a test changes them before this call. Without an ffprobe
  // argument the bridge gets none.
  std::unique_ptr<PartialMediaStreamBridge> makeBridge(std::optional<platform::Url> ffmpeg,
                                                       std::optional<platform::Url> ffprobe = std::nullopt) {
    auto bridge = std::make_unique<PartialMediaStreamBridge>(std::move(ffmpeg), std::move(ffprobe), options);
    subscription_ = bridge->subscribeToState([this](const PartialBridgeState& state) { states.push_back(state); });
    // Drops anything recorded while subscribing, so that the lists begin with what the test itself
    // sets off.
    states.clear();
    bridge->onFailed = [this](const PartialMediaDiagnostic& diagnostic) {
      failures.push_back(diagnostic);
      events.emplace_back("failed");
    };
    bridge->onReadyToPlay = [this](const platform::Url& url, const PartialBridgeLiveStatus&,
                                   const std::optional<BridgeMediaProbe>& probe) {
      readyURLs.push_back(url);
      readyProbes.push_back(probe);
      events.emplace_back("ready");
    };
    bridge->onStatusUpdated = [this](const PartialBridgeLiveStatus&) { events.emplace_back("status"); };
    bridge->onExtractedSubtitles = [this](const std::vector<SubtitleTrack>&) { events.emplace_back("subtitles"); };
    return bridge;
  }

  platform::Url writeTool(const std::string& name, const std::string& body) const {
    // The body needs no interpreter line of its own. The mode set below is what lets the script be
    // started as a program.
    const std::string path = home_.root().write("tools/" + name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return platform::Url::fileURL(path);
  }
  // The name matters as much as the bytes: the tests get different profiles for an .mp3 and an
  // .mkv, and use .part for a download still running.
  platform::Url sourceFile(const std::string& name, const std::string& bytes = "media bytes") const {
    return platform::Url::fileURL(home_.root().write("media/" + name, bytes));
  }
  const ScopedHome& home() const { return home_; }

  // The stage texts of the preparing states published so far, in order.
  std::vector<std::string> stageTexts() const {
    std::vector<std::string> texts;
    for (const PartialBridgeState& state : states) {
      if (const auto* preparing = std::get_if<PartialBridgeState::Preparing>(&state.value())) {
        texts.push_back(preparing->stageLabel);
      }
    }
    return texts;
  }
  // One entry for each preparing state, like stageTexts, so the two lists can be read side by
  // side; -1 marks a state without a fraction.
  std::vector<double> progressFractions() const {
    std::vector<double> fractions;
    for (const PartialBridgeState& state : states) {
      if (const auto* preparing = std::get_if<PartialBridgeState::Preparing>(&state.value())) {
        fractions.push_back(preparing->progressFraction.value_or(-1));
      }
    }
    return fractions;
  }
  // The session folders in the bridge's temporary root.
  std::vector<std::string> sessionFolders() const {
    std::vector<std::string> names;
    const std::string root = platform::PerUserTemporaryRoot::location(PartialMediaStreamBridge::kTemporaryRootName);
    std::error_code error;
    // With the error code overload a root that does not exist gives an empty list instead of an
    // exception, which temporaryRootIsEmpty counts as empty.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  bool temporaryRootIsEmpty() const { return sessionFolders().empty(); }
  // Log records whose message contains the text.
  int logLines(const std::string& text) const {
    int count = 0;
    for (const tarn::TarnLogEntry& entry : logger_->recentEntries(100000, tarn::TarnLogLevel::debug)) {
      // Counts records, not occurrences: a message that holds the text twice still adds one.
      if (entry.message.find(text) != std::string::npos) ++count;
    }
    return count;
  }
  // Empties the lists between two runs of one bridge. The log is kept, so logLines goes on
  // counting records of the earlier run.
  void clearRecords() {
    states.clear();
    failures.clear();
    readyURLs.clear();
    readyProbes.clear();
    events.clear();
  }

  PartialMediaStreamBridge::Options options;
  std::vector<PartialBridgeState> states;
  std::vector<PartialMediaDiagnostic> failures;
  std::vector<platform::Url> readyURLs;
  std::vector<std::optional<BridgeMediaProbe>> readyProbes;
  // "ready", "status", "failed" and "subtitles", in the order the callbacks came.
  std::vector<std::string> events;

 private:
  ScopedHome home_;
  std::shared_ptr<tarn::TarnAppLogger> logger_;
  // Declared last and therefore destroyed first, before the lists that its callback writes to.
  platform::Published<PartialBridgeState>::Subscription subscription_;
};

// The real ffmpeg and ffprobe, for the tests that run them.
struct BridgeTools {
  // The root path is only a filler; findBridgeTools sets both members.
  platform::Url ffmpeg = platform::Url::fileURL("/");
  platform::Url ffprobe = platform::Url::fileURL("/");
};

// Gives both tools or nothing, so a caller never has to handle one without the other.
inline std::optional<BridgeTools> findBridgeTools() {
  const auto ffmpeg = findProgram("ffmpeg");
  const auto ffprobe = findProgram("ffprobe");
  if (!ffmpeg || !ffprobe) return std::nullopt;
  return BridgeTools{platform::Url::fileURL(*ffmpeg), platform::Url::fileURL(*ffprobe)};
}

// Signal 0 delivers nothing and only checks the id. An error other than ESRCH, such as EPERM,
// still means that the process exists. Ids of 0 and below are refused because kill takes them as
// process groups. A zombie counts as existing until it is reaped.
inline bool processExists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// Waits, in bounded steps, for a reaped child's id to disappear.
inline bool waitForProcessGone(pid_t pid, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (processExists(pid)) {
    // Tested only after the process was seen alive, so one that is already gone gives true even
    // with a zero timeout.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The whole response of one GET on the loopback server, "" without an answer.
inline std::string httpGet(uint16_t port, const std::string& path) {
  // Close-on-exec keeps the socket out of the tools that the bridge may start meanwhile.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Limits each single send or receive to five seconds, not the request as a whole.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error return; otherwise SIGPIPE
    // could end the whole test program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      // Bounds the answer to 1024 reads of at most 4096 bytes, 4 MiB in total.
      for (int reads = 0; reads < 1024; ++reads) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means that the server closed the connection, a negative value an error or the
        // timeout. What has arrived by then is kept.
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(fd);
  return response;
}
inline std::string httpStatusLine(uint16_t port, const std::string& path) {
  const std::string response = httpGet(port, path);
  // Without a line break find gives npos and substr returns everything, so an empty response stays
  // empty.
  return response.substr(0, response.find("\r\n"));
}
inline std::string httpGetBody(uint16_t port, const std::string& path) {
  const std::string response = httpGet(port, path);
  // The body starts after the blank line that ends the headers, four characters past the match.
  // Without that line the result is empty.
  const std::size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

}  // namespace strevio::test
