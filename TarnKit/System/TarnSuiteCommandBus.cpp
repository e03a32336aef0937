/*
 * Carries a command from one application of the suite to another and tells the sender how it went
 * out. A headless command goes first to the target's command-line tool; otherwise the envelope is
 * written to a private per-user folder, one file per target, and a running target is woken by a
 * notification or a stopped one launched. The file has to be in place before the target is woken
 * or started, since the notification carries no command. On the receiving side a listener claims
 * the file by renaming it, checks addressee and age, and drops ids it has handled before.
 */
#include "TarnKit/System/TarnSuiteCommandBus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <thread>
#include <unordered_set>

#include <asio/steady_timer.hpp>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"
#include "Platform/Logging/SystemLog.h"
#include "Platform/Text/AsciiText.h"
#include "TarnKit/Localization/TarnLocalization.h"
#include "TarnKit/System/TarnSuiteCLIBridge.h"
#include "TarnKit/System/TarnSuiteNotifications.h"

namespace tarn {

namespace {

using platform::FilePaths::appending;

// Goes into the envelope's file name and the notification name alike, so sender and listener agree
// only while both derive it the same way.
std::string lowerName(TarnSuiteApp app) { return platform::AsciiText::lowercased(TarnSuiteApps::rawValue(app)); }

// A folder that is a real folder (not a link), owned by this user and closed to everyone else.
bool isPrivateFolder(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  // The mask 077 covers the group's and others' bits: 0700 leaves 0 and passes, 0750 leaves 050
  // and is refused.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Reads an untrusted envelope file: no link is followed, and only this user's regular files of at most
// the limit are read (a FIFO would block, a device or a huge file would flood us).
std::optional<std::string> readUntrustedFile(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer. O_NOFOLLOW
  // guards the last path component only, which is why callers check the folder itself first.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  struct stat info {};
  // These checks use the open descriptor, so they hold for the very file that is read, even if the
  // path is replaced meanwhile.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      info.st_size >= 0 && static_cast<std::size_t>(info.st_size) <= TarnSuiteCommandBus::maximumEnvelopeBytes) {
    std::string data;
    char buffer[8192];
    bool failed = false;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A signal that interrupts the read is no failure; the same read is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
      // The file may have grown after fstat.
      if (data.size() > TarnSuiteCommandBus::maximumEnvelopeBytes) {
        failed = true;
        break;
      }
    }
    // Content is handed out only after a clean end of file, so a partly read envelope never
    // reaches the decoder. An empty file gives an empty string rather than nothing.
    if (!failed) result = std::move(data);
  }
  ::close(fd);
  return result;
}

// Gives 16 hex digits, padded with zeros, plus the terminator in 17 bytes: 255 becomes
// 00000000000000ff. Each thread has its own generator, so no lock is needed.
std::string claimSuffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

// The common gate for peeking and consuming: the text must decode, name this application as its
// target and be fresh.
std::optional<TarnSuiteCommandEnvelope> accepted(const std::string& text, TarnSuiteApp app, platform::Date now,
                                                 double maxAgeSeconds) {
  auto envelope = TarnSuiteCommandEnvelope::decode(text);
  if (!envelope || envelope->targetApp != app) return std::nullopt;
  // A NaN on either side is never fresh.
  const double age = std::fabs(envelope->timestamp.timeIntervalSince(now));
  // The age is absolute, so a time stamp too far ahead is refused like one too far back: with a
  // limit of 30, both 31 s old and 31 s ahead fail, and exactly 30 passes. Written as age >
  // maxAgeSeconds, the test would let a NaN through.
  if (!(age <= maxAgeSeconds)) return std::nullopt;
  return envelope;
}

// For outcomes the bus decides itself; standard output stays empty because no tool ran.
TarnSuiteCommandResult result(bool succeeded, int32_t code, std::string stderrText, TarnSuiteCommandTransport transport,
                              std::string summary) {
  return TarnSuiteCommandResult{succeeded, code, "", std::move(stderrText), std::move(transport), std::move(summary)};
}

const platform::SystemLog& log() {
  static const platform::SystemLog instance("com.veyra.suite", "commands");
  return instance;
}

// The ids a listener handled last, oldest first.
class HandledEnvelopes {
 public:
  // False when the id was handled already; otherwise remembers it.
  bool firstTime(const platform::Uuid& id) {
    const std::string key = id.uuidString();
    // A repeated id keeps its old place in the order, so seeing it again does not make it
    // remembered for longer.
    if (!known_.insert(key).second) return false;
    order_.push_back(key);
    // The set answers the lookup and the deque knows which id is oldest, so both must drop the
    // same one. Were the limit 2, handling A, B and C would forget A, and a later A would count as
    // new.
    if (order_.size() > TarnSuiteCommandBus::rememberedEnvelopeIDs) {
      known_.erase(order_.front());
      order_.pop_front();
    }
    return true;
  }

