// Wrapping long texts as views show them: a toast or an error banner carrying a long server message.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/UI/PangoTextMeasurer.h"
#include "Platform/UI/ViewLayout.h"

namespace {

using namespace platform::ui;

// Words of mixed lengths, with a few hard line breaks, as a server's error body reads.
std::string longText(std::size_t characters) {
  static const char* const words[] = {"request", "failed",     "upstream",     "gateway", "returned",
                                      "an",      "unexpected", "status",       "while",   "reading",
                                      "the",     "body:",      "görüntüsüyle", "timeout"};
  std::string text;
  for (std::size_t i = 0; text.size() < characters; ++i) {
    text += words[i % 14];
    text += i % 97 == 96 ? '\n' : ' ';
  }
  text.resize(characters);
  return text;
}

// A text the measurer has not seen: shaped, then broken into lines.
void BM_WrapNewText(benchmark::State& state) {
  const std::string text = longText(static_cast<std::size_t>(state.range(0)));
  const ViewFont font = ViewFont::system(12);
  for (auto _ : state) {
    PangoTextMeasurer measurer(2);
    benchmark::DoNotOptimize(measurer.measure(text, font, 320, std::nullopt));
  }
}
BENCHMARK(BM_WrapNewText)->Arg(1000)->Arg(8000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same text at another width each iteration (a window resized), so no set lines are reused.
void BM_WrapAtAnotherWidth(benchmark::State& state) {
  const std::string text = longText(static_cast<std::size_t>(state.range(0)));
  PangoTextMeasurer measurer(2);
  const ViewFont font = ViewFont::system(12);
  double width = 300;
  for (auto _ : state) {
    benchmark::DoNotOptimize(measurer.measure(text, font, width, std::nullopt));
    width = width >= 400 ? 300 : width + 0.1;
  }
}
BENCHMARK(BM_WrapAtAnotherWidth)->Arg(20000)->Unit(benchmark::kMillisecond);

// A whole layout pass of a new text in a stack, as a toast lays out: the stack asks the text several times.
void BM_LayOutLongText(benchmark::State& state) {
  const std::string text = longText(20000);
  const ViewFont font = ViewFont::system(12);
  double width = 300;
  for (auto _ : state) {
    PangoTextMeasurer measurer(2);
    const View toast = VStack({Text("Error").font(ViewFont::system(13, 600)), Text(text).font(font)}, 4)
                           .padding(12)
                           .frame(width, 20000, Alignment::topLeading());
    benchmark::DoNotOptimize(ViewLayout(measurer).layout(toast, {width, 20000}));
    width = width >= 400 ? 300 : width + 0.5;
  }
}
BENCHMARK(BM_LayOutLongText)->Unit(benchmark::kMillisecond);

}  // namespace
