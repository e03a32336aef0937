/*
 * Builds hosting views from a view function, with one text measurer shared by them all.
 */
#include "bench/showcase/ShowcaseHosting.h"

#include "Platform/UI/PangoTextMeasurer.h"

namespace showcase {

std::unique_ptr<platform::shell::HostingView> live(std::function<platform::ui::View()> body) {
  static const auto measurer = std::make_shared<platform::ui::PangoTextMeasurer>(1);
  // The body runs here for the first tree, before it is moved into the session.
  auto hosting = std::make_unique<platform::shell::HostingView>(body(), measurer);
  hosting->session().setContent(std::move(body));
  return hosting;
}

}  // namespace showcase