 private:
  std::deque<std::string> order_;
  std::unordered_set<std::string> known_;
};

}  // namespace

// The workspace is borrowed, not owned, and must outlive its use here; null goes back to the
// shared one. The folder serves the install checks and launches below.
void TarnSuiteCommandBus::setApplicationEnvironment(platform::ApplicationWorkspace* workspace,
                                                    std::string systemApplicationsDirectory) {
  workspace_ = workspace;
  systemApplicationsDirectory_ = std::move(systemApplicationsDirectory);
}

platform::ApplicationWorkspace& TarnSuiteCommandBus::workspace() const {
  return workspace_ != nullptr ? *workspace_ : platform::ApplicationWorkspace::shared();
}

// Blocks while a tool runs. The codes set here are 2 for a bad process ID, 127 for a headless
// command with neither tool nor running target, and 1 when the envelope could not be delivered; a
// tool's own result is passed on as it is.
TarnSuiteCommandResult TarnSuiteCommandBus::execute(TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to,
                                                    std::optional<int32_t> targetPID,
                                                    std::optional<std::string> targetName,
                                                    std::optional<std::string> payload, bool launchIfNeeded,
                                                    bool bringToFront,
                                                    const std::vector<std::string>& extraCLISearchDirectories,
                                                    double timeoutSeconds) {
  using T = TarnSuiteCommandTransport;
  // Process 1 is the system's first process, and 0 or a negative number names no single process.
  // This comes before anything is written or run.
  if (targetPID && *targetPID <= 1)
    return result(false, 2, "Invalid target PID.", T::unavailable(),
                  tarnText("Invalid target process ID.", "Geçersiz hedef süreç kimliği."));
  // The fresh id lets a listener spot repeats, and the time stamp is what its age check measures,
  // so an envelope is made for each call and not kept for reuse.
  const TarnSuiteCommandEnvelope envelope(platform::Uuid(), platform::Date::now(), from, to, kind, targetPID,
                                          std::move(targetName), std::move(payload));
  const std::string name(TarnSuiteApps::rawValue(to));
  const std::string kindName(TarnSuiteCommandKinds::rawValue(kind));
  const auto unavailable = [&] {
    return result(false, 1, name + " is not installed or unavailable.", T::unavailable(),
                  tarnText(name + " is not installed.", name + " kurulu değil."));
  };
  // Replacing a waiting command is still a success for the new one; the summary just gains a
  // sentence about the lost one.
  const auto noting = [](std::string summary, const EnqueueOutcome& outcome) {
    if (!outcome.replacedUnhandled) return summary;
    return summary + tarnText(" It replaced an earlier command that had not been handled yet.",
                              " Henüz işlenmemiş önceki bir komutun yerini aldı.");
  };
  const std::string dispatched =
      tarnText("Dispatched " + kindName + " to " + name + ".", name + " uygulamasına iletildi.");
  const auto style = TarnSuiteCommandKinds::executionStyle(kind);
  if (style == TarnSuiteCommandExecutionStyle::headlessFeature) {
    // A tool that ran and failed is also returned here, so a failed command is not sent a second
    // time through the file. The code goes on only when there is no command-line form or no tool.
    if (auto ran = TarnSuiteCLIBridge::runCLI(envelope, extraCLISearchDirectories, timeoutSeconds)) return *ran;
    // A headless command never starts the target: launchIfNeeded and bringToFront are not
    // consulted on this path.
    if (!TarnSuiteApps::isRunning(to, workspace()))
      return result(false, 127, name + " CLI is unavailable and " + name + " is not running.", T::unavailable(),
                    tarnText(name + " CLI not found and app is not running in background.",
                             name + " CLI bulunamadı ve arka planda çalışmıyor."));
    const EnqueueOutcome outcome = write(envelope);
    if (!outcome.written)
      return result(false, 1, "Failed to enqueue silent IPC command.", T::liveDaemonSilentIPC(),
                    tarnText("Failed to send command to " + name + ".", name + " uygulamasına komut gönderilemedi."));
    // Posted after the write, because a listener woken earlier could look for the envelope and
    // find nothing.
    postCommandNotification(to);
    // Success means the envelope was left and the notification posted; whether the target carried
    // it out is not known here.
    return result(true, 0, "", T::liveDaemonSilentIPC(),
                  noting(tarnText("Sent " + kindName + " silently to running " + name + ".",
                                  name + " arka plan işlemine sessizce iletildi."),
                         outcome));
  }
  // Only a command of the openUI style may come to the front, and only if the caller wants it;
  // other styles leave the focus alone.
  const bool front = style == TarnSuiteCommandExecutionStyle::openUI && bringToFront;
  if (TarnSuiteApps::isRunning(to, workspace())) {
    const EnqueueOutcome outcome = write(envelope);
    if (!outcome.written) return unavailable();
    postCommandNotification(to);
    if (front) TarnSuiteApps::launch(to, workspace(), systemApplicationsDirectory_);
    return result(true, 0, "", T::liveDaemonSilentIPC(), noting(dispatched, outcome));
  }
  // Checked before the write, so no envelope is left behind for an application that is not going
  // to be started.
  if (!launchIfNeeded || !TarnSuiteApps::isInstalled(to, systemApplicationsDirectory_)) return unavailable();
  const EnqueueOutcome outcome = write(envelope);
  if (!outcome.written) return unavailable();
  const auto url = TarnSuiteApps::installedURL(to, systemApplicationsDirectory_);
  if (!url) return unavailable();
  // No notification: the started target finds the envelope in its start-up pickup.
  workspace().openApplication(url->path(), front);
  return result(true, 0, "", T::guiLaunch(), noting(dispatched, outcome));
}

