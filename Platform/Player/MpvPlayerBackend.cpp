#include "Platform/Player/MpvPlayerBackend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <mpv/client.h>
#include <asio.hpp>

#include "Platform/Concurrency/MainQueue.h"

namespace platform {

// Reached from mpv's own thread: it only posts one drain at a time to the main queue.
struct MpvPlayerBackend::WakeupContext {
  std::weak_ptr<Anchor> anchor;
  std::atomic<bool> drainPosted{false};
};

struct MpvPlayerBackend::TimeObserver {
  explicit TimeObserver(asio::io_context& context) : timer(context) {}
  asio::steady_timer timer;
  double interval = 0.1;
  std::function<void(double)> observer;
  std::weak_ptr<Anchor> anchor;
  bool active = true;
};

namespace {

// Options that keep mpv from reading the user's files or acting on its own: no configuration, scripts,
// key bindings, terminal output or web-site resolvers. The file stays open at its end, paused on the
// last frame, and playback starts paused until asked.
void setBaseOptions(mpv_handle* handle, const MpvPlayerBackend::Options& options) {
  const std::pair<const char*, const char*> fixed[] = {
      {"config", "no"},
      {"terminal", "no"},
      {"idle", "yes"},
      {"keep-open", "yes"},
      {"pause", "yes"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"osc", "no"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"audio-display", "no"},
      {"force-window", "no"},
      {"load-stats-overlay", "no"},
      {"load-console", "no"},
      // Sidecar subtitles and audio files are found by the player's own discovery; mpv's would put
      // them a second time into the embedded lists.
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
  };
  for (const auto& [name, value] : fixed) mpv_set_option_string(handle, name, value);
  if (!options.videoOutput.empty()) mpv_set_option_string(handle, "vo", options.videoOutput.c_str());
  if (!options.audioOutput.empty()) mpv_set_option_string(handle, "ao", options.audioOutput.c_str());
  for (const auto& [name, value] : options.outputOptions) mpv_set_option_string(handle, name.c_str(), value.c_str());
}

std::string mpvArgument(const Url& url) { return url.isFileURL() ? url.path() : url.absoluteString(); }

// Item addresses come from libraries and playlists that strangers write: only files and web addresses
// reach mpv, never its internal protocols (fd://, fdclose://, edl://, memory://, av://, ...), and what
// FFmpeg opens on the way (the segments and keys of an HLS playlist) is held to the same.
bool isPlayableAddress(const Url& url) {
  if (url.isFileURL()) return true;
  const std::string scheme = url.scheme();
  return scheme == "http" || scheme == "https";
}
constexpr const char* kProtocolWhitelist = "file,http,https,tcp,tls,crypto";

// The live bridge's playlists are served from the loopback address; FFmpeg would start a growing one
// near its live edge, but the bridge's stream starts at the source's beginning.
bool isLoopbackPlaylist(const Url& url) {
  const std::optional<std::string> host = url.host();
  const std::string scheme = url.scheme();
  return (scheme == "http" || scheme == "https") && host && (*host == "127.0.0.1" || *host == "localhost") &&
         url.pathExtension() == "m3u8";
}

// Sets a key-value option (a map of strings) in one piece, so that no value needs quoting.
int setKeyValueOption(mpv_handle* handle, const char* name,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<mpv_node> values(entries.size());
  std::vector<char*> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys[i] = const_cast<char*>(entries[i].first.c_str());
    values[i].format = MPV_FORMAT_STRING;
    values[i].u.string = const_cast<char*>(entries[i].second.c_str());
  }
  mpv_node_list list{static_cast<int>(entries.size()), values.data(), keys.data()};
  mpv_node node;
  node.format = MPV_FORMAT_NODE_MAP;
  node.u.list = &list;
  return mpv_set_property(handle, name, MPV_FORMAT_NODE, &node);
}

// mpv checks the filters' names and option names when the list is set, but a value FFmpeg refuses
// only makes the filter fail (and mpv drop it) later, unseen: the values are held to FFmpeg's ranges
// here.
bool withinFilterRanges(const PlayerAudioEffects& effects) {
  const auto within = [](double value, double low, double high) { return value >= low && value <= high; };
  for (const PlayerAudioEffects::Band& band : effects.bands) {
    if (!within(band.frequencyHz, 0, 999999) || !within(band.gainDB, -900, 900) || !within(band.q, 0.001, 1000)) {
      return false;
    }
  }
  if (const auto& c = effects.compressor) {
    if (!within(c->threshold, 0.000976563, 1) || !within(c->ratio, 1, 20) || !within(c->attackSeconds, 0.00001, 2) ||
        !within(c->releaseSeconds, 0.00001, 9) || !within(c->makeUpGain, 1, 64)) {
      return false;
    }
  }
  return within(effects.gain, 0, 256) && within(effects.balance, -1, 1) && within(effects.delaySeconds, 0, 60);
}

// The effects as mpv's audio filter list: FFmpeg filters by name, each with its options.
using FilterEntry = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
std::vector<FilterEntry> audioFilters(const PlayerAudioEffects& effects) {
  std::vector<FilterEntry> filters;
  const auto number = [](double value) { return fmt::format("{:.6f}", value); };
  if (effects.monoDownmix) filters.push_back({"extrastereo", {{"m", "0"}, {"c", "0"}}});
  for (const PlayerAudioEffects::Band& band : effects.bands) {
    filters.push_back(
        {"equalizer",
         {{"f", number(band.frequencyHz)}, {"t", "q"}, {"w", number(band.q)}, {"g", number(band.gainDB)}}});
  }
  if (const auto& compressor = effects.compressor) {
    filters.push_back({"acompressor",
                       {{"threshold", number(compressor->threshold)},
                        {"ratio", number(compressor->ratio)},
                        {"attack", number(compressor->attackSeconds * 1000)},
                        {"release", number(compressor->releaseSeconds * 1000)},
                        {"makeup", number(compressor->makeUpGain)},
                        {"knee", "1"},
                        {"detection", "peak"}}});
  }
  if (effects.gain != 1) filters.push_back({"volume", {{"volume", number(effects.gain)}, {"precision", "float"}}});
  if (effects.balance != 0) filters.push_back({"stereotools", {{"balance_out", number(effects.balance)}}});
  if (effects.delaySeconds > 0) {
    filters.push_back({"adelay", {{"delays", number(effects.delaySeconds * 1000)}, {"all", "1"}}});
  }
  return filters;
}

int setAudioFilters(mpv_handle* handle, const std::vector<FilterEntry>& filters) {
  // Storage for the nodes: every list and string stays alive until mpv has copied them.
  std::vector<std::vector<mpv_node>> paramValues(filters.size());
  std::vector<std::vector<char*>> paramKeys(filters.size());
  std::vector<mpv_node_list> paramLists(filters.size());
  std::vector<std::array<mpv_node, 2>> entryValues(filters.size());
  std::vector<std::array<char*, 2>> entryKeys(filters.size());
  std::vector<mpv_node_list> entryLists(filters.size());
  std::vector<mpv_node> entries(filters.size());
  static char nameKey[] = "name";
  static char paramsKey[] = "params";
  for (std::size_t f = 0; f < filters.size(); ++f) {
    const auto& [name, params] = filters[f];
    for (const auto& [key, value] : params) {
      mpv_node node;
      node.format = MPV_FORMAT_STRING;
      node.u.string = const_cast<char*>(value.c_str());
      paramValues[f].push_back(node);
      paramKeys[f].push_back(const_cast<char*>(key.c_str()));
    }
    paramLists[f] = {static_cast<int>(params.size()), paramValues[f].data(), paramKeys[f].data()};
    entryValues[f][0].format = MPV_FORMAT_STRING;
    entryValues[f][0].u.string = const_cast<char*>(name.c_str());
    entryValues[f][1].format = MPV_FORMAT_NODE_MAP;
    entryValues[f][1].u.list = &paramLists[f];
    entryKeys[f] = {nameKey, paramsKey};
    entryLists[f] = {2, entryValues[f].data(), entryKeys[f].data()};
    entries[f].format = MPV_FORMAT_NODE_MAP;
    entries[f].u.list = &entryLists[f];
  }
  mpv_node_list list{static_cast<int>(entries.size()), entries.data(), nullptr};
  mpv_node node;
  node.format = MPV_FORMAT_NODE_ARRAY;
  node.u.list = &list;
  return mpv_set_property(handle, "af", MPV_FORMAT_NODE, &node);
}

}  // namespace

