/*
 * Paints a stack of gradient layers and keeps looping keyframe animations on the lobes while
 * shouldRunMotion() allows it. create() makes the backing layer, registers the observers and then
 * builds the colours; layoutLayers() places the lobes once the view has a usable size and, when
 * forced, replaces their animations. Notifications, configuration changes, resizes and window
 * moves lead to updateAnimationPlayback(), which takes a drift animation on a lobe as the sign
 * that motion is running. lobeLayers_ follows the order of the composer's lobes, and that shared
 * index also sets each lobe's phase and period.
 */
#include "TarnKit/Design/TarnAtmosphericBackdropNSView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Graphics/GraphicsPath.h"
#include "Platform/UI/KeyframeAnimation.h"
#include "Platform/UI/LayerTransaction.h"
#include "Platform/UI/MainQueueDelayedScheduler.h"
#include "Platform/UI/PlatformProfileLowPowerProvider.h"
#include "TarnKit/Design/TarnAtmosphereComposer.h"
#include "TarnKit/Design/TarnRetinaGradientFactory.h"

namespace tarn {

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::ui::GradientLayer;
using platform::ui::KeyframeAnimation;
using platform::ui::Layer;
using platform::ui::LayerValue;

namespace {

// An entry that is present but empty differs from a missing one: like a null action in Core
// Animation, it stands for no implicit animation when that property changes.
Layer::ActionTable nullActions(std::initializer_list<const char*> keys) {
  Layer::ActionTable table;
  for (const char* key : keys) table[key] = std::nullopt;
  return table;
}

// A NaN would pass any clamp and reach the layers as NaN opacities.
TarnAtmosphericBackdropNSView::Configuration sanitized(TarnAtmosphericBackdropNSView::Configuration config) {
  // A NaN also never equals itself, so update() would see a changed configuration on every call
  // and rebuild the layers each time.
  if (std::isnan(config.intensity)) config.intensity = 0;
  return config;
}

// A change of up to half a point in both dimensions is ignored: 300 to 300.4 is no resize, 300 to
// 301 is one.
bool changedBeyondTolerance(Size a, Size b) {
  return std::fabs(a.width - b.width) > 0.5 || std::fabs(a.height - b.height) > 0.5;
}

}  // namespace

TarnAtmosphericBackdropNSView::Providers TarnAtmosphericBackdropNSView::systemProviders(
    std::optional<std::string> bundleIdentifier) {
  Providers providers;
  // Made first because the low-power provider below shares it.
  providers.scheduler = std::make_shared<platform::ui::MainQueueDelayedScheduler>();
  // The profile is read again on the main queue while the view observes it: a change of it stops or starts the
  // motion.
  providers.lowPower = std::make_shared<platform::ui::PlatformProfileLowPowerProvider>(
      "/sys/firmware/acpi/platform_profile", providers.scheduler);
  providers.bundleIdentifier = std::move(bundleIdentifier);
  return providers;
}

std::shared_ptr<TarnAtmosphericBackdropNSView> TarnAtmosphericBackdropNSView::create(Configuration config,
                                                                                     Providers providers) {
  auto view = std::make_shared<TarnAtmosphericBackdropNSView>(Token{}, sanitized(config), std::move(providers));
  // Must precede rebuildAppearance(), which returns without building any lobes while there is no
  // backing layer.
  view->setWantsLayer(true);
  // Observers hold the view weakly, so they are registered once it is shared.
  view->installObservers();
  view->rebuildAppearance();
  return view;
}

// The base layer lives as long as the view: makeBackingLayer() puts it under the root and
// rebuildAppearance() recolours the same object, whereas lobe layers are replaced.
TarnAtmosphericBackdropNSView::TarnAtmosphericBackdropNSView(Token, Configuration config, Providers providers)
    : config_(config), baseLayer_(std::make_shared<GradientLayer>()), providers_(std::move(providers)) {}

TarnAtmosphericBackdropNSView::~TarnAtmosphericBackdropNSView() {
  // A token belongs to the provider that issued it, so the recorded source picks where to return
  // it. No null check is needed, since installObservers() records a source only when its provider
  // is set and providers_ does not change afterwards.
  for (const auto& [source, token] : observers_) {
    switch (source) {
      case Source::application:
        providers_.application->removeObserver(token);
        break;
      case Source::lowPower:
        providers_.lowPower->removeObserver(token);
        break;
      case Source::screens:
        providers_.screens->removeObserver(token);
        break;
      case Source::occlusion:
        providers_.occlusion->removeObserver(token);
        break;
      case Source::miniaturized:
        providers_.miniaturized->removeObserver(token);
        break;
    }
  }
}

std::shared_ptr<Layer> TarnAtmosphericBackdropNSView::makeBackingLayer() {
  auto root = std::make_shared<Layer>();
  root->setGeometryFlipped(true);
  // Lobes can reach past the edges, by their radius or their drift, and are cut off at the view's
  // bounds.
  root->setMasksToBounds(true);
  root->setActions(nullActions({"bounds", "position", "frame"}));
  baseLayer_->setActions(nullActions({"bounds", "position", "frame", "colors"}));
  // Added first, so the lobes that rebuildAppearance() appends lie above it.
  root->addSublayer(baseLayer_);
  return root;
}

void TarnAtmosphericBackdropNSView::installObservers() {
  const std::weak_ptr<TarnAtmosphericBackdropNSView> weak =
      std::static_pointer_cast<TarnAtmosphericBackdropNSView>(shared_from_this());
  auto recheck = [weak] {
    if (const auto view = weak.lock()) view->updateAnimationPlayback();
  };
  // Any window's change causes a re-check, which looks only at this view's own window.
  if (providers_.application)
    observers_.emplace_back(Source::application, providers_.application->addObserver(recheck));
  if (providers_.occlusion) observers_.emplace_back(Source::occlusion, providers_.occlusion->addObserver(recheck));
  if (providers_.miniaturized)
    observers_.emplace_back(Source::miniaturized, providers_.miniaturized->addObserver(recheck));
  if (providers_.lowPower) observers_.emplace_back(Source::lowPower, providers_.lowPower->addObserver(recheck));
  if (providers_.screens)
    observers_.emplace_back(Source::screens, providers_.screens->addObserver([weak](bool asleep) {
      if (const auto view = weak.lock()) {
        // The sleep state arrives only as this argument, so it is stored before the re-check;
        // shouldRunMotion() asks the other providers directly.
        view->screenAsleep_ = asleep;
        view->updateAnimationPlayback();
      }
    }));
}

TarnBackgroundAtmosphere TarnAtmosphericBackdropNSView::resolvedAtmosphere() const {
  std::optional<std::string_view> identifier;
  // The view points into the string held by providers_, which outlives the call below.
  if (providers_.bundleIdentifier) identifier = *providers_.bundleIdentifier;
  return config_.atmosphere.resolved(config_.palette, identifier);
}

// Recolours the base and replaces every lobe layer. The new lobes have neither position nor
// animations, so a view that already has a size needs layoutLayers(true) afterwards, as update()
// does.
void TarnAtmosphericBackdropNSView::rebuildAppearance() {
  const std::shared_ptr<Layer>& root = layer();
  if (!root) return;
  platform::ui::withActionsDisabled([&] {
    const TarnBackgroundAtmosphere atmosphere = resolvedAtmosphere();
    const TarnAtmospherePalette colours = config_.palette.atmospherePalette();
    const TarnBaseCanvasSpec base = TarnAtmosphereComposer::baseCanvas(atmosphere);
    const auto lobes = TarnAtmosphereComposer::lobes(atmosphere);
    const platform::GraphicsColor shadow = tarnHexColor(colours.shadowHex), abyss = tarnHexColor(colours.abyssHex);

    baseLayer_->setColors({base.usesShadowLeading ? shadow : abyss, abyss, base.usesShadowTrailing ? shadow : abyss});
    // With shadow at both ends the abyss stop sits near the centre. With shadow only at the start,
    // 0.62 gives the fade into abyss 62% of the axis.
    const double middle = base.usesShadowLeading && base.usesShadowTrailing ? 0.52 : 0.62;
    baseLayer_->setLocations({0, middle, 1});
    baseLayer_->setStartPoint({base.startPoint.x, base.startPoint.y});
    baseLayer_->setEndPoint({base.endPoint.x, base.endPoint.y});

    for (const auto& lobe : lobeLayers_) lobe->removeFromSuperlayer();
    lobeLayers_.clear();
    const auto& locations = TarnRetinaGradientFactory::radialLocations();
    for (const TarnRegionalGlowLobe& lobe : lobes) {
      auto layer = std::make_shared<GradientLayer>();
      layer->setType(GradientLayer::Type::radial);
      // In a radial gradient layer the start is the centre and the end a corner of the ellipse's
      // bounding box, so the ellipse just touches the layer's edges.
      layer->setStartPoint({0.5, 0.5});
      layer->setEndPoint({1, 1});
      layer->setLocations({locations.begin(), locations.end()});
      double peak = lobe.peakOpacity;
      // A peak of 0.6 at intensity 2 would be 1.2 and is held at 0.92. Lobes that do not scale
      // keep their own peak, without this cap.
      if (lobe.scalesWithIntensity) peak = std::min(lobe.peakOpacity * config_.intensity, 0.92);
      const auto stops = TarnRetinaGradientFactory::radialColors(lobe.role.hex(colours), peak);
      layer->setColors({stops.begin(), stops.end()});
      layer->setActions(nullActions({"bounds", "position", "frame", "opacity"}));
      root->addSublayer(layer);
      lobeLayers_.push_back(std::move(layer));
    }
  });
}

// Turns the composer's fractions into points for the current size. Pass true whenever size, shift
// or motion settings changed, because the drift path holds absolute positions and would otherwise
// keep circling the old place.
void TarnAtmosphericBackdropNSView::layoutLayers(bool forceAnimations) {
  const double w = frameSize().width, h = frameSize().height;
  // Written as a negated comparison so that a NaN size is refused as well.
  if (!(w > 1) || !(h > 1)) return;
  const auto lobes = TarnAtmosphereComposer::lobes(resolvedAtmosphere());
  // lobeLayers_ is empty until rebuildAppearance() has run with a backing layer, so the smaller
  // count bounds the indexing.
  const std::size_t count = std::min(lobes.size(), lobeLayers_.size());
  std::vector<Point> origins(count);
  platform::ui::withActionsDisabled([&] {
    baseLayer_->setFrame(bounds());
    for (std::size_t i = 0; i < count; ++i) {
      const TarnRegionalGlowLobe& lobe = lobes[i];
      // Lobes that do not scale with intensity follow the focal shift at a quarter. At a width of
      // 1000 and a shift of 0.1, a glow moves 100 points and the others 25.
      const double k = lobe.scalesWithIntensity ? 1 : 0.25;
      origins[i] = {w * (lobe.center.x + k * config_.focalShift.width),
                    h * (lobe.center.y + k * config_.focalShift.height)};
      lobeLayers_[i]->setPosition(origins[i]);
      // Radii are fractions of the canvas and are doubled into a full extent: a width of 1000 with
      // radiusX 0.4 gives 800. The floor keeps each side at 2 points or more.
      lobeLayers_[i]->setBounds(Rect(0, 0, 2 * std::max(w * lobe.radiusX, 1.0), 2 * std::max(h * lobe.radiusY, 1.0)));
    }
  });
  if (!forceAnimations) return;
  const bool run = shouldRunMotion();
  for (std::size_t i = 0; i < count; ++i) {
    // Removal comes before the check, so a forced layout also stops the motion when it may not
    // run.
    lobeLayers_[i]->removeAllAnimations();
    if (run) attachOceanAnimations(*lobeLayers_[i], origins[i], {w, h}, lobes[i], static_cast<int>(i));
  }
}

void TarnAtmosphericBackdropNSView::attachOceanAnimations(Layer& layer, Point origin, Size canvas,
                                                          const TarnRegionalGlowLobe& lobe, int index) const {
  // Each lobe gets its own phase and period, 9, 11.5, 14 and 16.5 seconds for indices 0 to 3, so
  // they do not move in step.
  const double i = index, phi = 1.65 * i, d = 9 + 2.5 * i;
  const bool glow = lobe.scalesWithIntensity;
  double ax = 0.035, ay = 0.03;
  if (glow) {
    // A glow centred within 18% of the left or right edge swings mainly up and down, others mainly
    // sideways: on a 1000 point width the reach is 85 against 240 points.
    const bool nearSide = lobe.center.x >= 0.82 || lobe.center.x <= 0.18;
    ax = nearSide ? 0.085 : 0.24;
    ay = nearSide ? 0.28 : 0.11;
  }
  // The two weights on each axis sum to 1, so the offset stays within ax of the width and ay of
  // the height. Theta enters only as one or two whole turns, which brings the curve back to its
  // start at 2π and lets the loop repeat without a jump.
  auto point = [&](double theta) {
    return Point{
        origin.x + canvas.width * ax * (0.76 * std::sin(phi + theta) + 0.24 * std::cos(2 * theta - 0.7 * phi)),
        origin.y + canvas.height * ay * (0.78 * std::cos(1.1 * phi + theta) + 0.22 * std::sin(0.6 * phi + 2 * theta))};
  };
  platform::GraphicsPath path;
  path.moveTo(point(0));
  for (int j = 1; j <= 56; ++j) path.lineTo(point(2 * std::numbers::pi * j / 56));
  path.closePath();

  const double forever = std::numeric_limits<double>::infinity();
  KeyframeAnimation drift("position");
  drift.path = path;
  drift.duration = d;
  drift.repeatCount = forever;
  // Equal angle steps give segments of unequal length; pacing shares out time by distance, so the
  // lobe keeps an even speed.
  drift.calculationMode = KeyframeAnimation::CalculationMode::paced;
  drift.removedOnCompletion = false;
  layer.addAnimation(std::move(drift), driftKey);

  const double g = glow ? 0.18 : 0.04;
  auto swell = [&](const char* keyPath, std::vector<LayerValue> values, double duration) {
    KeyframeAnimation animation(keyPath);
    animation.values = std::move(values);
    animation.duration = duration;
    animation.repeatCount = forever;
    animation.timingFunction = KeyframeAnimation::TimingFunction::easeInEaseOut;
    animation.removedOnCompletion = false;
    return animation;
  };
  // The axes work against each other: for a glow, x goes 1, 1.18, 1, 0.852 while y goes 1, 0.870,
  // 1, 1.151. Both start and end at 1, so the repeat is seamless, and both last 0.82 of the
  // drift's period, so the shape varies from lap to lap.
  layer.addAnimation(swell("transform.scale.x", {1.0, 1 + g, 1.0, 1 - 0.82 * g, 1.0}, 0.82 * d), scaleXKey);
  layer.addAnimation(swell("transform.scale.y", {1.0, 1 - 0.72 * g, 1.0, 1 + 0.84 * g, 1.0}, 0.82 * d), scaleYKey);
  if (!glow) return;
  // The deepest dip in opacity: an ambientLift glow goes 1, 0.847, 0.66, 0.847, 1, on top of the
  // alpha already in its gradient stops.
  const double b = lobe.role == TarnGlowColorRole::ambientLift ? 0.34 : 0.22;
  // Single-precision keyframes, as the platform's opacity is a float.
  auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  layer.addAnimation(swell("opacity", {f(1), f(1 - 0.45 * b), f(1 - b), f(1 - 0.45 * b), f(1)}, 0.7 * d), breathKey);
}

// A missing provider counts as no objection, but a missing window does stop the motion, and it is
// tested before the queries that need its id.
bool TarnAtmosphericBackdropNSView::shouldRunMotion() const {
  if (config_.motion == TarnBackgroundMotion::still) return false;
  if (config_.reduceMotion) return false;
  if (screenAsleep_) return false;
  if (providers_.application && providers_.application->isHidden()) return false;
  if (providers_.lowPower && providers_.lowPower->isLowPowerEnabled()) return false;
  const std::optional<platform::ui::WindowId> window = this->window();
  if (!window) return false;
  if (providers_.occlusion && !providers_.occlusion->isVisible(*window)) return false;
  if (providers_.miniaturized && providers_.miniaturized->isMiniaturized(*window)) return false;
  if (providers_.occlusion && !providers_.occlusion->isOcclusionVisible(*window)) return false;
  return true;
}

void TarnAtmosphericBackdropNSView::updateAnimationPlayback() {
  const bool run = shouldRunMotion();
  if (!(frameSize().width > 1) || !(frameSize().height > 1)) return;
  if (run) {
    // One lobe with a drift is proof enough, as layoutLayers() attaches it to all the lobes or
    // none. Returning here keeps repeated notifications from restarting the loop with a visible
    // jump.
    for (const auto& lobe : lobeLayers_)
      if (lobe->animation(driftKey)) return;  // the drift is running
    layoutLayers(true);
    return;
  }
  for (const auto& lobe : lobeLayers_) lobe->removeAllAnimations();
}

void TarnAtmosphericBackdropNSView::update(Configuration next) {
  next = sanitized(next);
  if (next == config_) return;
  const bool appearance =
      next.palette != config_.palette || next.atmosphere != config_.atmosphere || next.intensity != config_.intensity;
  // The motion settings count as geometry because a forced layout is what attaches or removes the
  // animations.
  const bool geometry = !(next.focalShift == config_.focalShift) || next.motion != config_.motion ||
                        next.reduceMotion != config_.reduceMotion;
  config_ = next;
  if (appearance) {
    // The order matters: rebuilding discards the lobes together with their animations, and the
    // layout then places and animates the new ones.
    rebuildAppearance();
    layoutLayers(true);
    updateAnimationPlayback();
  } else if (geometry) {
    layoutLayers(true);
    updateAnimationPlayback();
  } else {
    updateAnimationPlayback();
  }
}

void TarnAtmosphericBackdropNSView::relayoutIfResized() {
  const Size size = frameSize();
  // Comparing with the last size laid out, not the previous call, lets small steps add up until
  // they exceed the tolerance.
  if (size.width > 1 && size.height > 1 && changedBeyondTolerance(size, lastLaidOutSize_)) {
    lastLaidOutSize_ = size;
    layoutLayers(true);
    updateAnimationPlayback();
  }
}

void TarnAtmosphericBackdropNSView::setFrameSize(Size size) {
  LayerHostView::setFrameSize(size);
  relayoutIfResized();
}

void TarnAtmosphericBackdropNSView::layout() {
  LayerHostView::layout();
  relayoutIfResized();
}

void TarnAtmosphericBackdropNSView::viewDidMoveToWindow() {
  LayerHostView::viewDidMoveToWindow();
  const Size size = frameSize();
  if (size.width > 1 && size.height > 1) {
    // Recorded before the layout so that the follow-up below does not take the same size for a
    // resize and restart the drift.
    lastLaidOutSize_ = size;
    layoutLayers(true);
    updateAnimationPlayback();
  }
  updateAnimationPlayback();
  if (!providers_.scheduler) return;
  const std::weak_ptr<TarnAtmosphericBackdropNSView> weak =
      std::static_pointer_cast<TarnAtmosphericBackdropNSView>(shared_from_this());
  // Repeats the checks shortly after the move, for a size or window state that settles late; with
  // nothing changed, both calls leave the running drift alone.
  providers_.scheduler->schedule(0.05, [weak] {
    if (const auto view = weak.lock()) {
      view->relayoutIfResized();
      view->updateAnimationPlayback();
    }
  });
  providers_.scheduler->schedule(0.25, [weak] {
    if (const auto view = weak.lock()) view->updateAnimationPlayback();
  });
}

}  // namespace tarn
