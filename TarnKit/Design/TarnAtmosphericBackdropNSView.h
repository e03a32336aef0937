#pragma once
// The animated atmosphere as a layer-backed view: a base gradient and the four radial glow lobes of the
// composer, each given a slow, endlessly looping ocean drift of keyframe animations. The motion stops while
// nobody can see it (application hidden, window gone, hidden, miniaturised or covered, displays asleep), when
// the system saves power, and when motion is static or the user asks for reduced motion; it starts afresh when
// that ends. The view takes no clicks and draws nothing itself: its layers do.
//
// The states it watches come through providers; a provider left out never stops the motion. The two follow-ups
// after moving to a window run on the scheduler, when there is one. Observers and follow-ups hold the view
// weakly, and destroying the view removes every observer.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Size.h"
#include "Platform/UI/ApplicationHiddenProvider.h"
#include "Platform/UI/DelayedScheduler.h"
#include "Platform/UI/GradientLayer.h"
#include "Platform/UI/LayerHostView.h"
#include "Platform/UI/LowPowerProvider.h"
#include "Platform/UI/ScreenSleepProvider.h"
#include "Platform/UI/WindowMiniaturizedProvider.h"
#include "Platform/UI/WindowOcclusionProvider.h"
#include "TarnKit/Design/TarnBackgroundAtmosphere.h"
#include "TarnKit/Design/TarnBackgroundMotion.h"
#include "TarnKit/Design/TarnProductPalette.h"
#include "TarnKit/Design/TarnRegionalGlowLobe.h"

namespace tarn {

class TarnAtmosphericBackdropNSView : public platform::ui::LayerHostView {
 public:
  struct Configuration {
    TarnProductPalette palette = TarnProductPalette::deepViolet;
    TarnBackgroundAtmosphere atmosphere = TarnBackgroundAtmosphere::automatic;
    TarnBackgroundMotion motion = TarnBackgroundMotion::oceanDrift;
    double intensity = 1;  // multiplies the glow lobes' peak opacity; a NaN counts as 0
    bool showGrain = false;
    platform::Size focalShift;  // moves the lobes, as fractions of the width and height
    bool reduceMotion = false;

    friend bool operator==(const Configuration& a, const Configuration& b) {
      return a.palette == b.palette && a.atmosphere == b.atmosphere && a.motion == b.motion &&
             a.intensity == b.intensity && a.showGrain == b.showGrain && a.focalShift == b.focalShift &&
             a.reduceMotion == b.reduceMotion;
    }
  };

  struct Providers {
    std::shared_ptr<platform::ui::ApplicationHiddenProvider> application;
    std::shared_ptr<platform::ui::LowPowerProvider> lowPower;
    std::shared_ptr<platform::ui::ScreenSleepProvider> screens;
    std::shared_ptr<platform::ui::WindowOcclusionProvider> occlusion;
    std::shared_ptr<platform::ui::WindowMiniaturizedProvider> miniaturized;
    std::shared_ptr<platform::ui::DelayedScheduler> scheduler;
    // The running application's bundle identifier, which picks the maker's automatic atmosphere.
    std::optional<std::string> bundleIdentifier;
  };
  // What this system can report: low power from the ACPI platform profile (read again on the main queue every
  // few seconds while observed) and the main queue for the follow-ups. Application and window states come from
  // the shell that hosts the view.
  static Providers systemProviders(std::optional<std::string> bundleIdentifier = std::nullopt);

  // Animation keys of the drift.
  static constexpr const char* driftKey = "tarnOceanDrift";
  static constexpr const char* scaleXKey = "tarnOceanScaleX";
  static constexpr const char* scaleYKey = "tarnOceanScaleY";
  static constexpr const char* breathKey = "tarnOceanBreath";

  // The view with a zero frame, its layers built and its observers registered.
  static std::shared_ptr<TarnAtmosphericBackdropNSView> create(Configuration config, Providers providers = {});
  ~TarnAtmosphericBackdropNSView() override;

  void update(Configuration config);
  // Starts or stops the drift to match shouldRunMotion().
  void updateAnimationPlayback();
  bool shouldRunMotion() const;

  const Configuration& config() const { return config_; }
  platform::Size lastLaidOutSize() const { return lastLaidOutSize_; }
  const std::shared_ptr<platform::ui::GradientLayer>& baseLayer() const { return baseLayer_; }
  const std::vector<std::shared_ptr<platform::ui::GradientLayer>>& lobeLayers() const { return lobeLayers_; }
  bool screenAsleep() const { return screenAsleep_; }
  std::size_t observerCount() const { return observers_.size(); }

  bool isFlipped() const override { return true; }
  bool isOpaque() const override { return true; }
  // Clicks go to whatever lies behind.
  platform::ui::LayerHostView* hitTest(platform::Point) override { return nullptr; }
  void setFrameSize(platform::Size size) override;
  void layout() override;
  void viewDidMoveToWindow() override;

 protected:
  std::shared_ptr<platform::ui::Layer> makeBackingLayer() override;

 private:
  struct Token {};

 public:
  TarnAtmosphericBackdropNSView(Token, Configuration config, Providers providers);

 private:
  enum class Source { application, lowPower, screens, occlusion, miniaturized };

  void installObservers();
  void rebuildAppearance();
  void layoutLayers(bool forceAnimations);
  void attachOceanAnimations(platform::ui::Layer& layer, platform::Point origin, platform::Size canvas,
                             const TarnRegionalGlowLobe& lobe, int index) const;
  void relayoutIfResized();
  TarnBackgroundAtmosphere resolvedAtmosphere() const;

  Configuration config_;
  platform::Size lastLaidOutSize_;
  std::shared_ptr<platform::ui::GradientLayer> baseLayer_;
  std::vector<std::shared_ptr<platform::ui::GradientLayer>> lobeLayers_;
  bool screenAsleep_ = false;
  std::vector<std::pair<Source, platform::ui::ObserverToken>> observers_;
  Providers providers_;
};

}  // namespace tarn