MpvPlayerBackend::MpvPlayerBackend() : MpvPlayerBackend(Options{}) {}

MpvPlayerBackend::MpvPlayerBackend(Options options)
    : session_(std::make_shared<MpvSession>()),
      anchor_(std::make_shared<Anchor>(Anchor{this})),
      wakeup_(std::make_unique<WakeupContext>()) {
  wakeup_->anchor = anchor_;
  mpv_handle* handle = mpv_create();
  if (!handle) {
    startupError_ = "libmpv could not be started.";
    return;
  }
  setBaseOptions(handle, options);
  setKeyValueOption(handle, "demuxer-lavf-o", {{"protocol_whitelist", kProtocolWhitelist}});
  if (const int status = mpv_initialize(handle); status < 0) {
    startupError_ = fmt::format("libmpv could not be started: {}", mpv_error_string(status));
    mpv_terminate_destroy(handle);
    return;
  }
  mpv_observe_property(handle, 0, "pause", MPV_FORMAT_FLAG);
  mpv_observe_property(handle, 0, "paused-for-cache", MPV_FORMAT_FLAG);
  mpv_observe_property(handle, 0, "eof-reached", MPV_FORMAT_FLAG);
  mpv_observe_property(handle, 0, "duration", MPV_FORMAT_DOUBLE);
  mpv_observe_property(handle, 0, "track-list", MPV_FORMAT_NONE);
  mpv_observe_property(handle, 0, "time-pos", MPV_FORMAT_DOUBLE);
  session_->handle = handle;
  mpv_set_wakeup_callback(handle, &MpvPlayerBackend::onWakeup, wakeup_.get());
  // Events queued before the callback was set would otherwise wait for the next wakeup.
  onWakeup(wakeup_.get());
}