// The counterpart of execute that does not wait for a tool: true means the command was handed
// over, not that it worked, and a tool's result is dropped.
bool TarnSuiteCommandBus::send(TarnSuiteCommandKind kind, TarnSuiteApp from, TarnSuiteApp to,
                               std::optional<int32_t> targetPID, std::optional<std::string> targetName,
                               std::optional<std::string> payload, bool launchIfNeeded, bool bringToFront) {
  if (targetPID && *targetPID < 2) return false;
  const TarnSuiteCommandEnvelope envelope(platform::Uuid(), platform::Date::now(), from, to, kind, targetPID,
                                          std::move(targetName), std::move(payload));
  const auto style = TarnSuiteCommandKinds::executionStyle(kind);
  if (style == TarnSuiteCommandExecutionStyle::headlessFeature) {
    if (const auto call = TarnSuiteCLIBridge::invocation(envelope)) {
      if (const auto tool = TarnSuiteCLIBridge::cliExecutableURL(call->targetApp, {})) {
        // The thread outlives this call, so it owns copies of the tool's URL and arguments and
        // touches nothing of the bus. The time-out bounds how long the tool may run.
        std::thread([tool = *tool, arguments = call->arguments] {
          TarnSuiteCLIBridge::runExecutable(tool, arguments, sendToolTimeoutSeconds);
        }).detach();
        return true;
      }
    }
    // The running check comes first, so enqueue is not reached for a stopped target.
    if (!TarnSuiteApps::isRunning(to, workspace()) || !enqueue(envelope)) return false;
    postCommandNotification(to);
    return true;
  }
  const bool front = style == TarnSuiteCommandExecutionStyle::openUI && bringToFront;
  if (TarnSuiteApps::isRunning(to, workspace())) {
    if (!enqueue(envelope)) return false;
    postCommandNotification(to);
    if (front) TarnSuiteApps::launch(to, workspace(), systemApplicationsDirectory_);
    return true;
  }
  // enqueue stands last on purpose: the envelope is written only once launching is allowed and the
  // application is installed.
  if (!launchIfNeeded || !TarnSuiteApps::isInstalled(to, systemApplicationsDirectory_) || !enqueue(envelope))
    return false;
  const auto url = TarnSuiteApps::installedURL(to, systemApplicationsDirectory_);
  if (!url) return false;
  workspace().openApplication(url->path(), front);
  return true;
}

TarnSuiteCommandBus& TarnSuiteCommandBus::shared() {
  static TarnSuiteCommandBus bus;
  return bus;
}

