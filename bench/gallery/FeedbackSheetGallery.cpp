// The "feedback-sheet" sheets: the feedback form empty, filled with screenshots, refused by the service,
// sending, failed, full with a sixth screenshot refused, and showing its receipt (with and without a way to
// close it), in English, Turkish and Arabic (right to left), one sheet per language.
#include <asio.hpp>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Graphics/PNGCodec.h"
#include "Platform/Net/HttpTransport.h"
#include "Platform/Net/HttpTransportError.h"
#include "Platform/Pasteboard/InMemoryPasteboard.h"
#include "TarnKit/Design/TarnFeedbackSheet.h"
#include "bench/gallery/GallerySheet.h"

namespace gallery {
namespace {

using tarn::TarnFeedbackSheet;
using tarn::TarnLanguage;

constexpr platform::Size kCell{560, 860};

// Answers every request the same way, or fails to reach the server.
class CannedTransport final : public platform::HttpTransport {
 public:
  CannedTransport(bool reachable, int attachments) : reachable_(reachable), attachments_(attachments) {}
  platform::HttpResponse send(const platform::HttpRequest&) override {
    if (!reachable_)
      throw platform::HttpTransportError(platform::HttpTransportError::Kind::cannotConnect, "connection refused");
    return {200,
            {},
            R"({"reference_code":"FB-2041","attachments_count":)" + std::to_string(attachments_) +
                R"(,"message":"We read every note and answer within two working days."})"};
  }

 private:
  bool reachable_;
  int attachments_;
};

// A picture with a diagonal sweep, so that the crop and the rounded corners show.
std::string picture(uint32_t width, uint32_t height, uint8_t tint) {
  platform::GraphicsImage image = platform::GraphicsImage::filled(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = image.pixel(x, y);
      p[0] = static_cast<uint8_t>((x * 255) / width);
      p[1] = tint;
      p[2] = static_cast<uint8_t>((y * 255) / height);
      p[3] = 255;
    }
  return platform::PNGCodec::encode(image).value_or("");
}

// Runs the main queue until the submission answered.
void awaitAnswer(const tarn::TarnFeedbackSheetState& state) {
  asio::io_context& queue = platform::MainQueue::context();
  if (queue.stopped()) queue.restart();
  auto guard = asio::make_work_guard(queue);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (state.isSubmitting() && std::chrono::steady_clock::now() < deadline)
    queue.run_one_for(std::chrono::milliseconds(20));
}

enum class Stage { empty, filled, invalid, submitting, failed, receipt, full, receiptUnclosable };

platform::ui::View sheet(TarnLanguage language, Stage stage) {
  auto pasteboard = std::make_shared<platform::InMemoryPasteboard>();
  tarn::TarnFeedbackSheetPorts ports;
  ports.pasteboard = pasteboard;
  ports.unixSeconds = [] { return int64_t{1700000000}; };
  ports.session = std::make_shared<CannedTransport>(stage != Stage::failed, stage == Stage::receiptUnclosable ? 0 : 2);
  ports.opener = [](const platform::Url&) {};
  // The state lives with the sheet and the fields read it when drawn: keep every sheet until the end.
  static std::vector<std::shared_ptr<TarnFeedbackSheet>> kept;
  const auto& view = *kept.emplace_back(std::make_shared<TarnFeedbackSheet>(
      "Strevio", tarn::TarnAppVersion{"2.4.0", "240"}, tarn::TarnProductPalette::deepViolet, language,
      std::string("https://feedback.invalid"),
      stage == Stage::receiptUnclosable ? std::function<void()>() : std::function<void()>([] {}), ports));
  auto& state = *view.uiState();
  if (stage != Stage::empty) {
    state.selectKind(tarn::TarnFeedbackKind::bug);
    state.setEmail(stage == Stage::invalid ? "ada-at-example" : "ada@example.org");
    state.setSenderName("Ada");
    state.setSubject(language == TarnLanguage::tr ? "Uzun dosyada çökme" : "Crash on a long file");
    state.setMessage(language == TarnLanguage::tr
                         ? "İki saatlik bir dosyayı açınca çöküyor.\nAdımlar: aç, sona atla."
                         : "It crashes when I open a file of two hours.\nSteps: open, seek to the end.");
    pasteboard->setData(platform::Pasteboard::pngType, picture(1600, 1000, 90));
    state.pasteFromClipboard();
    pasteboard->setData(platform::Pasteboard::pngType, picture(600, 900, 200));
    state.pasteFromClipboard();
    // Bytes that do not decode still get a tile.
    pasteboard->setData(platform::Pasteboard::pngType, std::string(2048, 'x'));
    state.pasteFromClipboard();
  }
  if (stage == Stage::full) {
    // Two more fill the five; the sixth is refused.
    for (int i = 0; i < 3; ++i) {
      pasteboard->setData(platform::Pasteboard::pngType, picture(800, 500, static_cast<uint8_t>(40 * i)));
      state.pasteFromClipboard();
    }
  }
  if (stage == Stage::receiptUnclosable) {
    state.setEmail("ada@example.org");
    state.setSubject("Idea");
    state.setMessage("A dark theme for the preview window, please.");
  }
  if (stage == Stage::invalid || stage == Stage::submitting || stage == Stage::failed || stage == Stage::receipt ||
      stage == Stage::receiptUnclosable) {
    state.submitFeedback();
    if (stage != Stage::submitting) awaitAnswer(state);
  }
  return view.body();
}

bool writeLanguage(const std::string& folder, TarnLanguage language, const std::string& suffix) {
  const std::vector<std::pair<std::string, Stage>> stages{
      {"empty", Stage::empty},
      {"filled, three screenshots", Stage::filled},
      {"invalid address", Stage::invalid},
      {"submitting", Stage::submitting},
      {"network failure", Stage::failed},
      {"receipt", Stage::receipt},
      {"five screenshots, the sixth refused", Stage::full},
      {"receipt without attachments, no close", Stage::receiptUnclosable}};
  // The service's messages follow the interface language in force: choose the sheet's language in defaults
  // of the gallery's own, so that every text of a cell is in one language.
  const auto defaults = platform::UserDefaults::inMemory();
  platform::UserDefaults::replaceStandard(defaults);
  defaults->set(TarnLanguage::defaultsKey, std::string(language.rawValue()));
  std::vector<GalleryCell> cells;
  for (const auto& [name, stage] : stages) cells.push_back({suffix + " · " + name, sheet(language, stage)});
  const bool written = writeViewSheet(folder + "/feedback-sheet-" + suffix + ".png", cells, kCell, 3);
  platform::UserDefaults::replaceStandard(nullptr);
  return written;
}

const GallerySheetRegistration registration("feedback-sheet", [](const std::string& folder) {
  return writeLanguage(folder, TarnLanguage::en, "en") && writeLanguage(folder, TarnLanguage::tr, "tr") &&
         writeLanguage(folder, TarnLanguage::ar, "ar");
});

}  // namespace
}  // namespace gallery