MpvPlayerBackend::~MpvPlayerBackend() {
  mpv_handle* handle = session_->handle;
  // mpv calls the wakeup callback under its own lock, so once it is cleared no call is running or can start.
  if (handle) mpv_set_wakeup_callback(handle, nullptr, nullptr);
  // Drains already posted to the main queue find the anchor gone.
  anchor_.reset();
  for (const auto& observer : timeObservers_) {
    observer->active = false;
    observer->timer.cancel();
  }
  timeObservers_.clear();
  session_->handle = nullptr;
  session_->currentEntryID.reset();
  if (handle) mpv_terminate_destroy(handle);
}

void MpvPlayerBackend::onWakeup(void* context) {
  auto* wakeup = static_cast<WakeupContext*>(context);
  if (wakeup->drainPosted.exchange(true)) return;
  MainQueue::post([anchor = wakeup->anchor] {
    if (auto alive = anchor.lock()) alive->backend->drainEvents();
  });
}

void MpvPlayerBackend::drainEvents() {
  wakeup_->drainPosted = false;
  const std::weak_ptr<Anchor> alive = anchor_;
  while (!alive.expired() && session_->handle) {
    mpv_event* event = mpv_wait_event(session_->handle, 0);
    if (!event || event->event_id == MPV_EVENT_NONE) break;
    switch (event->event_id) {
      case MPV_EVENT_START_FILE:
        startedEntryID_ = static_cast<mpv_event_start_file*>(event->data)->playlist_entry_id;
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        // A seek (or the start) has finished: mpv's own position holds again.
        if (current_) current_->seekingTo_.reset();
        reportPausedPositionIfMoved();
        break;
      case MPV_EVENT_FILE_LOADED:
        handleFileLoaded();
        break;
      case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<mpv_event_end_file*>(event->data);
        handleEndFile(end->reason, end->error, end->playlist_entry_id);
        break;
      }
      case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* change = static_cast<mpv_event_property*>(event->data);
        bool flag = false;
        std::optional<double> number;
        if (change->format == MPV_FORMAT_FLAG && change->data) flag = *static_cast<int*>(change->data) != 0;
        if (change->format == MPV_FORMAT_DOUBLE && change->data) number = *static_cast<double*>(change->data);
        handlePropertyChange(change->name, flag, number);
        break;
      }
      default:
        break;
    }
  }
}