// A given base directory such as /tmp/x yields /tmp/x/Commands. Nothing is created on disk here;
// the first write does that. self_ holds a pointer to this bus that listeners reference weakly, so
// they notice when the bus is gone.
TarnSuiteCommandBus::TarnSuiteCommandBus(std::optional<std::string> baseDirectory,
                                         platform::DistributedNotificationCenter* center)
    : commandsDirectory_(baseDirectory ? appending(*baseDirectory, "Commands")
                                       : appending(appending(appending(platform::FilePaths::dataHome(), "Veyra"),
                                                             "SuiteTelemetry"),
                                                   "Commands")),
      center_(center),
      self_(std::make_shared<const TarnSuiteCommandBus*>(this)) {}

// The sender is not part of the name, so all senders to one target share a single slot and a newer
// envelope overwrites a waiting one.
std::string TarnSuiteCommandBus::envelopePath(TarnSuiteApp target) const {
  return appending(commandsDirectory_, lowerName(target) + "-cmd.json");
}

std::string TarnSuiteCommandBus::notificationName(TarnSuiteApp app) {
  return "com.veyra.suite.command." + lowerName(app);
}

std::string TarnSuiteCommandBus::dataChangedNotificationName(TarnSuiteApp app) {
  return TarnSuiteCLIBridge::dataChangedNotificationName(app);
}

// Looked up on each use; a centre given to the constructor is borrowed and has to outlive the bus.
platform::DistributedNotificationCenter& TarnSuiteCommandBus::center() const {
  return center_ != nullptr ? *center_ : platform::DistributedNotificationCenter::defaultCenter();
}