void MpvPlayerBackend::handleFileLoaded() {
  if (!current_ || !current_->entryID_ || current_->entryID_ != startedEntryID_) return;
  std::shared_ptr<MpvPlayerItem> item = current_;
  session_->currentEntryID = item->entryID_;
  item->loaded_ = true;
  double seconds = 0;
  if (mpv_get_property(session_->handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0) {
    item->updateDuration(seconds);
  }
  if (item->pendingSeek_) {
    const auto [target, exact] = *item->pendingSeek_;
    item->pendingSeek_.reset();
    applySeek(target, exact);
  }
  updateTimeControlStatus();
  item->updateStatus(PlayerItemStatus::readyToPlay);
}

void MpvPlayerBackend::handleEndFile(int reason, int error, std::int64_t entryID) {
  if (!current_ || current_->entryID_ != entryID) return;
  std::shared_ptr<MpvPlayerItem> item = current_;
  if (reason == MPV_END_FILE_REASON_REDIRECT && !item->loaded_) {
    // A playlist file (or one FFmpeg could not play and mpv then read as a list): its entries are other
    // media of a stranger's choosing, which the item does not stand for.
    const char* stop[] = {"stop", nullptr};
    mpv_command(session_->handle, stop);
    if (session_->currentEntryID == entryID) session_->currentEntryID.reset();
    updateTimeControlStatus();
    item->updateStatus(PlayerItemStatus::failed, "The media could not be opened: it is a list of other media.");
    return;
  }
  if (reason == MPV_END_FILE_REASON_ERROR || (reason == MPV_END_FILE_REASON_EOF && !item->loaded_)) {
    const std::string message = reason == MPV_END_FILE_REASON_ERROR
                                    ? fmt::format("The media could not be opened: {}", mpv_error_string(error))
                                    : std::string("The media could not be opened.");
    item->loaded_ = false;
    if (session_->currentEntryID == entryID) session_->currentEntryID.reset();
    updateTimeControlStatus();
    item->updateStatus(PlayerItemStatus::failed, message);
    return;
  }
  if (reason == MPV_END_FILE_REASON_EOF) {
    // Only without keep-open would a played file end here; it still counts as played to the end.
    if (!item->endNotified_) {
      item->endNotified_ = true;
      item->notifyDidPlayToEnd();
    }
  }
}

void MpvPlayerBackend::handlePropertyChange(const char* name, bool flag, std::optional<double> number) {
  const std::string_view property = name ? name : "";
  if (property == "pause") {
    rate_ = flag ? 0.0f : requestedSpeed_;
  } else if (property == "paused-for-cache") {
    pausedForCache_ = flag;
  } else if (property == "track-list") {
    if (current_ && current_->loaded_) current_->notifyMediaSelectionChange();
    return;
  } else if (property == "time-pos") {
    reportPausedPositionIfMoved();
    return;
  } else if (property == "duration") {
    if (current_ && current_->loaded_) {
      current_->updateDuration(number ? *number : std::numeric_limits<double>::quiet_NaN());
    }
  } else if (property == "eof-reached") {
    if (current_ && current_->loaded_) {
      if (!flag) {
        current_->endNotified_ = false;
      } else if (!current_->endNotified_) {
        std::shared_ptr<MpvPlayerItem> item = current_;
        item->endNotified_ = true;
        // mpv pauses on the last frame of a file it keeps open; the rate follows before the notification.
        bool paused = false;
        int value = 0;
        if (mpv_get_property(session_->handle, "pause", MPV_FORMAT_FLAG, &value) >= 0) paused = value != 0;
        if (paused) rate_ = 0;
        updateTimeControlStatus();
        item->notifyDidPlayToEnd();
        return;
      }
    }
  }
  updateTimeControlStatus();
}

void MpvPlayerBackend::notifyTimeObservers(double position) {
  lastReportedPosition_ = position;
  const std::weak_ptr<Anchor> alive = anchor_;
  const auto observers = timeObservers_;
  for (const auto& observer : observers) {
    if (alive.expired()) return;
    if (observer->active) observer->observer(position);
  }
}

void MpvPlayerBackend::reportPausedPositionIfMoved() {
  // A paused item moves only by a frame step or a seek, and no tick would report where it went.
  if (rate_ > 0 || !current_ || !current_->loaded_ || current_->seekingTo_) return;
  const double position = current_->currentTime();
  if (!std::isfinite(position)) return;
  if (!lastReportedPosition_) {
    lastReportedPosition_ = position;  // where the item opened: nothing moved
    return;
  }
  if (std::abs(position - *lastReportedPosition_) > 1e-6) notifyTimeObservers(position);
}

void MpvPlayerBackend::updateTimeControlStatus() {
  PlayerTimeControlStatus status = PlayerTimeControlStatus::paused;
  if (rate_ > 0) {
    status = current_ && current_->loaded_ && !pausedForCache_ ? PlayerTimeControlStatus::playing
                                                               : PlayerTimeControlStatus::waitingToPlayAtSpecifiedRate;
  }
  if (status == timeControlStatus_) return;
  timeControlStatus_ = status;
  // Playback starting or stopping is reported at once, so that observers see where it stopped (the end
  // of the file, say) without waiting for a tick that a paused player no longer makes.
  if (current_ && current_->loaded_) {
    const std::weak_ptr<Anchor> alive = anchor_;
    notifyTimeObservers(current_->currentTime());
    if (alive.expired()) return;
  }
  timeControlObservers_.notify();
}

std::shared_ptr<PlayerItem> MpvPlayerBackend::makeItem(const Url& url, const ItemOptions&) {
  // mpv measures durations and seeks exactly when asked, so the precise-timing wish needs nothing more.
  return std::make_shared<MpvPlayerItem>(url, session_);
}

void MpvPlayerBackend::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
  std::shared_ptr<MpvPlayerItem> next = std::dynamic_pointer_cast<MpvPlayerItem>(item);
  session_->currentEntryID.reset();
  startedEntryID_.reset();
  lastReportedPosition_.reset();
  current_ = next;
  mpv_handle* handle = session_->handle;
  if (!next) {
    if (handle) {
      const char* arguments[] = {"stop", nullptr};
      mpv_command(handle, arguments);
    }
    updateTimeControlStatus();
    return;
  }
  next->loaded_ = false;
  next->endNotified_ = false;
  next->entryID_.reset();
  next->seekingTo_.reset();
  next->pausedExactTarget_.reset();
  if (!handle) {
    updateTimeControlStatus();
    next->updateStatus(PlayerItemStatus::failed, startupError_);
    return;
  }
  if (!isPlayableAddress(next->url())) {
    updateTimeControlStatus();
    next->updateStatus(PlayerItemStatus::failed, "The media could not be opened: only files and web addresses play.");
    return;
  }
  std::vector<std::pair<std::string, std::string>> demuxerOptions = {{"protocol_whitelist", kProtocolWhitelist}};
  // A growing bridge playlist is played from its first segment; its text stays as the bridge wrote it.
  if (isLoopbackPlaylist(next->url())) demuxerOptions.emplace_back("live_start_index", "0");
  setKeyValueOption(handle, "demuxer-lavf-o", demuxerOptions);
  const std::string target = mpvArgument(next->url());
  const char* arguments[] = {"loadfile", target.c_str(), "replace", nullptr};
  mpv_node result;
  const int status = mpv_command_ret(handle, arguments, &result);
  if (status < 0) {
    updateTimeControlStatus();
    next->updateStatus(PlayerItemStatus::failed,
                       fmt::format("The media could not be opened: {}", mpv_error_string(status)));
    return;
  }
  if (result.format == MPV_FORMAT_NODE_MAP && result.u.list) {
    for (int i = 0; i < result.u.list->num; ++i) {
      if (std::string_view(result.u.list->keys[i]) == "playlist_entry_id" &&
          result.u.list->values[i].format == MPV_FORMAT_INT64) {
        next->entryID_ = result.u.list->values[i].u.int64;
      }
    }
  }
  mpv_free_node_contents(&result);
  updateTimeControlStatus();
}