// Run before each write. It creates the folder if needed, tightens one of our own that is too
// open, and refuses a link, a non-folder or another user's folder.
bool TarnSuiteCommandBus::ensurePrivateFolder() const {
  try {
    platform::FileIO::createDirectories(commandsDirectory_, 0700);
  } catch (const std::exception&) {
    return false;
  }
  struct stat info {};
  // lstat looks at the link itself, so a link is turned away before chmod, which would follow it,
  // can run.
  if (::lstat(commandsDirectory_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    return false;
  // Our own folder left open by an older writer or the umask is closed; anyone else's is refused.
  if ((info.st_mode & 077) != 0 && ::chmod(commandsDirectory_.c_str(), 0700) != 0) return false;
  // Reads the state afresh instead of assuming it from the calls above, with the same test the
  // readers apply; a folder that failed it would make them ignore the envelope.
  return isPrivateFolder(commandsDirectory_);
}

// Every failure returns a default outcome, which callers take as not written. The steps depend on
// their order: folder, encoding, size, link, a look at the waiting envelope, then the write.
TarnSuiteCommandBus::EnqueueOutcome TarnSuiteCommandBus::write(const TarnSuiteCommandEnvelope& envelope) const {
  if (!ensurePrivateFolder()) return {};
  std::string data;
  try {
    data = envelope.encoded();
  } catch (const std::exception&) {
    return {};
  }
  // A reader takes no larger file: written, it would be lost without a word.
  if (data.size() > maximumEnvelopeBytes) {
    // The caller sees the same outcome as for any other failure, so the size and the limit are
    // told only in the log.
    log().log(platform::SystemLog::Type::error,
              "Refused a " + std::to_string(data.size()) + "-byte command envelope for " +
                  std::string(TarnSuiteApps::rawValue(envelope.targetApp)) + ": readers take at most " +
                  std::to_string(maximumEnvelopeBytes) + " bytes");
    return {};
  }
  const std::string path = envelopePath(envelope.targetApp);
  // The atomic writer follows a link at the path; a link here is never ours to follow.
  struct stat info {};
  // A missing or regular file passes straight on. For a link, unlink removes the link itself and
  // leaves what it points to alone; if that fails, nothing is written.
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::unlink(path.c_str()) != 0) return {};
  // The file holds one envelope: one still waiting for its target is replaced, and the caller is told.
  const auto pending = peekPendingCommand(envelope.targetApp, platform::Date::now(), listenerMaxAgeSeconds);
  try {
    // The atomic replacement means a reader meets either the old envelope or the new one whole,
    // never half of one.
    platform::FileIO::writeFileAtomically(path, data, 0600);
  } catch (const std::exception&) {
    return {};
  }
  // The peek had to come before the write, or it would have found the new envelope. One that is
  // stale, undecodable or wrongly addressed does not count as replaced, nor does the same envelope
  // written again.
  return {true, pending && pending->id != envelope.id};
}

// Leaves the file where it is, so a later consume can still take the envelope; the checks are the
// same in both.
std::optional<TarnSuiteCommandEnvelope> TarnSuiteCommandBus::peekPendingCommand(TarnSuiteApp app, platform::Date now,
                                                                                double maxAgeSeconds) const {
  if (!isPrivateFolder(commandsDirectory_)) return std::nullopt;
  const auto text = readUntrustedFile(envelopePath(app));
  if (!text) return std::nullopt;
  return accepted(*text, app, now, maxAgeSeconds);
}

// Takes the envelope out for good: once claimed, the file is deleted even if it turns out stale,
// malformed or meant for another application, so it is not examined again.
std::optional<TarnSuiteCommandEnvelope> TarnSuiteCommandBus::consumePendingCommand(TarnSuiteApp app,
                                                                                   platform::Date now,
                                                                                   double maxAgeSeconds) const {
  if (!isPrivateFolder(commandsDirectory_)) return std::nullopt;
  const std::string path = envelopePath(app);
  // The rename is the claim: only one consumer can move a given file, and the moved file is ours alone.
  const std::string claimed =
      appending(commandsDirectory_, std::string(".").append(lowerName(app)) + "-cmd." + claimSuffix() + ".claim");
  // Also fails when no envelope is waiting, which is the usual case. An envelope written after the
  // claim gets a new file at the old path and is not touched by the unlink below.
  if (::rename(path.c_str(), claimed.c_str()) != 0) return std::nullopt;
  // A rename moves a link rather than its target, so the claimed file needs the same careful
  // reading as the original.
  const auto text = readUntrustedFile(claimed);
  ::unlink(claimed.c_str());
  if (!text) return std::nullopt;
  return accepted(*text, app, now, maxAgeSeconds);
}

void TarnSuiteCommandBus::postCommandNotification(TarnSuiteApp app) const { center().post(notificationName(app)); }

// A notification and a single delayed check both lead to the same pickup on the main queue. The
// returned token belongs to the notification observer alone.
platform::DistributedNotificationCenter::ObserverToken TarnSuiteCommandBus::startListening(
    TarnSuiteApp app, std::function<void(const TarnSuiteCommandEnvelope&)> handler) {
  auto shared = std::make_shared<std::function<void(const TarnSuiteCommandEnvelope&)>>(std::move(handler));
  // Touched on the main queue only.
  auto handled = std::make_shared<HandledEnvelopes>();
  // A listener must not keep the bus alive. Locking secures only the small cell holding the
  // pointer, not the bus itself, so the bus must not be destroyed on another thread while a pickup
  // runs.
  std::weak_ptr<const TarnSuiteCommandBus*> weak = self_;
  auto consumeAndHandle = [weak, app, shared, handled] {
    const auto self = weak.lock();
    if (!self) return;
    const auto envelope = (*self)->consumePendingCommand(app, platform::Date::now(), listenerMaxAgeSeconds);
    // An envelope with a known id has already been removed from the folder by now; it is dropped
    // without calling the handler.
    if (envelope && handled->firstTime(envelope->id)) (*shared)(*envelope);
  };
  // Whatever thread the centre calls on, the work moves to the main queue, which lets the
  // remembered ids do without a lock.
  const auto token = TarnSuiteNotifications::observe(center(), notificationName(app), [consumeAndHandle](const auto&) {
    platform::MainQueue::post(consumeAndHandle);
  });
  // A target started to pick up an envelope finds it without a notification.
  auto timer = std::make_shared<asio::steady_timer>(platform::MainQueue::context());
  timer->expires_after(std::chrono::milliseconds(350));
  // The handler holds the timer itself; otherwise the timer would be destroyed when this method
  // returns, cancelling the wait and its 350 ms delay.
  timer->async_wait([timer, consumeAndHandle](const std::error_code&) { consumeAndHandle(); });
  return token;
}

platform::DistributedNotificationCenter::ObserverToken TarnSuiteCommandBus::observeDataChanged(
    TarnSuiteApp app, std::function<void()> handler) {
  // No envelope file is involved: the notification is the whole message. The callback uses nothing
  // of the bus, so it needs no weak reference, and each notification queues its own copy of the
  // handler.
  return TarnSuiteNotifications::observe(
      center(), dataChangedNotificationName(app),
      [handler = std::move(handler)](const auto&) { platform::MainQueue::post(handler); });
}

}  // namespace tarn