void MpvPlayerBackend::setFlag(const char* name, bool value) {
  if (!session_->handle) return;
  int flag = value ? 1 : 0;
  mpv_set_property(session_->handle, name, MPV_FORMAT_FLAG, &flag);
}

void MpvPlayerBackend::setDouble(const char* name, double value) {
  if (!session_->handle) return;
  mpv_set_property(session_->handle, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvPlayerBackend::playImmediately(float rate) {
  if (!(rate > 0)) {
    pause();
    return;
  }
  requestedSpeed_ = rate;
  if (current_) current_->pausedExactTarget_.reset();
  setDouble("speed", rate);
  setFlag("pause", false);
  rate_ = rate;
  updateTimeControlStatus();
}

void MpvPlayerBackend::pause() {
  setFlag("pause", true);
  rate_ = 0;
  updateTimeControlStatus();
}

void MpvPlayerBackend::setRate(float rate) { playImmediately(rate); }

void MpvPlayerBackend::seek(double seconds, double toleranceBefore, double toleranceAfter) {
  if (!current_ || !std::isfinite(seconds)) return;
  const bool exact = toleranceBefore == 0 && toleranceAfter == 0;
  if (!current_->loaded_) {
    current_->pendingSeek_ = std::make_pair(seconds, exact);
    return;
  }
  applySeek(seconds, exact);
}

void MpvPlayerBackend::applySeek(double seconds, bool exact) {
  if (!session_->handle) return;
  if (current_) {
    current_->seekingTo_ = seconds;
    if (exact && rate_ <= 0) {
      current_->pausedExactTarget_ = seconds;
    } else {
      current_->pausedExactTarget_.reset();
    }
  }
  const std::string target = fmt::format("{}", seconds);
  const char* arguments[] = {"seek", target.c_str(), exact ? "absolute+exact" : "absolute+keyframes", nullptr};
  if (mpv_command(session_->handle, arguments) < 0 && current_) current_->seekingTo_.reset();
}

void MpvPlayerBackend::setVolume(float volume) {
  volume_ = volume;
  setDouble("volume", static_cast<double>(volume) * 100.0);
}

void MpvPlayerBackend::setMuted(bool muted) {
  muted_ = muted;
  setFlag("mute", muted);
}

bool MpvPlayerBackend::setAudioEffects(const std::optional<PlayerAudioEffects>& effects) {
  if (!session_->handle) return false;
  const std::vector<FilterEntry> filters = effects ? audioFilters(*effects) : std::vector<FilterEntry>{};
  if ((!effects || withinFilterRanges(*effects)) && setAudioFilters(session_->handle, filters) >= 0) return true;
  // A chain mpv refused is not left half in place.
  setAudioFilters(session_->handle, {});
  return false;
}

PlayerObservation MpvPlayerBackend::observeTimeControlStatus(std::function<void()> observer) {
  return timeControlObservers_.add(std::move(observer));
}

PlayerObservation MpvPlayerBackend::addPeriodicTimeObserver(double intervalSeconds,
                                                            std::function<void(double)> observer) {
  auto entry = std::make_shared<TimeObserver>(MainQueue::context());
  entry->interval = intervalSeconds > 0 ? intervalSeconds : 0.1;
  entry->observer = std::move(observer);
  entry->anchor = anchor_;
  timeObservers_.push_back(entry);
  scheduleTick(entry);
  std::weak_ptr<TimeObserver> weakEntry = entry;
  std::weak_ptr<Anchor> anchor = anchor_;
  return PlayerObservation([weakEntry, anchor] {
    auto entry = weakEntry.lock();
    if (!entry) return;
    entry->active = false;
    entry->timer.cancel();
    if (auto alive = anchor.lock()) std::erase(alive->backend->timeObservers_, entry);
  });
}

void MpvPlayerBackend::scheduleTick(const std::shared_ptr<TimeObserver>& observer) {
  observer->timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(observer->interval)));
  std::weak_ptr<TimeObserver> weak = observer;
  observer->timer.async_wait([weak](const asio::error_code& error) {
    if (error) return;
    const auto entry = weak.lock();
    if (!entry || !entry->active) return;
    const auto alive = entry->anchor.lock();
    if (!alive) return;
    MpvPlayerBackend* backend = alive->backend;
    // Reports come while the player plays, as a position moving on.
    if (backend->current_ && backend->current_->loaded_ && backend->rate_ > 0) {
      const double position = backend->current_->currentTime();
      backend->lastReportedPosition_ = position;
      entry->observer(position);
    }
    if (entry->active) scheduleTick(entry);
  });
}

}  // namespace platform
